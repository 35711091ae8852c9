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
// fills an optional `FileError`. In a home that refuses writes for the run
// (`Sandbox::refuseWritesForTheRun`), every write, move, copy, removal, folder made and mark below the
// home fails with the home's error before anything is touched.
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
    // Whether something that is no regular file stands at the path (a folder, a pipe, a socket, a
    // device; links followed): in a kept file's place it is set aside like a damaged file.
    bool isNonFileAtPath(const std::filesystem::path&) const;

    // Creates one folder, or the whole chain with `withIntermediateDirectories`. An existing
    // folder is success when intermediates are asked for, as on the platform.
    bool createDirectoryAtPathWithIntermediateDirectories(const std::filesystem::path&,
        bool withIntermediateDirectories,
        FileError* = nullptr); // createDirectoryAtPath:withIntermediateDirectories:attributes:error:

    // Nothing for a missing or unreadable file, and for anything but a regular file: a pipe or a
    // device in a kept file's place is refused at once, never waited on.
    std::optional<Value::Data> contentsAtPath(const std::filesystem::path&, FileError* = nullptr) const;

    struct WriteOptions {
        unsigned permissions { 0644 };
        // Whether the file and the folder's new entry reach the disk before the write answers.
        // A file that every run writes anew (and nothing else keeps) can skip the cost.
        bool isDurable { true };
    };
    // The one writer of kept files. Writes through a temporary file in the same folder (named so
    // that `isTemporaryWriteName` knows it), checks every write, flushes the file to the disk and
    // closes it, and only then renames it over the file and flushes the folder: a reader sees the
    // old file or the new one, and a full disk or a failed write leaves the old file whole and no
    // temporary file behind. `atomically = false` writes in place, for callers that ask for it.
    bool writeDataToPathAtomically(const Value::Data&, const std::filesystem::path&, bool atomically = true,
        FileError* = nullptr); // writeToFile:atomically:
    bool writeStringToPathAtomically(
        const std::string&, const std::filesystem::path&, bool atomically = true, FileError* = nullptr);
    bool writeDataToPathWithOptions(
        const Value::Data&, const std::filesystem::path&, const WriteOptions&, FileError* = nullptr);

    // Puts a finished file (a download) in the place of `target` with one rename, after it has
    // reached the disk, and flushes the folder; the old file stays whole when this fails.
    bool replaceItemAtPathWithFinishedFile(
        const std::filesystem::path& target, const std::filesystem::path& finished, FileError* = nullptr);

    // Whether a name is one of the program's temporary files: ".<name>.nrvtmp-XXXXXX", six letters
    // or digits at the end. The writer's and the downloads' are named so, and only a killed program
    // leaves one behind; no other name is ever taken for one.
    static bool isTemporaryWriteName(const std::string&);
    // A fresh temporary name of that form for `name` in the folder; nothing is created.
    static std::filesystem::path freshTemporaryWritePath(const std::filesystem::path& folder, const std::string& name);
    // Deep enough for every folder the program makes; a deeper one is not its own.
    static constexpr int kDeepestOwnFolder = 16;
    // Removes the program's temporary files from the folder at `relative` below `root` (and from its
    // sub-folders with `recursive`); for the start of a run, before anything writes there. No link is
    // followed, as `forEachRegularFileBelow` walks. Answers how many went.
    size_t removeTemporaryWriteFilesInFolder(
        const std::filesystem::path& root, const std::filesystem::path& relative, bool recursive);

    // Removes the program's temporary files and folders (downloads, unpacked archives: names of
    // `isTemporaryWriteName`) at the top of the folder at `relative` below `root`, a folder with what
    // it holds. No link is followed, on the way from `root` to the folder or below it: a link in the
    // folder's place or in it leads nowhere, and what it leads to is never seen. Answers how many went.
    size_t removeTemporaryItemsInFolder(const std::filesystem::path& root, const std::filesystem::path& relative);
    // The names of those items, found the same way.
    static std::vector<std::string> temporaryItemsInFolder(
        const std::filesystem::path& root, const std::filesystem::path& relative);

    // Calls `visit` with each regular file of the folder at `relative` below `root` and, down to
    // `depth` levels, of its sub-folders. No link is followed: not on the way from `root` to the
    // folder (`root` itself is taken as it is), not to a sub-folder, not to a file, so what a link
    // leads to is never seen. The visitor gets the file's folder as an open descriptor (valid while
    // it runs), the file's name in it and its path from the folder at `relative` on; it opens or
    // removes the file from that descriptor, never by a path. Nothing is visited when the folder is
    // missing or a link.
    using RegularFileVisitor = std::function<void(int folder, const std::string& name, const std::string& path)>;
    static void forEachRegularFileBelow(const std::filesystem::path& root, const std::filesystem::path& relative,
        int depth, const RegularFileVisitor& visit);
    // The sub-folders of the folder at `relative` below `root`, down to `depth` levels, by their
    // paths from that folder on, found as that walk finds them (no link followed).
    static std::vector<std::filesystem::path> foldersBelow(
        const std::filesystem::path& root, const std::filesystem::path& relative, int depth);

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
    static constexpr const char* kTemporaryWriteMarker = ".nrvtmp-";
    static constexpr size_t kTemporaryWriteRandomLength = 6;
    static std::string temporaryWritePrefix(const std::filesystem::path& folder, const std::string& name);
    static void synchronizeFolder(const std::filesystem::path&);
    std::optional<int> injectedFailure(Operation, const std::filesystem::path&);

    std::mutex m_lock;
    FailureInjector m_injector;
};

} // namespace platform
