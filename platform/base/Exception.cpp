/*
 * Builds the what() text once, so its pointer lives with the exception.
 */
#include "platform/base/Exception.h"

namespace platform {

Exception::Exception(std::string name, std::string reason)
    : m_name(std::move(name))
    , m_reason(std::move(reason))
    , m_what(m_name + ": " + m_reason)
{
}

} // namespace platform
