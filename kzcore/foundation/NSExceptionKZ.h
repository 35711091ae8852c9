#pragma once

#include "platform/base/Object.h"

#include <string_view>

namespace NSExceptionKZ {

inline constexpr const char* kAbstractClassException = "Abstract Class Exception";

// The body of every abstract operation: raises "Abstract Class Exception" naming the object's class
// and the operation that the class failed to provide.
[[noreturn]] void raiseAbstractClassMissingMethod(
    const platform::Object&, std::string_view selector); // raiseAbstractClass:missingMethod:

} // namespace NSExceptionKZ
