#pragma once

#include "platform/net/Error.h"

#include <string>

namespace platform {

// Why an exchange brought no answer at all (an answer with any status is no transport error): a
// platform error in the URL-loading domain, with that domain's codes, which callers and logs know.
namespace URLError {

    inline constexpr const char* domain = "NSURLErrorDomain";

    enum Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        BadServerResponse = -1011,
        NotConnectedToInternet = -1009,
        CannotDecodeContentData = -1016,
        FileDoesNotExist = -1100,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        CannotCreateFile = -3000,
        CannotWriteToFile = -3003,
    };

    // The error with its description and the address that was being loaded, as sent (the error's
    // description masks its secrets).
    Error make(int code, std::string description, std::string failingURL);

} // namespace URLError

} // namespace platform
