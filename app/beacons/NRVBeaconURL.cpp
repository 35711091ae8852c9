/*
 * Both optional texts sit behind one mutex; getters return copies, so a result stays valid after a
 * later set, but two calls may straddle a change.
 */
#include "app/beacons/NRVBeaconURL.h"

std::optional<std::string> NRVBeaconURL::baseURLName() const
{
    std::lock_guard lock(m_lock);
    return m_baseURLName;
}

void NRVBeaconURL::setBaseURLName(std::optional<std::string> name)
{
    std::lock_guard lock(m_lock);
    m_baseURLName = std::move(name);
}

std::optional<std::string> NRVBeaconURL::fragment() const
{
    std::lock_guard lock(m_lock);
    return m_fragment;
}

void NRVBeaconURL::setFragment(std::optional<std::string> fragment)
{
    std::lock_guard lock(m_lock);
    m_fragment = std::move(fragment);
}
