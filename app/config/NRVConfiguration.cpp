/*
 * Decides by calendar day whether a configuration is out of date, and archives it with its name,
 * load date and tabs.
 */
#include "app/config/NRVConfiguration.h"

#include "app/config/NRVConfigurableApplicationTab.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

namespace {

constexpr const char* kNameKey = "config_name";
constexpr const char* kLoadDateKey = "config_loadDate";
constexpr const char* kTabsKey = "config_tabs";

} // namespace

NRVConfiguration::NRVConfiguration(std::string name)
    : m_name(std::move(name))
    , m_loadDate(platform::Date::now())
{
}

bool NRVConfiguration::isStale() const
{
    if (!m_loadDate)
        return false;
    // The day is the device's, not a span of 24 hours: a configuration loaded at 23:50 is stale at
    // 00:10, while one loaded at 00:10 stays current until the next midnight. One loaded exactly
    // at midnight belongs to the new day.
    platform::Calendar calendar(platform::TimeZone::device());
    return *m_loadDate < calendar.startOfDay(platform::Date::now());
}

void NRVConfiguration::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_name, kNameKey);
    coder.encodeDateForKey(m_loadDate, kLoadDateKey);
    platform::KeyedArchiver::Records records(m_tabs.begin(), m_tabs.end());
    coder.encodeObjectsForKey(records, kTabsKey);
}

void NRVConfiguration::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_name = coder.decodeStringForKey(kNameKey);
    // The original load date is restored, so staleness still counts from the load and not from the
    // decoding.
    m_loadDate = coder.decodeDateForKey(kLoadDateKey);
    m_tabs = coder.decodeObjectsOfClassForKey<NRVConfigurableApplicationTab>(kTabsKey);
}
