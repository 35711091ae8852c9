#pragma once

#include "platform/values/Value.h"

#include <string>

namespace platform {

// Why the ad-network kit, or a custom event it runs, brought no ad.
struct AdError {
    std::string domain;
    int code { 0 };
    Value userInfo;
};

// "<domain> <code> <user info>", for the log.
std::string formatDescription(const AdError&);

} // namespace platform
