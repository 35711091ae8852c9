/*
 * Keeps one text in memory behind a mutex; string() returns a copy, so no caller reads the stored
 * text outside the lock.
 */
#include "platform/ui/Pasteboard.h"

#include "platform/base/SingletonRegistry.h"

namespace platform {

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard()
{
    return singletonMadeOnce<Pasteboard>([] { return std::make_shared<Pasteboard>(); });
}

std::optional<std::string> Pasteboard::string() const
{
    std::lock_guard lock(m_lock);
    return m_string;
}

void Pasteboard::setString(std::string text)
{
    std::lock_guard lock(m_lock);
    m_string = std::move(text);
}

} // namespace platform
