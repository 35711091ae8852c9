#pragma once

#include <memory>
#include <optional>
#include <vector>

class NRVCachedImage;
class NRVTropicalNews;
class NRVTropicalStorm;

// The listener of the storm cache (the Storm Desk page). Every call arrives on the main queue.
class HurricaneImageCacheDelegate {
public:
    using Storms = std::vector<std::shared_ptr<NRVTropicalStorm>>;

    virtual ~HurricaneImageCacheDelegate() = default;

    // A fixed image or a storm map; a record without bytes when the image could not be fetched.
    virtual void imageRetrieved(const std::shared_ptr<NRVCachedImage>&) = 0; // imageRetrieved:
    // The active storms; nothing after a failed request.
    virtual void activeStormDataUpdated(const std::optional<Storms>&) = 0; // activeStormDataUpdated:
    // Optional: the news bulletin, nothing when a stored one could not be read. The cache offers
    // the bulletin only to a listener that answers true here.
    virtual bool respondsToTropicalNewsUpdated() const { return false; }
    virtual void tropicalNewsUpdated(const std::shared_ptr<NRVTropicalNews>&) { } // tropicalNewsUpdated:
};
