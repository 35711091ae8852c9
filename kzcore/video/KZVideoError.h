#pragma once

#include <string>

namespace platform {
struct Error;
struct XMLParseError;
}

// Why a video list or look-up brought nothing: a domain, a code and a description (empty for the
// look-up errors, which carry no user info).
struct KZVideoError {
    std::string domain;
    int code { -1 };
    std::string description;

    static KZVideoError fromTransportError(const platform::Error&);
    static KZVideoError fromParseError(const platform::XMLParseError&);
    bool operator==(const KZVideoError&) const = default;
};

// "<description> (<domain> <code>)".
std::string formatDescription(const KZVideoError&);
