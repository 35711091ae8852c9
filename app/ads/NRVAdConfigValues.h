#pragma once

#include "platform/values/Value.h"

#include <functional>
#include <optional>
#include <string>

// How the ad configuration's records read the members of their JSON objects. The document is
// hand-written and downloaded, so a member of the wrong kind is left out rather than trusted.
namespace NRVAdConfigValues {

// The text of a string member; nothing for any other kind.
std::optional<std::string> text(const platform::Value&);
// A number, or a text that reads as one; nothing otherwise.
std::optional<double> number(const platform::Value&);
// A boolean or a number (not zero is yes), or a text that starts with Y, y, T, t or a digit from
// 1 to 9; nothing otherwise.
std::optional<bool> boolean(const platform::Value&);

// Calls the function with each member of a dictionary whose key is a text, in document order;
// nothing for any other kind.
void forEachMember(const platform::Value&, const std::function<void(const platform::Value&, const std::string& key)>&);

} // namespace NRVAdConfigValues
