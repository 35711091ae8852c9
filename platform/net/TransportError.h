#pragma once

#include <string>

namespace platform {

// Why an exchange brought no answer at all (an answer with any status is no transport error).
// Domain and codes are the platform's URL-loading ones, which callers and logs know.
struct TransportError {
    static constexpr const char* urlErrorDomain = "NSURLErrorDomain";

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

    std::string domain { urlErrorDomain };
    int code { Unknown };
    std::string description;
    // The address that was being loaded, as sent (use formatDescription to log it).
    std::string failingURL;

    static TransportError make(int code, std::string description, std::string failingURL);
};

// "<description> (<domain> <code>, <address with secrets masked>)".
std::string formatDescription(const TransportError&);

} // namespace platform
