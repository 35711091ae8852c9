#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Why an extraction was refused. Nothing of a refused archive is left in the destination.
struct ZipError {
    enum class Code {
        CannotOpen, // no zip archive, or it cannot be read
        Damaged, // an entry cannot be read or its checksum is wrong
        UnsafeName, // an absolute name, a ".." segment, or an empty name
        Link, // a symbolic link or another entry that is no regular file or folder
        Encrypted,
        TooLarge, // an entry, or all entries together, larger than the limit
        MissingEntry,
        CannotWrite,
    };

    Code code;
    std::string description;
    // The entry the error is about; empty when it is about the whole archive.
    std::string entryName;
};

std::string formatDescription(const ZipError&);

struct ZipLimits {
    uint64_t maximumEntrySize { 64 * 1024 * 1024 };
    uint64_t maximumTotalSize { 256 * 1024 * 1024 };
    uint64_t maximumEntryCount { 10000 };
};

// Safe extraction of downloaded zip archives: only regular files (and the folders that hold them)
// come out, every path stays inside the destination, and sizes are capped by the bytes actually
// inflated, not by what the archive claims.
class ZipArchive {
public:
    using Limits = ZipLimits;

    // Writes every regular-file entry into `folder` (created when missing), creating sub-folders and
    // replacing files of the same name. The archive is unpacked beside the folder first and moved in
    // only when all of it was good.
    [[nodiscard]] static std::optional<ZipError> extractAllToFolder(
        const std::filesystem::path& archive, const std::filesystem::path& folder, const Limits& = {});

    // Writes the one entry named exactly `entryName` to the file `destination`, replacing it only once
    // the whole entry has been read and checked.
    [[nodiscard]] static std::optional<ZipError> extractEntryToFile(const std::filesystem::path& archive,
        std::string_view entryName, const std::filesystem::path& destination, const Limits& = {});

    // For tests: called with the folder, in the unpacking or in the destination, that a file is
    // about to be written into, moved into or removed from, once the walk to it holds it open.
    static void setBeforeChangeInFolderForTesting(std::function<void(const std::filesystem::path& folder)>);

    // The relative path an entry name stands for, or nothing when the name is unsafe. Folder entries
    // end in "/".
    static std::optional<std::filesystem::path> safeRelativePath(std::string_view entryName);
};

} // namespace platform
