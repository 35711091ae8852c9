#pragma once

#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <vector>

// The one place where the core library's services read and write the user defaults (standard
// domain): refresh dates, version bookkeeping, throttle dice. Every access goes through here so the
// services stay on one store; it holds the values in memory for the process until the platform's
// persistent user defaults take its place.
namespace KZServiceDefaults {

std::optional<platform::Value> objectForKey(const std::string& key);
std::optional<std::string> stringForKey(const std::string& key);
// 0 for a missing key or a value that is not a number.
int64_t integerForKey(const std::string& key);
void setObjectForKey(const platform::Value&, const std::string& key);
void removeObjectForKey(const std::string& key);
std::vector<std::string> allKeys();
void synchronize();

} // namespace KZServiceDefaults
