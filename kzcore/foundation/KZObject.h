#pragma once

#include "kzcore/foundation/KZCacheInfomationProvider.h"
#include "kzcore/foundation/KZMappedObject.h"

#include <optional>

// The base of our data records: each carries when it was made and after when it is stale. How long
// a record stays fresh is a property of its class (`cacheTimeToLiveInMinutes`); records whose
// freshness follows the time they describe move their stale-after date with `setCacheExpiryBasedOn`.
class KZObject : public KZMappedObject, public KZCacheInfomationProvider {
    PLATFORM_OBJECT(KZObject, KZMappedObject)
public:
    static constexpr unsigned kDefaultCacheTimeToLiveInMinutes = 15;

    // Made now, by the platform clock.
    KZObject();

    platform::Date cacheCreationDate() const override;
    // A new creation date opens a new fresh period of the class's lifetime; the same date changes
    // nothing, not even a stale-after date set by hand.
    virtual void setCacheCreationDate(std::optional<platform::Date>); // setCacheCreationDate:
    platform::Date cacheStaleAfterDate() const override;
    void setCacheStaleAfterDate(std::optional<platform::Date>) override; // setCacheStaleAfterDate:
    bool isCacheStale() const override;
    unsigned cacheTimeToLiveInMinutes() const override { return kDefaultCacheTimeToLiveInMinutes; }
    // Stale one lifetime after `reference` (the creation date when none is given), but never sooner
    // than a minute after creation.
    virtual void setCacheExpiryBasedOn(std::optional<platform::Date> reference); // setCacheExpiryBasedOn:

private:
    platform::Date m_cacheCreationDate;
    // Until something sets it, the stale-after date is one lifetime after creation. It is worked out
    // when asked, because a subclass's lifetime cannot be asked for while the base is being made.
    std::optional<platform::Date> m_cacheStaleAfterDate;
};
