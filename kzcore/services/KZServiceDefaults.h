#pragma once

#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <vector>

// The core library's services read and write the standard user defaults through here: modes, the
// diagnostic flag, refresh dates, version bookkeeping and throttle dice. A missing key reads as
// nothing rather than as the null value.
namespace KZServiceDefaults {

std::optional<platform::Value> objectForKey(const std::string& key);
std::optional<std::string> stringForKey(const std::string& key);
// 0 for a missing key or a value that is not a number.
int64_t integerForKey(const std::string& key);
void setObjectForKey(const platform::Value&, const std::string& key);
void removeObjectForKey(const std::string& key);
std::vector<std::string> allKeys();
// The services call this after their changes; the defaults write every change soon after it is
// made, one write for a burst of them, so nothing more is done here.
void synchronize();

} // namespace KZServiceDefaults
