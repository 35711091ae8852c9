#pragma once

#include "kzcore/video/KZVideoClip.h"

#include <memory>
#include <optional>
#include <string>

// One clip of the application's video feeds: what the video tab lists and plays and what the
// weather page's video tile shows.
class VideoItem : public KZVideoClip {
    PLATFORM_OBJECT(VideoItem, KZVideoClip)
public:
    VideoItem() = default;

    // A new clip with these seven fields; `clipID` and `category` stay unset.
    static std::shared_ptr<VideoItem> videoItemWithTitleAndThumbnailURLAndVideoURLAndDMAAndKeywordsAndCountryAndRegion(
        std::optional<std::string> title, std::optional<platform::URL> thumbnailURL,
        std::optional<platform::URL> videoURL, std::optional<std::string> dma, std::optional<std::string> keywords,
        std::optional<std::string> country,
        std::optional<std::string>
            region); // videoItemWithTitle:andThumbnailURL:andVideoURL:andDMA:andKeywords:andCountry:andRegion:
};
