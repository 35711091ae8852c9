/*
 * Keeps a record's creation date and the date after which it is stale. The stale-after date is
 * derived from creation and the class's lifetime until a setter stores one, and from then on the
 * stored date wins.
 */
#include "kzcore/foundation/KZObject.h"

#include "platform/base/Exception.h"

#include <algorithm>

KZObject::KZObject()
    : m_cacheCreationDate(platform::Date::now())
{
}

platform::Date KZObject::cacheCreationDate() const { return m_cacheCreationDate; }

void KZObject::setCacheCreationDate(std::optional<platform::Date> date)
{
    PLATFORM_ASSERT(date.has_value(), "Cache Creation Date cannot be nil!");
    if (*date == m_cacheCreationDate)
        return;
    m_cacheCreationDate = *date;
    setCacheStaleAfterDate(date->dateByAddingTimeInterval(cacheTimeToLiveInMinutes() * 60.0));
}

platform::Date KZObject::cacheStaleAfterDate() const
{
    if (m_cacheStaleAfterDate)
        return *m_cacheStaleAfterDate;
    return m_cacheCreationDate.dateByAddingTimeInterval(cacheTimeToLiveInMinutes() * 60.0);
}

void KZObject::setCacheStaleAfterDate(std::optional<platform::Date> date)
{
    PLATFORM_ASSERT(date.has_value(), "Cache Stale After Date cannot be nil!");
    m_cacheStaleAfterDate = *date;
}

// The comparison is strict, so a record is still fresh at the exact stale-after date.
bool KZObject::isCacheStale() const { return cacheStaleAfterDate() < platform::Date::now(); }

void KZObject::setCacheExpiryBasedOn(std::optional<platform::Date> reference)
{
    auto earliest = m_cacheCreationDate.dateByAddingTimeInterval(60);
    auto candidate
        = reference.value_or(m_cacheCreationDate).dateByAddingTimeInterval(cacheTimeToLiveInMinutes() * 60.0);
    // With a lifetime of 10 minutes and a reference two hours before creation, the candidate falls
    // 6600 seconds before creation, so the one-minute floor wins.
    setCacheStaleAfterDate(std::max(earliest, candidate));
}
