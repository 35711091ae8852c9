/*
 * Unpacks zip archives with minizip, either whole into a folder or one entry into a file, and
 * returns failures as values. A whole archive is walked twice: the first walk only checks headers,
 * the second writes files into a staging folder beside the target, from where they are renamed
 * into place. The helpers that read an entry work on the library's current entry, so the cursor
 * must stand on it when they are called. Limits are tested against the declared sizes and again
 * against the bytes that come out.
 */
#include "platform/net/ZipArchive.h"

#include "platform/base/Format.h"
#include "platform/base/Sandbox.h"
#include "platform/base/UniqueFileDescriptor.h"
#include "platform/foundation/FileChanges.h"
#include "platform/foundation/StreamedFile.h"
#include "platform/net/ZipEntryRecord.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

    constexpr size_t readChunkSize = 64 * 1024;
    // The "version made by" host of archives written on Unix, whose external attributes hold a mode.
    constexpr unsigned unixHost = 3;
    constexpr unsigned long encryptedFlag = 1;

    struct ArchiveCloser {
        void operator()(void* file) const { unzClose(file); }
    };
    using ArchiveHandle = std::unique_ptr<void, ArchiveCloser>;

    // The library's handle, and the archive's bytes for the entries that are read without it.
    struct OpenArchive {
        // Null when the library could not open the archive, which is what the bool conversion
        // tests.
        ArchiveHandle handle;
        fs::path path;
        // Stays closed, with size 0, until readCurrentEntryRecord first needs it. Later entries
        // use the same stream.
        std::ifstream bytes {};
        uint64_t size { 0 };

        unzFile get() const { return handle.get(); }
        explicit operator bool() const { return handle != nullptr; }
    };

    ZipError makeError(ZipError::Code code, std::string description, std::string entryName = {})
    {
        return ZipError { code, std::move(description), std::move(entryName) };
    }

    // A name beside `target` that nobody else uses, for writing before the final rename.
    fs::path uniqueSibling(const fs::path& target, std::string_view suffix)
    {
        // The process id separates processes and the atomic counter separates calls within one.
        // For the target "out", process 12, a first call and the random number 99, the name is
        // ".out.12-1-99.unzip". A sibling normally shares the target's file system, which a rename
        // needs.
        static std::atomic<uint64_t> counter { 0 };
        std::random_device random;
        auto name = format(".%s.%u-%lu-%u%s", target.filename().string(), static_cast<unsigned>(getpid()),
            static_cast<unsigned long>(++counter), random(), suffix);
        return target.parent_path() / name;
    }

    // Reads from the last byte down, so the bytes 75 70 give 0x70 and then 0x7075. The size may be
    // at most 4, as higher bytes would be shifted out. The cast to uint8_t stops bytes above 0x7F
    // from being sign-extended into the value.
    uint32_t littleEndian(const char* bytes, size_t size)
    {
        uint32_t value = 0;
        for (size_t i = size; i > 0; --i)
            value = (value << 8) | static_cast<uint8_t>(bytes[i - 1]);
        return value;
    }

    // The current entry's header and its name: the UTF-8 name of an Info-ZIP Unicode-path field
    // when the field's check matches the name in the header, which it stands for, else the name in
    // the header.
    bool readCurrentEntryName(unzFile archive, unz_file_info64& info, std::string& name)
    {
        char rawName[4096];
        if (unzGetCurrentFileInfo64(archive, &info, rawName, sizeof(rawName), nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // The name is taken by its length and not up to a terminator, so a zero byte inside it
        // survives for inspectCurrentEntry to refuse. A longer name is cut to the buffer here, and
        // info.size_filename still tells the true length.
        name.assign(rawName, std::min<size_t>(info.size_filename, sizeof(rawName)));
        if (!info.size_file_extra || info.size_filename >= sizeof(rawName))
            return true;
        // The first call supplied the size of the extra field, and this second one fetches its
        // bytes.
        std::string extra(info.size_file_extra, '\0');
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, extra.data(), extra.size(), nullptr, 0) != UNZ_OK)
            return false;
        constexpr uint32_t unicodePathField = 0x7075;
        // The field is a row of blocks, each with a 2-byte id, a 2-byte length and then the data.
        // The loop condition keeps the 4-byte head inside the buffer and the test below does the
        // same for the data. A block whose length runs past the end stops the search, and the
        // header's name stands.
        for (size_t at = 0; at + 4 <= extra.size();) {
            uint32_t id = littleEndian(extra.data() + at, 2);
            size_t length = littleEndian(extra.data() + at + 2, 2);
            if (at + 4 + length > extra.size())
                break;
            const char* field = extra.data() + at + 4;
            // The data is one version byte, a 4-byte checksum and the name, so a length above 5
            // leaves at least one byte of name. A block of length 9 holds a 4-byte name, and the
            // next block starts 13 bytes further on.
            if (id == unicodePathField && length > 5 && field[0] == 1) {
                // The checksum covers the name as it stands in the header. If a tool renamed the
                // entry and left this field behind, the two differ and the stale Unicode name is
                // ignored.
                auto nameCRC = static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
                std::string_view unicodeName(field + 5, length - 5);
                if (littleEndian(field + 1, 4) == nameCRC && isValidUTF8(unicodeName)) {
                    name.assign(unicodeName);
                    break;
                }
            }
            at += 4 + length;
        }
        return true;
    }

    // Whether the file is an archive of no entries: only the end of its (empty) directory, which
    // the library refuses to open.
    bool isEmptyArchive(const fs::path& path)
    {
        constexpr size_t endRecordSize = 22;
        std::error_code failure;
        auto size = fs::file_size(path, failure);
        // Tested before the file is read: the lower bound makes the fixed offsets below valid, and
        // the upper one, the record plus the longest comment, keeps a large file from being loaded
        // into memory.
        if (failure || size < endRecordSize || size > endRecordSize + 0xFFFF)
            return false;
        std::ifstream input(path, std::ios::binary);
        std::string bytes(static_cast<size_t>(size), '\0');
        if (!input.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
        const char* end = bytes.data();
        // The signature must be the very first bytes, both entry counts and the directory size
        // must be zero, and the record with its comment must fill the file exactly. With no
        // comment that means 22 + 0 == 22.
        return bytes.starts_with("PK\x05\x06") && littleEndian(end + 8, 2) == 0 && littleEndian(end + 10, 2) == 0
            && littleEndian(end + 12, 4) == 0 && endRecordSize + littleEndian(end + 20, 2) == size;
    }

    struct EntryInfo {
        std::string name;
        fs::path relativePath;
        bool isFolder { false };
        // What the archive claims, taken from the header or the record. It serves for an early
        // refusal, while writeCurrentEntry counts the real bytes.
        uint64_t declaredSize { 0 };
        // Set for an entry whose sizes stand only in its directory record's zip64 field, which the
        // library reads as 0xFFFFFFFF: its data is read through the record.
        std::optional<ZipEntryRecord> record;
    };

    // The entry's record as read without the library; the archive's bytes are opened on first use.
    std::optional<ZipError> readCurrentEntryRecord(OpenArchive& archive, EntryInfo& entry)
    {
        auto damaged = [&](const std::string& why) {
            return makeError(
                ZipError::Code::Damaged, format("The entry %s cannot be read: %s.", entry.name, why), entry.name);
        };
        if (!archive.bytes.is_open()) {
            std::error_code failure;
            archive.size = fs::file_size(archive.path, failure);
            if (!failure)
                archive.bytes.open(archive.path, std::ios::binary);
            if (failure || !archive.bytes)
                return damaged("the archive cannot be read again");
        }
        std::string why;
        // unzGetOffset64 gives the place of the current entry's directory record, so the library's
        // cursor must still be on this entry.
        entry.record = ZipEntryRecord::read(archive.bytes, archive.size, unzGetOffset64(archive.get()), why);
        if (!entry.record)
            return damaged(why);
        entry.declaredSize = entry.record->uncompressedSize;
        return std::nullopt;
    }

    // Reads and checks the current entry's header; nothing is written yet.
    std::optional<ZipError> inspectCurrentEntry(
        OpenArchive& archive, const ZipArchive::Limits& limits, EntryInfo& entry)
    {
        // The checks run from the name to the type, the encryption and the size, and the first one
        // that fails is reported. Later steps rely on relativePath, isFolder and record as they
        // are set here.
        unz_file_info64 info {};
        if (!readCurrentEntryName(archive.get(), info, entry.name))
            return makeError(ZipError::Code::Damaged, "An entry header cannot be read.");
        // This matches the buffer in readCurrentEntryName. A name of this length may have been
        // cut, and a cut name would be a different name.
        if (info.size_filename >= 4096)
            return makeError(ZipError::Code::UnsafeName, "An entry name is too long.");
        // The system's calls end a name at its first zero byte, so "a\0b" would be created as "a".
        if (entry.name.find('\0') != std::string::npos)
            return makeError(ZipError::Code::UnsafeName, "An entry name holds a zero byte.", entry.name);

        auto relative = ZipArchive::safeRelativePath(entry.name);
        if (!relative)
            return makeError(
                ZipError::Code::UnsafeName, format("The entry name %s is not safe.", entry.name), entry.name);
        entry.relativePath = *relative;
        // Decided from the original name, because relativePath has lost its closing separator. A
        // backslash counts too, as safeRelativePath splits at both kinds.
        entry.isFolder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');

        // The high byte of the version names the host, and on Unix the upper 16 bits of the
        // attributes are the file mode. Attributes of 0xA1FF0000 give the mode 0120777, a symbolic
        // link, which is refused like a device or a pipe. A type of 0 means that none was
        // recorded, and it passes.
        if ((info.version >> 8) == unixHost) {
            auto mode = static_cast<mode_t>(info.external_fa >> 16);
            auto type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return makeError(
                    ZipError::Code::Link, format("The entry %s is no regular file.", entry.name), entry.name);
        }
        if (info.flag & encryptedFlag)
            return makeError(ZipError::Code::Encrypted, format("The entry %s is encrypted.", entry.name), entry.name);
        entry.declaredSize = info.uncompressed_size;
        constexpr uint64_t inZip64Field = 0xFFFFFFFF;
        // One size with the marker value is enough to need the record. Folders are left out
        // because their data is not read.
        if (!entry.isFolder && (info.compressed_size == inZip64Field || info.uncompressed_size == inZip64Field)) {
            if (auto error = readCurrentEntryRecord(archive, entry))
                return error;
        }
        // Comes after the record has been read, so that the real 64-bit size is compared and not
        // the marker.
        if (!entry.isFolder && entry.declaredSize > limits.maximumEntrySize)
            return makeError(ZipError::Code::TooLarge, format("The entry %s is too large.", entry.name), entry.name);
        return std::nullopt;
    }

    // Inflates the current entry into a new file `name` of the open folder `folder`, which is at
    // `destination`, counting the bytes that really come out.
    std::optional<ZipError> writeCurrentEntry(OpenArchive& archive, const EntryInfo& entry, int folder,
        const std::string& name, const fs::path& destination, const ZipArchive::Limits& limits, uint64_t& total)
    {
        std::optional<ZipEntryDataReader> recordReader;
        if (entry.record)
            recordReader.emplace(archive.bytes, *entry.record);
        else if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
            return makeError(ZipError::Code::Damaged, format("The entry %s cannot be opened.", entry.name), entry.name);
        // Gives both ways of reading one meaning for the loop below: a positive count of bytes, 0
        // at the end, a negative number for damage.
        auto readSome = [&](char* buffer, unsigned capacity) {
            return recordReader ? recordReader->read(buffer, capacity)
                                : unzReadCurrentFile(archive.get(), buffer, capacity);
        };
        // The library checks the checksum when the entry is closed; the record's reader before its end.
        auto close = [&] { return recordReader || unzCloseCurrentFile(archive.get()) == UNZ_OK; };
        StreamedFile output;
        if (!output.openNewInFolder(folder, name, destination)) {
            // The entry is open by now, so every return from here on closes it first.
            close();
            return makeError(ZipError::Code::CannotWrite, format("Cannot write %s.", destination.string()), entry.name);
        }
        std::vector<char> buffer(readChunkSize);
        uint64_t written = 0;
        while (true) {
            int count = readSome(buffer.data(), static_cast<unsigned>(buffer.size()));
            if (count < 0) {
                close();
                return makeError(ZipError::Code::Damaged, format("The entry %s is damaged.", entry.name), entry.name);
            }
            if (count == 0)
                break;
            written += static_cast<uint64_t>(count);
            total += static_cast<uint64_t>(count);
            // Tested after a chunk is read but before it is written, so the output does not grow
            // past the limit. With a limit of 100,000 bytes, a first full chunk of 65,536 is
            // written and a second full one is refused. The total runs across all entries of one
            // extraction, including those a later entry replaces.
            if (written > limits.maximumEntrySize || total > limits.maximumTotalSize) {
                close();
                return makeError(
                    ZipError::Code::TooLarge, format("The entry %s is too large.", entry.name), entry.name);
            }
            if (!output.write(std::string_view(buffer.data(), static_cast<size_t>(count)))) {
                close();
                return makeError(
                    ZipError::Code::CannotWrite, format("Cannot write %s.", destination.string()), entry.name);
            }
        }
        bool isWritten = output.close();
        // The output is closed first, but a failed checksum is reported ahead of a failed write.
        if (!close())
            return makeError(
                ZipError::Code::Damaged, format("The entry %s fails its checksum.", entry.name), entry.name);
        if (!isWritten)
            return makeError(ZipError::Code::CannotWrite, format("Cannot write %s.", destination.string()), entry.name);
        return std::nullopt;
    }

    OpenArchive openArchive(const fs::path& path)
    {
        return OpenArchive { ArchiveHandle(unzOpen64(path.c_str())), path };
    }

    // Walks every entry: the header checks first, then `visit` for each entry that passed.
    template <typename Visit>
    std::optional<ZipError> forEachEntry(OpenArchive& archive, const ZipArchive::Limits& limits, Visit&& visit)
    {
        // Stops at the first error, whether from the directory, a header check or the visitor. The
        // claimed entry count is held against the limit before the walk begins.
        unz_global_info64 global {};
        if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK)
            return makeError(ZipError::Code::CannotOpen, "The archive's directory cannot be read.");
        if (global.number_entry > limits.maximumEntryCount)
            return makeError(ZipError::Code::TooLarge, "The archive holds too many entries.");
        int status = unzGoToFirstFile(archive.get());
        // The count ends the loop, and the status is looked at only when another entry is due. The
        // end-of-list status after the last entry is therefore not taken for damage, while a
        // directory that ends too early is.
        for (uint64_t index = 0; index < global.number_entry; ++index) {
            if (status != UNZ_OK)
                return makeError(ZipError::Code::Damaged, "The archive's directory is damaged.");
            EntryInfo entry;
            if (auto error = inspectCurrentEntry(archive, limits, entry))
                return error;
            if (auto error = visit(entry))
                return error;
            status = unzGoToNextFile(archive.get());
        }
        return std::nullopt;
    }

    // For clean-up after a failure: the error already found is the one to report, so a failed
    // removal is dropped.
    void removeQuietly(const fs::path& path)
    {
        std::error_code ignored;
        FileChanges::removeTree(path, ignored);
    }

    // Holds the one hook shared by all extractions in the process. It is allocated once and not
    // freed, so it stays usable while other static objects are destroyed at exit.
    std::function<void(const fs::path&)>& beforeChangeInFolder()
    {
        static auto* hook = new std::function<void(const fs::path&)>;
        return *hook;
    }

    // Called between opening a folder and changing something in it, so that a test can alter the
    // tree at that very moment. An empty hook does nothing.
    void willChangeInFolder(const fs::path& folder)
    {
        if (auto& hook = beforeChangeInFolder())
            hook(folder);
    }

} // namespace

std::string formatDescription(const ZipError& error) { return error.description; }

void ZipArchive::setBeforeChangeInFolderForTesting(std::function<void(const std::filesystem::path&)> hook)
{
    beforeChangeInFolder() = std::move(hook);
}

// Splits the name at both kinds of slash, drops empty and "." segments and refuses any "..", even
// one that would stay inside the folder. "a//./b\c" gives a/b/c, "a/../b" is refused, and so is
// "./", since nothing is left of it. A segment such as "..a" is an ordinary name.
std::optional<fs::path> ZipArchive::safeRelativePath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    // A drive letter ("C:") makes a name absolute elsewhere; such names never come from our servers.
    if (name.size() >= 2 && name[1] == ':')
        return std::nullopt;
    fs::path relative;
    size_t start = 0;
    // The condition includes the length itself, so that a closing separator ends cleanly. For "a/"
    // the second round starts at 2, finds an empty segment and moves on to 3, which ends the loop.
    while (start <= name.size()) {
        auto end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        auto segment = name.substr(start, end - start);
        if (segment == "..")
            return std::nullopt;
        if (!segment.empty() && segment != ".")
            relative /= std::string(segment);
        start = end + 1;
    }
    if (relative.empty())
        return std::nullopt;
    return relative;
}

// Works in stages: check all headers, unpack into the staging folder, move the files into place,
// then make the folders that have entries of their own. Until the moves begin, files already in
// the target stay as they were. An error during the moves leaves in place those already moved.
std::optional<ZipError> ZipArchive::extractAllToFolder(
    const fs::path& archivePath, const fs::path& folder, const Limits& limits)
{
    if (Sandbox::writeRefusal(folder))
        return makeError(
            ZipError::Code::CannotWrite, format("Cannot create %s: the home refuses writes.", folder.string()));
    auto archive = openArchive(archivePath);
    // An archive without entries is a success that only creates the folder, although the library
    // gives no handle for it.
    if (!archive && isEmptyArchive(archivePath)) {
        std::error_code failure;
        FileChanges::createDirectories(folder, failure);
        if (failure)
            return makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", folder.string()));
        return std::nullopt;
    }
    if (!archive)
        return makeError(ZipError::Code::CannotOpen, format("%s is no readable zip archive.", archivePath.string()));

    // Every header is checked before a single byte is written.
    if (auto error = forEachEntry(archive, limits, [](const EntryInfo&) { return std::optional<ZipError>(); }))
        return error;

    std::error_code failure;
    // Must be asked before the folder is created, since afterwards it exists in any case. The
    // answer decides whether a failure may remove it again.
    bool isNewFolder = !fs::exists(folder, failure);
    FileChanges::createDirectories(folder, failure);
    if (failure)
        return makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", folder.string()));
    // The folder and the one above it are reached as the system reaches them, once; below them
    // every file is made, moved and removed by name in a folder held open, which a walk that
    // follows no link reached.
    auto target = Sandbox::reachedFolder(folder);
    // A path such as "/x/out/" ends in an empty file name. Its parent path is "/x/out", which has
    // the name needed for opening the folder and for naming the staging folder beside it.
    if (!target.has_filename())
        target = target.parent_path();
    auto abovePath = target.parent_path();
    UniqueFileDescriptor above(::open(abovePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFileDescriptor destination(
        above ? ::openat(above.get(), target.filename().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    // Covers both opens: if the folder above could not be opened, the second descriptor was given
    // -1.
    if (!destination)
        return makeError(ZipError::Code::CannotWrite, format("Cannot open %s.", folder.string()));
    // Undoes the creation of the target when this call made it, and leaves a folder that stood
    // there before untouched.
    auto refuse = [&](ZipError error) {
        if (isNewFolder) {
            std::error_code ignored;
            FileChanges::removeTreeOfOpenFolder(above.get(), target.filename(), target, ignored);
        }
        return error;
    };
    auto stagingPath = uniqueSibling(target, ".unzip");
    auto staging = FileChanges::openDirectoriesBelow(above.get(), abovePath, stagingPath.filename(), failure);
    if (failure)
        return refuse(makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", stagingPath.string())));
    // Used on every way out from here on, after success as well as after an error.
    auto removeStaging = [&] {
        std::error_code ignored;
        FileChanges::removeTreeOfOpenFolder(above.get(), stagingPath.filename(), stagingPath, ignored);
    };

    uint64_t total = 0;
    // The files in the order of their last entry, those an entry of the same name replaced left
    // out, and the folders named by entries of their own.
    std::vector<std::optional<EntryInfo>> files;
    // Maps a relative path to its place in files. For the entries a, b, a the slots start as a=0
    // and b=1; the third entry empties place 0 and moves a to 2, leaving files as empty, b, a. The
    // cleaned path is the key, so "x/y" and "x//y" count as the same file.
    std::map<std::string, size_t> fileSlots;
    std::vector<fs::path> folders;
    auto error = forEachEntry(archive, limits, [&](const EntryInfo& entry) -> std::optional<ZipError> {
        std::error_code failure;
        auto staged = stagingPath / entry.relativePath;
        // Each folder is reached through the one above it, so that a deep name costs its depth.
        if (entry.isFolder) {
            // Opened only for the sake of creating it; the descriptor is dropped at once.
            FileChanges::openDirectoriesBelow(staging.get(), stagingPath, entry.relativePath, failure);
            folders.push_back(entry.relativePath);
        } else {
            auto parent = entry.relativePath.parent_path();
            auto in = FileChanges::openDirectoriesBelow(staging.get(), stagingPath, parent, failure);
            if (!failure) {
                auto name = entry.relativePath.filename().native();
                // A name that comes again replaces the earlier entry.
                auto [slot, isNew] = fileSlots.try_emplace(entry.relativePath.native(), files.size());
                if (!isNew) {
                    // writeCurrentEntry makes a new file, so the earlier one of that name leaves
                    // the staging folder first.
                    FileChanges::removeFileOfOpenFolder(in.get(), name, staged);
                    files[slot->second].reset();
                    // This is the index that push_back fills below. If the write fails in between,
                    // the whole extraction ends and the slot is not used again.
                    slot->second = files.size();
                }
                willChangeInFolder(stagingPath / parent);
                if (auto error = writeCurrentEntry(archive, entry, in.get(), name, staged, limits, total))
                    return error;
                files.push_back(entry);
            }
        }
        if (failure)
            return makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", staged.string()), entry.name);
        return std::nullopt;
    });
    if (error) {
        removeStaging();
        return refuse(*error);
    }

    // Emptied places belong to entries that a later one replaced, whose staged files are already
    // gone.
    for (auto& file : files) {
        if (!file)
            continue;
        auto& entry = *file;
        auto parent = entry.relativePath.parent_path();
        auto name = entry.relativePath.filename().native();
        auto placed = folder / entry.relativePath;
        std::error_code failure;
        auto from = FileChanges::openDirectoriesBelow(staging.get(), stagingPath, parent, failure);
        UniqueFileDescriptor to;
        // Tried only when the first folder opened, so that the first failure is the one kept. The
        // steps below follow the same rule.
        if (!failure)
            to = FileChanges::openDirectoriesBelow(destination.get(), folder, parent, failure);
        if (!failure) {
            willChangeInFolder(folder / parent);
            struct stat standing;
            // A file cannot be renamed over a folder, so a folder standing under that name is
            // removed first, while an existing file is replaced by the rename itself. Without
            // following links, a link to a folder does not count as a folder: the rename replaces
            // the link and leaves what it points to alone.
            if (::fstatat(to.get(), name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(standing.st_mode))
                FileChanges::removeTreeOfOpenFolder(to.get(), name, placed, failure);
        }
        if (!failure)
            FileChanges::renameBetweenOpenFolders(
                from.get(), name, stagingPath / entry.relativePath, to.get(), name, placed, failure);
        if (failure) {
            removeStaging();
            return makeError(ZipError::Code::CannotWrite, format("Cannot move %s into place.", entry.name), entry.name);
        }
    }
    // The staging folder now holds only folders: those of the files, which are in place already, and
    // those named by entries, with the folders above them.
    for (auto& relativePath : folders) {
        // This brings over folders that hold no files. A failure here does not fail the
        // extraction, as the files are in place by now.
        std::error_code ignored;
        FileChanges::openDirectoriesBelow(destination.get(), folder, relativePath, ignored);
    }
    removeStaging();
    return std::nullopt;
}

// Looks the entry up by its exact name, unpacks it to a temporary file beside the destination and
// renames that over it. The destination changes only once the entry has come out whole and passed
// its checksum, so a failure leaves an earlier file there as it was.
std::optional<ZipError> ZipArchive::extractEntryToFile(
    const fs::path& archivePath, std::string_view entryName, const fs::path& destination, const Limits& limits)
{
    if (Sandbox::writeRefusal(destination))
        return makeError(ZipError::Code::CannotWrite,
            format("Cannot write %s: the home refuses writes.", destination.string()), std::string(entryName));
    auto archive = openArchive(archivePath);
    // Such an archive can be read but holds nothing, so the answer is a missing entry and not an
    // unreadable archive.
    if (!archive && isEmptyArchive(archivePath))
        return makeError(ZipError::Code::MissingEntry, format("The archive holds no entry %s.", std::string(entryName)),
            std::string(entryName));
    if (!archive)
        return makeError(ZipError::Code::CannotOpen, format("%s is no readable zip archive.", archivePath.string()));
    std::string name(entryName);
    // Found by the name it reads as, which a Unicode-path field may give.
    bool isFound = false;
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK)
        return makeError(ZipError::Code::CannotOpen, "The archive's directory cannot be read.");
    int status = unzGoToFirstFile(archive.get());
    // The search gives up after maximumEntryCount entries, and an entry beyond that is reported as
    // missing.
    for (uint64_t index = 0; index < global.number_entry && index < limits.maximumEntryCount && status == UNZ_OK;
         ++index) {
        unz_file_info64 info {};
        std::string currentName;
        if (!readCurrentEntryName(archive.get(), info, currentName))
            break;
        // Compares the name as stored, before any cleaning, so "a\b" is not found by asking for
        // "a/b". The first match wins, whereas extractAllToFolder keeps the last.
        if (currentName == name) {
            isFound = true;
            break;
        }
        status = unzGoToNextFile(archive.get());
    }
    if (!isFound)
        return makeError(ZipError::Code::MissingEntry, format("The archive holds no entry %s.", name), name);
    EntryInfo entry;
    // The break left the cursor on the entry found, so this reads that entry's header again, now
    // with all the checks.
    if (auto error = inspectCurrentEntry(archive, limits, entry))
        return error;
    if (entry.isFolder)
        return makeError(ZipError::Code::MissingEntry, format("The entry %s is a folder.", name), name);

    std::error_code failure;
    // A bare file name such as "out.txt" has no parent path, and there is nothing to create for
    // it.
    if (destination.has_parent_path())
        FileChanges::createDirectories(destination.parent_path(), failure);
    // Made absolute first, so that even a bare file name has a parent folder for the temporary
    // file to stand in.
    auto temporary = uniqueSibling(fs::absolute(destination), ".part");
    uint64_t total = 0;
    // The total starts at 0 for this one entry, so both size limits apply to it alone. A partly
    // written file is removed on failure.
    if (auto error = writeCurrentEntry(archive, entry, AT_FDCWD, temporary.string(), temporary, limits, total)) {
        removeQuietly(temporary);
        return error;
    }
    FileChanges::rename(temporary, destination, failure);
    if (failure) {
        removeQuietly(temporary);
        return makeError(ZipError::Code::CannotWrite, format("Cannot move %s into place.", name), name);
    }
    return std::nullopt;
}

} // namespace platform
