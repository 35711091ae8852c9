/*
 * Keeps colours under their names in a map guarded by one mutex: storing null removes the name,
 * and reading the whole map copies it under the lock, so a caller can walk its copy while others
 * write.
 */
#include "app/screens/themes/NRVColorScheme.h"

std::shared_ptr<NRVColor> NRVColorScheme::colorForName(const std::string& name) const
{
    std::lock_guard guard(m_lock);
    auto found = m_colorsDictionary.find(name);
    return found == m_colorsDictionary.end() ? nullptr : found->second;
}

void NRVColorScheme::setColorForName(std::shared_ptr<NRVColor> color, const std::string& name)
{
    std::lock_guard guard(m_lock);
    if (color)
        m_colorsDictionary[name] = std::move(color);
    else
        m_colorsDictionary.erase(name);
}

std::map<std::string, std::shared_ptr<NRVColor>> NRVColorScheme::colorsDictionary() const
{
    std::lock_guard guard(m_lock);
    return m_colorsDictionary;
}
