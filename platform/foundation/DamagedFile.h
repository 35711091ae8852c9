#pragma once

#include <filesystem>
#include <string>

namespace platform {

// "<file>.damaged".
std::filesystem::path damagedFilePath(const std::filesystem::path&);

// Moves a kept file that turned out unreadable out of the way as "<file>.damaged" (replacing an
// earlier one), with one log line naming `what`, `reason` and what the caller does instead
// (`consequence`), so that no later start reads and refuses it again. A file that cannot be moved
// is removed. In a home that refuses writes the file stays as it is, said in the log line. Answers
// whether the file is gone from its place.
bool setAsideDamagedFile(
    const std::filesystem::path&, const std::string& what, const std::string& reason, const std::string& consequence);

} // namespace platform
