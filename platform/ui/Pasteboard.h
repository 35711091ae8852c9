/*
 * Declares an in-process holder of one text, shared through generalPasteboard().
 */
#pragma once

#include "platform/base/Object.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The general pasteboard, holding one text.
class Pasteboard : public Object {
    PLATFORM_OBJECT(Pasteboard, Object)
public:
    static std::shared_ptr<Pasteboard> generalPasteboard();

    std::optional<std::string> string() const;
    void setString(std::string); // setString:

private:
    // Mutable so that the const string() can lock it.
    mutable std::mutex m_lock;
    // Has no value until the first setString().
    std::optional<std::string> m_string;
};

} // namespace platform
