#pragma once

#include "platform/net/HTTPHeaders.h"
#include "platform/net/TransportError.h"
#include "platform/net/URL.h"

#include <optional>
#include <string>

namespace platform {

// The head of an answer: any status, the header fields and the address that finally answered
// (after redirects).
struct HTTPResponse {
    int statusCode { 0 };
    HTTPHeaders headers;
    std::optional<URL> url;

    bool isSuccessful() const { return statusCode >= 200 && statusCode <= 299; }
    // The "Content-Type" without its parameters, lower-cased; "" when absent.
    std::string mimeType() const;
};

// What an exchange ended in: an answer (with its body, unless it went into a file) or a transport
// error. Non-2xx answers are answers, not errors.
struct HTTPResult {
    std::optional<HTTPResponse> response;
    std::string body;
    std::optional<Error> error;

    bool isSuccessful() const { return !error && response && response->isSuccessful(); }
};

} // namespace platform
