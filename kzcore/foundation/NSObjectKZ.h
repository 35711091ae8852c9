#pragma once

#include "platform/base/Object.h"

#include <optional>
#include <string>

namespace NSObjectKZ {

// The association key under which an object's test-automation identifier is kept.
inline constexpr const char* kNSObjectNRVTestAutomationIDKey = "kNSObjectNRVTestAutomationIDKey";

// The exact name of the object's class. User-defaults keys, Info.plist keys, configuration folders
// and layout names are formed from it.
std::string className(const platform::Object&);
// The same for a class rather than an instance.
template <typename T> std::string className() { return T::staticClassName(); }

// The identifier the test driver finds the object by, or nothing.
std::optional<std::string> testAutomationID(const platform::Object&);
void setTestAutomationID(const platform::Object&, const std::string&); // setTestAutomationID:

} // namespace NSObjectKZ
