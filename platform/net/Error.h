#pragma once

#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The one kind of error the platform hands out: the transport, the web view, the application and
// the ad kit all report what went wrong as a domain, a code and a user-info dictionary. The
// dictionary holds the text a user may read under "NSLocalizedDescription" and, for an address
// that failed to load, the address under "NSErrorFailingURLStringKey". The error beneath this one,
// when there is one, travels beside the dictionary, which holds only property-list values.
struct Error {
    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
    static constexpr const char* kFailingURLStringKey = "NSErrorFailingURLStringKey";

    std::string domain;
    int code { 0 };
    Value userInfo;
    std::shared_ptr<const Error> underlyingError;

    // An error whose user info holds its description and, when given, the address that failed.
    static Error make(std::string domain, int code, std::string localizedDescription,
        std::optional<std::string> failingURL = std::nullopt);

    // The description from the user info, else the platform's general sentence naming the domain
    // and the code.
    std::string localizedDescription() const;
    void setLocalizedDescription(std::string);
    // The address from the user info; empty when there is none.
    std::string failingURL() const;
    bool hasFailingURL() const;
    void setFailingURL(std::string);
};

// "<description> (<domain> <code>)", with ", <address with secrets masked>" before the closing
// parenthesis when the error names an address, then "; underlying: <the same for the error beneath>".
std::string formatDescription(const Error&);

} // namespace platform
