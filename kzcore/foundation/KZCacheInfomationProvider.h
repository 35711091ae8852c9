#pragma once

#include "platform/values/Date.h"

#include <optional>

// What a cache asks of the records it keeps: when each was made and after when it is stale.
class KZCacheInfomationProvider {
public:
    virtual ~KZCacheInfomationProvider() = default;

    virtual platform::Date cacheCreationDate() const = 0;
    virtual platform::Date cacheStaleAfterDate() const = 0;
    virtual void setCacheStaleAfterDate(std::optional<platform::Date>) = 0;
    virtual bool isCacheStale() const = 0;
    virtual unsigned cacheTimeToLiveInMinutes() const = 0;
};
