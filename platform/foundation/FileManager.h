#pragma once

#include "platform/foundation/FileError.h"
#include "platform/values/Value.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Files and folders of the sandbox. Every operation answers whether it worked and, on failure,
// fills an optional `FileError`.
//
// Tests cannot make the file system fail by permissions (they run as root), so a test installs a
// failure injector: it is asked before each write, move, copy, removal and folder creation and
// may answer an error number to make that operation fail.
class FileManager {
public:
    enum class Operation { Write, Move, Copy, Remove, CreateDirectory };
    using FailureInjector = std::function<std::optional<int>(Operation, const std::filesystem::path&)>;

    static std::shared_ptr<FileManager> defaultManager();

    bool fileExistsAtPath(const std::filesystem::path&) const;
    bool fileExistsAtPathIsDirectory(
        const std::filesystem::path&, bool* isDirectory) const; // fileExistsAtPath:isDirectory:
    bool isReadableFileAtPath(const std::filesystem::path&) const;

    // Creates one folder, or the whole chain with `withIntermediateDirectories`. An existing
    // folder is success when intermediates are asked for, as on the platform.
    bool createDirectoryAtPathWithIntermediateDirectories(const std::filesystem::path&,
        bool withIntermediateDirectories,
        FileError* = nullptr); // createDirectoryAtPath:withIntermediateDirectories:attributes:error:

    // Nothing for a missing or unreadable file.
    std::optional<Value::Data> contentsAtPath(const std::filesystem::path&, FileError* = nullptr) const;
    // Writes through a temporary file in the same folder and a rename, so a reader sees the old
    // file or the new one and a failed write leaves the old file whole. `atomically = false`
    // writes in place, for callers that ask for it.
    bool writeDataToPathAtomically(const Value::Data&, const std::filesystem::path&, bool atomically = true,
        FileError* = nullptr); // writeToFile:atomically:
    bool writeStringToPathAtomically(
        const std::string&, const std::filesystem::path&, bool atomically = true, FileError* = nullptr);

    // Fails when the destination exists, as on the platform.
    bool moveItemAtPathToPath(const std::filesystem::path& from, const std::filesystem::path& to,
        FileError* = nullptr); // moveItemAtPath:toPath:error:
    bool copyItemAtPathToPath(const std::filesystem::path& from, const std::filesystem::path& to,
        FileError* = nullptr); // copyItemAtPath:toPath:error:
    // Files and whole folders.
    bool removeItemAtPath(const std::filesystem::path&, FileError* = nullptr); // removeItemAtPath:error:

    // The names in a folder, sorted; nothing when it is not a readable folder.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(
        const std::filesystem::path&, FileError* = nullptr) const; // contentsOfDirectoryAtPath:error:
    // The birth time where the file system keeps one, else the last change.
    std::optional<Date> creationDateOfItemAtPath(const std::filesystem::path&) const;
    std::optional<Date> modificationDateOfItemAtPath(const std::filesystem::path&) const;
    std::optional<uint64_t> fileSizeAtPath(const std::filesystem::path&) const;

    // The excluded-from-backup marker, kept as an extended attribute. Where the file system has
    // no extended attributes, setting it answers yes and changes nothing.
    bool setExcludedFromBackup(const std::filesystem::path&, bool excluded, FileError* = nullptr);
    bool isExcludedFromBackup(const std::filesystem::path&) const;
    static constexpr const char* kExcludedFromBackupAttribute = "user.norvane.excluded-from-backup";

    void setFailureInjector(FailureInjector);
    // Makes the next operation of that kind fail with the error number (EIO unless told).
    void failNextOperation(Operation, int errorNumber = 5);

private:
    std::optional<int> injectedFailure(Operation, const std::filesystem::path&);

    std::mutex m_lock;
    FailureInjector m_injector;
};

} // namespace platform
