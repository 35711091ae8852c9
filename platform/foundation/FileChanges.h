#pragma once

#include "platform/base/UniqueFileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <time.h>

namespace platform {

// The changes to files and folders that are no FileManager operation, in the forms their callers
// work in (std::filesystem's, or names in an open folder). Like every writer of the file layer, each
// asks the home's refusal first and, in a home that refuses writes for the run, answers the home's
// error without touching anything.
namespace FileChanges {

    // As std::filesystem's functions of those names.
    bool createDirectories(const std::filesystem::path&, std::error_code&);
    bool createDirectory(const std::filesystem::path&, std::error_code&);
    std::uintmax_t removeAll(const std::filesystem::path&, std::error_code&);
    // Makes the folders of `relative` (no "..") that are missing below the folder `base`, which must
    // stand and is reached as the system reaches it, through a link too. Each part of `relative` is
    // reached through the open folder above it, never through a link, so that a chain of D folders
    // costs D steps and holds one folder open at a time. Answers whether it made any; `error` as
    // createDirectories sets it.
    bool createDirectoriesBelow(
        const std::filesystem::path& base, const std::filesystem::path& relative, std::error_code&);
    // The folder `relative` (no "..") below the open folder `base`, which lies at `basePath`, held
    // open: made where missing and reached as createDirectoriesBelow reaches it, never through a
    // link. An empty `relative` is `base` itself, opened again. Nothing, with `error`, when it cannot
    // be reached. Whoever holds it changes what it holds by name in it, so that a link put in the
    // chain since leads nowhere.
    UniqueFileDescriptor openDirectoriesBelow(
        int base, const std::filesystem::path& basePath, const std::filesystem::path& relative, std::error_code&);
    // As removeAll, with the folder above `path` reached as the system reaches it and everything
    // below walked through open folders, following no link, so that a tree of N entries costs N
    // steps whatever its depth. At most three folders are open at a time, however deep the tree:
    // the walk goes back up through each folder's "..", which must be the folder it came down from,
    // else it stops with ESTALE.
    std::uintmax_t removeTree(const std::filesystem::path&, std::error_code&);
    // As removeTree, for the entry `name` of the open folder `folder`, which lies at `path`.
    std::uintmax_t removeTreeOfOpenFolder(
        int folder, const std::string& name, const std::filesystem::path& path, std::error_code&);
    // Replaces a file, or an empty folder, that stands at `to`.
    void rename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code&);
    void copy(const std::filesystem::path& from, const std::filesystem::path& to, std::filesystem::copy_options,
        std::error_code&);
    bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::filesystem::copy_options,
        std::error_code&);
    void setPermissions(const std::filesystem::path&, std::filesystem::perms, std::error_code&);

    // A new folder of this user alone, named by `pattern` with its last six "X" made unique; nothing,
    // with `errorNumber`, when it cannot be made. It is the run's own until it is moved or removed:
    // `removeAll` and `removeTree` take it away in a home that refuses writes too.
    std::optional<std::filesystem::path> makeUniqueFolder(const std::string& pattern, int& errorNumber);

    // As rename, from the entry `fromName` of the open folder `fromFolder`, which lies at `from`, to
    // `toName` of `toFolder`, which lies at `to`.
    void renameBetweenOpenFolders(int fromFolder, const std::string& fromName, const std::filesystem::path& from,
        int toFolder, const std::string& toName, const std::filesystem::path& to, std::error_code&);

    // Removes the file (never a folder) `name` of the open folder `folder`, which lies at `path`.
    // Answers whether it went, with errno set when not.
    bool removeFileOfOpenFolder(int folder, const std::string& name, const std::filesystem::path& path);

    // Writes a block of `size` bytes into a file without a name in `folder`, which goes when it is
    // closed, so the folder is left as it was. Nothing when the block was written whole; else the
    // error number: ENOSPC for a block written in part, EOPNOTSUPP (or EISDIR, as some file systems
    // answer) where the file system has no unnamed files.
    std::optional<int> writeUnnamedBlock(const std::filesystem::path& folder, size_t size);

    // The file system's time as it stamps a file made now in the open folder `folder`, which lies at
    // `path`: the change time of a file made there and let go at once. Where the file system has no
    // unnamed files, the file is named `stampName`, held under its owner lock while it stands, and
    // removed. Nothing in a home that refuses writes (nothing is made there) or where no file can be
    // made.
    std::optional<struct timespec> fileSystemTime(
        int folder, const std::filesystem::path& path, const std::string& stampName);

    // For tests: makes every file without a name fail as on a file system that has none.
    void setRefusesUnnamedFilesForTesting(bool);

} // namespace FileChanges

} // namespace platform
