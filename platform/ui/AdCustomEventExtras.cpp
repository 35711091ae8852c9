/*
 * Keeps one value per label in a map behind a mutex, so threads may set and read extras at the
 * same time.
 */
#include "platform/ui/AdCustomEventExtras.h"

namespace platform {

void AdCustomEventExtras::setExtrasForLabel(Value extras, const std::string& label)
{
    std::lock_guard lock(m_lock);
    m_extras[label] = std::move(extras);
}

Value AdCustomEventExtras::extrasForLabel(const std::string& label) const
{
    std::lock_guard lock(m_lock);
    auto found = m_extras.find(label);
    return found == m_extras.end() ? Value() : found->second;
}

} // namespace platform
