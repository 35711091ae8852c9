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

// "<file>.damaged".
std::filesystem::path damagedFilePath(const std::filesystem::path&);

// Moves a kept file that turned out unreadable out of the way as "<file>.damaged" (replacing an
// earlier one), with one log line naming `what`, `reason` and what the caller does instead
// (`consequence`), so that no later start reads and refuses it again. A file that cannot be moved
// is removed. Answers whether the file is gone from its place.
bool setAsideDamagedFile(const std::filesystem::path&, const std::string& what, const std::string& reason,
    const std::string& consequence);

} // namespace platform
