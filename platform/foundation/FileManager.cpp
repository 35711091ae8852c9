/*
 * Reads, writes, moves, copies, lists and removes files for the rest of the program, reporting
 * failure through a return value and an optional FileError. The create, write, move, copy and
 * remove operations ask the Sandbox for a refusal first, then the failure injector, and only then
 * change the disk. Atomic writes go through a temporary file beside the target which is renamed
 * over it; the name that file gets is the same pattern the clean-up methods later recognise.
 * Folder walks work from open descriptors and do not follow links below their root. The injector
 * is the state shared between calls, and a lock guards it.
 */
#include "platform/foundation/FileManager.h"

#include "platform/base/FolderEntries.h"
#include "platform/base/Format.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/StreamedFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

    // Fills the error when the caller wants one and returns false in every case, so a method can
    // report and leave with a single return. It does not tell the sandbox, which suits refusals,
    // injected failures and failed reads.
    bool fail(FileError* error, int code, const fs::path& path, const char* action)
    {
        if (error)
            *error
                = FileError { code, path, format("Could not %s %s: %s", action, path.string(), std::strerror(code)) };
        return false;
    }

    // An error code of zero would read as success in the message, so it becomes EIO.
    bool fail(FileError* error, const std::error_code& code, const fs::path& path, const char* action)
    {
        return fail(error, code.value() ? code.value() : EIO, path, action);
    }

    // A write, move, removal or folder made that the system refused: told to the sandbox, which
    // refuses the home for the rest of the run when the disk or the home's folder refuses writes.
    bool failWrite(FileError* error, int code, const fs::path& path, const char* action)
    {
        Sandbox::noteWriteFailure(path, code);
        return fail(error, code, path, action);
    }

    // Same rule as above: a zero code is turned into EIO before the sandbox and the caller see it.
    bool failWrite(FileError* error, const std::error_code& code, const fs::path& path, const char* action)
    {
        return failWrite(error, code.value() ? code.value() : EIO, path, action);
    }

    // The system may take fewer bytes than offered, so the loop moves on by what was taken: of 100
    // bytes with 40 written, it asks again for the remaining 60. On false, errno still holds the
    // cause, and the caller must read it before making another system call.
    bool writeAll(int descriptor, const uint8_t* bytes, size_t size)
    {
        while (size) {
            ssize_t written = ::write(descriptor, bytes, size);
            if (written < 0) {
                // A signal came before any byte was written; nothing is lost by trying again.
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

} // namespace

std::shared_ptr<FileManager> FileManager::defaultManager()
{
    return singletonMadeOnce<FileManager>([] { return std::make_shared<FileManager>(); });
}

// An empty injector turns injection off, since injectedFailure then answers nothing. The previous
// injector is replaced, not chained.
void FileManager::setFailureInjector(FailureInjector injector)
{
    std::lock_guard lock(m_lock);
    m_injector = std::move(injector);
}

void FileManager::failNextOperation(Operation operation, int errorNumber)
{
    // The flag is shared because injectedFailure calls a copy of the injector: a flag held by
    // value would be spent only in that copy, and the failure would strike again each time.
    auto remaining = std::make_shared<bool>(true);
    setFailureInjector([operation, errorNumber, remaining](Operation asked, const fs::path&) -> std::optional<int> {
        // Other operations pass through without using up the failure; the first one that matches
        // takes it.
        if (asked != operation || !*remaining)
            return std::nullopt;
        *remaining = false;
        return errorNumber;
    });
}

std::optional<int> FileManager::injectedFailure(Operation operation, const fs::path& path)
{
    // The injector is copied under the lock and called outside it, so it may itself call
    // setFailureInjector without a deadlock.
    FailureInjector injector;
    {
        std::lock_guard lock(m_lock);
        injector = m_injector;
    }
    return injector ? injector(operation, path) : std::nullopt;
}

// Links are followed, so a link whose target is gone counts as missing. An error while looking
// also gives false.
bool FileManager::fileExistsAtPath(const fs::path& path) const
{
    std::error_code code;
    return fs::exists(path, code);
}

bool FileManager::fileExistsAtPathIsDirectory(const fs::path& path, bool* isDirectory) const
{
    std::error_code code;
    // One status serves both answers, so they cannot disagree if the path changes meanwhile. For a
    // missing path the flag is still written, as false.
    auto status = fs::status(path, code);
    bool exists = fs::exists(status);
    if (isDirectory)
        *isDirectory = exists && fs::is_directory(status);
    return exists;
}

bool FileManager::isReadableFileAtPath(const fs::path& path) const { return ::access(path.c_str(), R_OK) == 0; }

// True for a folder, a pipe or a device; false for a regular file and also for a path that cannot
// be examined, so false does not prove that a file is there.
bool FileManager::isNonFileAtPath(const fs::path& path) const
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool FileManager::createDirectoryAtPathWithIntermediateDirectories(
    const fs::path& path, bool withIntermediateDirectories, FileError* error)
{
    if (auto refused = Sandbox::writeRefusal(path))
        return fail(error, *refused, path, "create the folder");
    if (auto injected = injectedFailure(Operation::CreateDirectory, path))
        return fail(error, *injected, path, "create the folder");
    std::error_code code;
    if (withIntermediateDirectories) {
        fs::create_directories(path, code);
        // create_directories reports no error for a folder that was already there, and that counts
        // as success here. The second test catches a path which is still not a folder although no
        // code was set.
        if (code || !fs::is_directory(path))
            return failWrite(error, code.value() ? code.value() : EEXIST, path, "create the folder");
        return true;
    }
    // Without intermediate folders an existing folder is a failure: create_directory returns false
    // with no code for it, and EEXIST fills the gap.
    if (!fs::create_directory(path, code))
        return failWrite(error, code.value() ? code.value() : EEXIST, path, "create the folder");
    return true;
}

std::optional<Value::Data> FileManager::contentsAtPath(const fs::path& path, FileError* error) const
{
    // Without blocking: a pipe in a file's place would otherwise wait for a writer for ever.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        fail(error, errno, path, "read");
        return std::nullopt;
    }
    struct stat info { };
    // Only regular files are read. The structure starts zeroed, so when fstat itself fails the
    // mode is 0 and the code below is EINVAL; a folder gives EISDIR.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(descriptor);
        fail(error, code, path, "read");
        return std::nullopt;
    }
    Value::Data data;
    // The size is only a hint that saves reallocations. The loop reads until the end of the file,
    // so one that grows after fstat is still taken as far as it then reaches.
    data.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    while (true) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Kept before close, which may overwrite errno.
            int code = errno;
            ::close(descriptor);
            fail(error, code, path, "read");
            return std::nullopt;
        }
        if (!count)
            break;
        data.insert(data.end(), buffer, buffer + count);
    }
    ::close(descriptor);
    return data;
}

bool FileManager::writeDataToPathAtomically(
    const Value::Data& data, const fs::path& path, bool atomically, FileError* error)
{
    // Handed on before the sandbox and the injector are asked, so that one write asks each of them
    // once and a one-time injected failure is not spent twice.
    if (atomically)
        return writeDataToPathWithOptions(data, path, WriteOptions(), error);
    if (auto refused = Sandbox::writeRefusal(path))
        return fail(error, *refused, path, "write");
    auto injected = injectedFailure(Operation::Write, path);
    // O_TRUNC empties the old file at once, so a failure after this point leaves a partial file;
    // callers that must keep the old content need the atomic form. With O_NONBLOCK, a pipe without
    // a reader makes the open fail instead of wait.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (descriptor < 0)
        return failWrite(error, errno, path, "write");
    // An injected failure strikes halfway, as a full disk would.
    size_t size = injected ? data.size() / 2 : data.size();
    bool written = writeAll(descriptor, data.data(), size);
    // Means something only when writeAll failed. It is taken now because close may change errno.
    int code = errno;
    // A failed close makes the write fail too, but an earlier write error keeps its own code.
    if (::close(descriptor) != 0 && written) {
        written = false;
        code = errno;
    }
    if (injected)
        return fail(error, *injected, path, "write");
    return written || failWrite(error, code, path, "write");
}

// Writes the bytes to a temporary file in the target's own folder, then renames it over the
// target. Being in the same folder keeps the rename within one file system, where it replaces the
// entry in one step: a reader sees the old file or the whole new one. Each failure before the
// rename leaves the target untouched and removes the temporary file.
bool FileManager::writeDataToPathWithOptions(
    const Value::Data& data, const fs::path& path, const WriteOptions& options, FileError* error)
{
    if (auto refused = Sandbox::writeRefusal(path))
        return fail(error, *refused, path, "write");
    auto injected = injectedFailure(Operation::Write, path);
    std::string pattern = temporaryWritePrefix(path.parent_path(), path.filename().string())
        + std::string(kTemporaryWriteRandomLength, 'X');
    // mkstemp replaces the trailing X characters in the buffer itself and creates the file, so the
    // pattern holds the real path only after this call.
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return failWrite(error, errno, path, "write");
    fs::path temporary = pattern;
    // An injected failure stands for one write that failed, never for a disk that refuses them all.
    auto abandon = [&](int code, bool isOpen, bool isInjected = false) {
        if (isOpen)
            ::close(descriptor);
        ::unlink(temporary.c_str());
        return isInjected ? fail(error, code, path, "write") : failWrite(error, code ? code : EIO, path, "write");
    };
    // Half the bytes are written before an injected failure, rounded down: 5 bytes give 2. The
    // clean-up thus meets a file that is really partial.
    size_t size = injected ? data.size() / 2 : data.size();
    if (!writeAll(descriptor, data.data(), size))
        return abandon(errno, true);
    if (injected)
        return abandon(*injected, true, true);
    // mkstemp creates the file for its owner alone. fchmod sets the asked permissions exactly,
    // without the umask, and does so before the file appears under its final name.
    if (::fchmod(descriptor, static_cast<mode_t>(options.permissions)) != 0)
        return abandon(errno, true);
    // A file system may take the bytes and refuse them only when they are flushed or the file is
    // closed (a full disk, a quota): both answers count before the file may replace the old one.
    if (options.isDurable && ::fsync(descriptor) != 0)
        return abandon(errno, true);
    if (::close(descriptor) != 0)
        return abandon(errno, false);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon(errno, false);
    if (options.isDurable)
        synchronizeFolder(path.parent_path());
    return true;
}

// Puts a file that is already complete in the target's place, replacing what was there. The
// finished file is flushed before the rename, so that the new name does not reach the disk ahead
// of its bytes. If the step fails, the finished file stays where it was.
bool FileManager::replaceItemAtPathWithFinishedFile(const fs::path& target, const fs::path& finished, FileError* error)
{
    if (auto refused = Sandbox::writeRefusal(target))
        return fail(error, *refused, target, "move to");
    if (auto refused = Sandbox::writeRefusal(finished))
        return fail(error, *refused, finished, "move");
    if (auto injected = injectedFailure(Operation::Move, finished))
        return fail(error, *injected, finished, "move");
    int descriptor = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return fail(error, errno, finished, "move");
    struct stat info { };
    bool isFile = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    // The first failure wins: a path that is no regular file gives EINVAL, and a later flush or
    // close error is recorded only while the code is still 0.
    int code = isFile ? 0 : EINVAL;
    if (isFile && ::fsync(descriptor) != 0)
        code = errno;
    if (::close(descriptor) != 0 && !code)
        code = errno;
    if (code)
        return failWrite(error, code, finished, "move");
    if (::rename(finished.c_str(), target.c_str()) == 0) {
        synchronizeFolder(target.parent_path());
        return true;
    }
    // rename cannot cross file systems and answers EXDEV; any other error is final.
    if (errno != EXDEV)
        return failWrite(error, errno, finished, "move");
    // Another file system: the bytes go through the writer, then the finished file goes.
    auto bytes = contentsAtPath(finished, error);
    // The atomic writer makes its temporary file beside the target, so its own rename stays within
    // one file system. It also asks the injector about a Write, besides the Move asked above.
    if (!bytes || !writeDataToPathAtomically(*bytes, target, true, error))
        return false;
    ::unlink(finished.c_str());
    return true;
}

void FileManager::synchronizeFolder(const fs::path& folder)
{
    // The rename is in the folder's entries; without this a power cut could bring back the old
    // entry or none. A file system that cannot flush a folder answers an error that changes nothing.
    int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// For "notes.txt" the result is the folder, then ".notes.txt" and the marker; the random
// characters follow. isTemporaryWriteName depends on this order, so the two must change together.
std::string FileManager::temporaryWritePrefix(const fs::path& folder, const std::string& name)
{
    return (folder / ("." + name + kTemporaryWriteMarker)).string();
}

// Only makes up a name: nothing is created or reserved, and the caller must still create the file.
// The name has the same shape as the atomic writer's, so the clean-up methods recognise it too.
fs::path FileManager::freshTemporaryWritePath(const fs::path& folder, const std::string& name)
{
    // The characters mkstemp picks from.
    static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string path = temporaryWritePrefix(folder, name);
    for (size_t i = 0; i < kTemporaryWriteRandomLength; ++i)
        path += kCharacters[source() % kCharacters.size()];
    return path;
}

bool FileManager::isTemporaryWriteName(const std::string& name)
{
    std::string_view marker = kTemporaryWriteMarker;
    // The shortest name that fits is a dot, one character of the original name, the marker and the
    // random part.
    if (name.size() < 2 + marker.size() + kTemporaryWriteRandomLength || name[0] != '.')
        return false;
    // The marker is looked for at a fixed distance from the end, so an original name that contains
    // the marker itself does not mislead the test.
    size_t at = name.size() - kTemporaryWriteRandomLength - marker.size();
    return std::string_view(name).substr(at, marker.size()) == marker
        && std::all_of(name.end() - static_cast<std::ptrdiff_t>(kTemporaryWriteRandomLength), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

namespace {

    // Each name of the open folder that is a regular file or a folder, as the folder itself says
    // (a link is neither).
    void listFolderWithoutFollowing(int folder, std::vector<std::string>& files, std::vector<std::string>& folders)
    {
        for (auto& entry : entriesOfOpenFolder(folder)) {
            if (entry.kind == FolderEntry::Kind::Folder)
                folders.push_back(std::move(entry.name));
            else if (entry.kind == FolderEntry::Kind::File)
                files.push_back(std::move(entry.name));
        }
    }

    // Walks the open folder: `visitFile` with each regular file, then each sub-folder down to
    // `depth` levels, `visitFolder` first; the paths are from the folder on.
    void walkFolder(int folder, const std::string& prefix, int depth, const FileManager::RegularFileVisitor& visitFile,
        const std::function<void(const std::string&)>& visitFolder)
    {
        // The names are gathered before the first visit, so a visitor may remove the file it is
        // given without disturbing the listing. The descriptor passed to the visitor belongs to
        // the walk and must not be closed or kept.
        std::vector<std::string> files;
        std::vector<std::string> folders;
        listFolderWithoutFollowing(folder, files, folders);
        if (visitFile) {
            for (auto& name : files)
                visitFile(folder, name, prefix + name);
        }
        // Depth 0 visits only the folder's own files. With depth 1 and a tree a/b, folder a is
        // reported and its files are visited, but b is not opened.
        if (depth <= 0)
            return;
        for (auto& name : folders) {
            // Opened relative to the parent's descriptor, so renaming a folder higher up does not
            // lead the walk elsewhere. O_NOFOLLOW rejects a link that took the folder's place
            // after the listing; a folder that cannot be opened is skipped without a report. One
            // descriptor stays open for each level.
            int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0)
                continue;
            if (visitFolder)
                visitFolder(prefix + name);
            walkFolder(below, prefix + name + "/", depth - 1, visitFile, visitFolder);
            ::close(below);
        }
    }

    // The folder at `relative` below `root`, opened without following a link below `root`.
    int openFolderBelow(const fs::path& root, const fs::path& relative)
    {
        // An absolute path would ignore the root, so it is refused. On success the caller owns the
        // returned descriptor and must close it.
        if (relative.has_root_path())
            return -1;
        int folder = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (auto& part : relative) {
            // An empty part comes from a trailing slash, as in "a/", and "." stays in place. After
            // a failure the remaining parts are passed over and -1 is returned.
            if (folder < 0 || part.empty() || part == ".")
                continue;
            // A ".." part ends the descent even if the path would stay below the root: "a/../b"
            // opens a, closes it and gives -1.
            int below
                = part == ".." ? -1 : ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(folder);
            folder = below;
        }
        return folder;
    }

} // namespace

// A folder that cannot be opened is treated like an empty one: the visitor is not called and the
// caller hears nothing.
void FileManager::forEachRegularFileBelow(
    const fs::path& root, const fs::path& relative, int depth, const RegularFileVisitor& visit)
{
    int folder = openFolderBelow(root, relative);
    if (folder < 0)
        return;
    walkFolder(folder, "", depth, visit, nullptr);
    ::close(folder);
}

// The paths are relative to the opened folder, not to the root, and a parent comes before its
// sub-folders.
std::vector<fs::path> FileManager::foldersBelow(const fs::path& root, const fs::path& relative, int depth)
{
    std::vector<fs::path> found;
    int folder = openFolderBelow(root, relative);
    if (folder < 0)
        return found;
    walkFolder(folder, "", depth, nullptr, [&found](const std::string& path) { found.emplace_back(path); });
    ::close(folder);
    return found;
}

size_t FileManager::removeTemporaryWriteFilesInFolder(const fs::path& root, const fs::path& relative, bool recursive)
{
    if (Sandbox::writeRefusal(root / relative))
        return 0;
    size_t removed = 0;
    // Without recursion the depth is 0, so only the folder's own files are looked at. Removal goes
    // through the visited folder's descriptor and touches the very folder that was listed; a file
    // that cannot be removed is left out of the count.
    forEachRegularFileBelow(root, relative, recursive ? kDeepestOwnFolder : 0,
        [&](int folder, const std::string& name, const std::string&) {
            if (isTemporaryWriteName(name) && ::unlinkat(folder, name.c_str(), 0) == 0)
                ++removed;
        });
    return removed;
}

// Looks at the folder's own entries only, and gives matching files before matching folders.
std::vector<std::string> FileManager::temporaryItemsInFolder(const fs::path& root, const fs::path& relative)
{
    std::vector<std::string> found;
    int folder = openFolderBelow(root, relative);
    if (folder < 0)
        return found;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    listFolderWithoutFollowing(folder, files, folders);
    ::close(folder);
    for (auto* names : { &files, &folders })
        std::copy_if(names->begin(), names->end(), std::back_inserter(found), isTemporaryWriteName);
    return found;
}

// Unlike removeTemporaryWriteFilesInFolder, this also removes folders with a temporary name,
// contents included, but does not search ordinary sub-folders. A removed folder counts as one,
// whatever it held.
size_t FileManager::removeTemporaryItemsInFolder(const fs::path& root, const fs::path& relative)
{
    if (Sandbox::writeRefusal(root / relative))
        return 0;
    int folder = openFolderBelow(root, relative);
    if (folder < 0)
        return 0;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    listFolderWithoutFollowing(folder, files, folders);
    size_t removed = 0;
    for (auto& name : files) {
        if (isTemporaryWriteName(name) && ::unlinkat(folder, name.c_str(), 0) == 0)
            ++removed;
    }
    for (auto& name : folders) {
        if (!isTemporaryWriteName(name))
            continue;
        int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0)
            continue;
        // The contents go first because AT_REMOVEDIR takes only an empty folder. If something
        // inside remains, the folder stays and is not counted.
        bool isEmpty = removeContentsOfOpenFolder(below, kDeepestOwnFolder);
        ::close(below);
        if (isEmpty && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
    }
    ::close(folder);
    return removed;
}

bool FileManager::writeStringToPathAtomically(
    const std::string& text, const fs::path& path, bool atomically, FileError* error)
{
    // The bytes are written as they stand, with no conversion and no terminator added.
    return writeDataToPathAtomically(Value::Data(text.begin(), text.end()), path, atomically, error);
}

bool FileManager::moveItemAtPathToPath(const fs::path& from, const fs::path& to, FileError* error)
{
    if (auto refused = Sandbox::writeRefusal(from))
        return fail(error, *refused, from, "move");
    if (auto refused = Sandbox::writeRefusal(to))
        return fail(error, *refused, to, "move to");
    if (auto injected = injectedFailure(Operation::Move, from))
        return fail(error, *injected, from, "move");
    std::error_code code;
    // symlink_status looks at the link itself, so a link with a missing target can still be moved,
    // and one at the destination still counts as occupied.
    if (!fs::exists(fs::symlink_status(from, code)))
        return fail(error, ENOENT, from, "move");
    // rename would silently replace an existing file, so an occupied destination is refused
    // beforehand. Callers that want a replacement use replaceItemAtPathWithFinishedFile.
    if (fs::exists(fs::symlink_status(to, code)))
        return fail(error, EEXIST, to, "move to");
    fs::rename(from, to, code);
    if (code.value() == EXDEV) {
        // Another file system: copy, then remove the original.
        code.clear();
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
        // The original goes only after the whole copy succeeded. An error here also makes the move
        // fail, although the copy is then complete.
        if (!code)
            fs::remove_all(from, code);
    }
    return !code || failWrite(error, code, from, "move");
}

bool FileManager::copyItemAtPathToPath(const fs::path& from, const fs::path& to, FileError* error)
{
    // Only the destination is checked, because the source is merely read.
    if (auto refused = Sandbox::writeRefusal(to))
        return fail(error, *refused, to, "copy to");
    if (auto injected = injectedFailure(Operation::Copy, from))
        return fail(error, *injected, from, "copy");
    std::error_code code;
    if (!fs::exists(fs::symlink_status(from, code)))
        return fail(error, ENOENT, from, "copy");
    if (fs::exists(fs::symlink_status(to, code)))
        return fail(error, EEXIST, to, "copy to");
    if (fs::is_regular_file(fs::symlink_status(from, code))) {
        // A copied file is a kept file too (a first copy put in place): a kill or a full disk
        // part way leaves no half file where the whole one belongs.
        auto bytes = contentsAtPath(from, error);
        // The whole file is held in memory, and only its bytes are carried over: the permissions
        // are those of the default write options. The writer asks the injector again, this time
        // about a Write.
        return bytes && writeDataToPathAtomically(*bytes, to, true, error);
    }
    // Reached for folders and links. A link is copied as a link and its target is not read.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code)
        Sandbox::noteWriteFailure(to, code.value());
    return !code || fail(error, code, from, "copy");
}

bool FileManager::removeItemAtPath(const fs::path& path, FileError* error)
{
    if (auto refused = Sandbox::writeRefusal(path)) {
        // A download this run made and could not put in place is the run's own to take back, as the
        // writer takes back its temporary file: what the home held stays as it was.
        return StreamedFile::removeRunsOwnTemporaryFile(path) || fail(error, *refused, path, "remove");
    }
    if (auto injected = injectedFailure(Operation::Remove, path))
        return fail(error, *injected, path, "remove");
    std::error_code code;
    // remove_all does not treat a missing path as an error, so the test is made here to report
    // ENOENT. A link is judged and removed as itself; its target stays.
    if (!fs::exists(fs::symlink_status(path, code)))
        return fail(error, ENOENT, path, "remove");
    fs::remove_all(path, code);
    return !code || failWrite(error, code, path, "remove");
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(
    const fs::path& path, FileError* error) const
{
    std::error_code code;
    fs::directory_iterator iterator(path, code);
    if (code) {
        fail(error, code, path, "list");
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (auto end = fs::directory_iterator(); iterator != end; iterator.increment(code)) {
        if (code)
            break;
        names.push_back(iterator->path().filename().string());
    }
    // A failed increment turns the iterator into the end iterator, so the loop can finish normally
    // with the code set. Checking here keeps a partial listing from passing for a whole one.
    if (code) {
        fail(error, code, path, "list");
        return std::nullopt;
    }
    // The system gives entries in no fixed order. Sorting compares bytes, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Date> FileManager::creationDateOfItemAtPath(const fs::path& path) const
{
    struct statx info { };
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // the modification time serves otherwise.
    auto& time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    // Seconds and nanoseconds become one number: 10 s and 500000000 ns give 10.5.
    return Date(static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9);
}

std::optional<Date> FileManager::modificationDateOfItemAtPath(const fs::path& path) const
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return Date(static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9);
}

// Links are followed. An empty file gives 0, while a path that cannot be examined gives no value.
std::optional<uint64_t> FileManager::fileSizeAtPath(const fs::path& path) const
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

bool FileManager::setExcludedFromBackup(const fs::path& path, bool excluded, FileError* error)
{
    if (auto refused = Sandbox::writeRefusal(path))
        return fail(error, *refused, path, "mark");
    if (!fileExistsAtPath(path))
        return fail(error, ENOENT, path, "mark");
    int result = excluded ? ::setxattr(path.c_str(), kExcludedFromBackupAttribute, "1", 1, 0)
                          : ::removexattr(path.c_str(), kExcludedFromBackupAttribute);
    // Success does not prove the mark was stored: a file system without extended attributes also
    // answers true, and isExcludedFromBackup then still says false. Removing a mark that was not
    // there counts as done.
    if (result == 0 || errno == ENOTSUP || (!excluded && errno == ENODATA))
        return true;
    return failWrite(error, errno, path, "mark");
}

bool FileManager::isExcludedFromBackup(const fs::path& path) const
{
    char value = 0;
    // The buffer holds one byte, so a longer value makes getxattr fail and reads as not excluded,
    // as does a missing attribute.
    return ::getxattr(path.c_str(), kExcludedFromBackupAttribute, &value, 1) == 1 && value == '1';
}

} // namespace platform
