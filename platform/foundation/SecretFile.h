#pragma once

#include "platform/foundation/FileError.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A small file holding a secret (a sign-in token): written through a temporary file of mode 0600
// in the same folder and a rename, so it is never readable by others, not even for a moment.
namespace SecretFile {

    inline constexpr size_t kMaximumSize = 64 * 1024;

    bool write(const std::filesystem::path&, const std::string& secret, FileError* = nullptr);
    // Nothing when the file is missing, unreadable or larger than the limit.
    std::optional<std::string> read(const std::filesystem::path&);
    // True when the file is gone afterwards (also when there was none).
    bool remove(const std::filesystem::path&, FileError* = nullptr);

} // namespace SecretFile

} // namespace platform
