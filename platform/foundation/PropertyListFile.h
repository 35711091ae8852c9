#pragma once

#include "platform/values/Value.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Reads a settings file that the program owns and rewrites (user defaults, the settings store):
// a property list whose root is a dictionary.
//
// Nothing for a missing file. A file that is there but cannot be read (damaged bytes, a truncated
// write from another program, another root) is set aside as "<name>.damaged", replacing an
// earlier one, and logged once naming `what`; the caller then starts from its defaults, and the
// next start finds no damaged file in the way. The set-aside copy is kept for a person to look at.
std::optional<Value::Dictionary> readPropertyListFileSettingAsideDamaged(
    const std::filesystem::path&, const std::string& what);

} // namespace platform
