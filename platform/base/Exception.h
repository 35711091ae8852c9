#pragma once

#include "platform/base/Format.h"

#include <exception>
#include <string>

namespace platform {

// A named exception as the platform raises them: a name such as "NSInvalidArgumentException"
// and a reason text.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason);

    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_what.c_str(); }

    template <typename... Args>
    [[noreturn]] static void raise(std::string name, std::string_view reasonFormat, const Args&... args)
    {
        throw Exception(std::move(name), format(reasonFormat, args...));
    }

private:
    std::string m_name;
    std::string m_reason;
    std::string m_what;
};

inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSRangeException = "NSRangeException";
inline constexpr const char* NSGenericException = "NSGenericException";

// An assertion of the system failed. Always compiled in, so tests can expect it. Its name is
// "NSInternalInconsistencyException" and its reason the assertion's description.
class AssertionFailure : public Exception {
public:
    explicit AssertionFailure(std::string description)
        : Exception(NSInternalInconsistencyException, std::move(description))
    {
    }
};

} // namespace platform

// Throws an AssertionFailure with the formatted description when the condition fails.
#define PLATFORM_ASSERT(condition, ...)                                                                                \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            throw ::platform::AssertionFailure(::platform::format(__VA_ARGS__));                                       \
    } while (0)

// The parameter assertion: "Invalid parameter not satisfying: <condition as written>".
#define PLATFORM_PARAMETER_ASSERT(condition)                                                                           \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            throw ::platform::AssertionFailure(                                                                        \
                ::platform::format("Invalid parameter not satisfying: %s", #condition));                               \
    } while (0)
