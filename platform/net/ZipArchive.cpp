#include "platform/net/ZipArchive.h"

#include "platform/base/Format.h"

#include <atomic>
#include <fstream>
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

    ZipError makeError(ZipError::Code code, std::string description, std::string entryName = {})
    {
        return ZipError { code, std::move(description), std::move(entryName) };
    }

    // A name beside `target` that nobody else uses, for writing before the final rename.
    fs::path uniqueSibling(const fs::path& target, std::string_view suffix)
    {
        static std::atomic<uint64_t> counter { 0 };
        std::random_device random;
        auto name = format(".%s.%u-%lu-%u%s", target.filename().string(), static_cast<unsigned>(getpid()),
            static_cast<unsigned long>(++counter), random(), suffix);
        return target.parent_path() / name;
    }

    struct EntryInfo {
        std::string name;
        fs::path relativePath;
        bool isFolder { false };
        uint64_t declaredSize { 0 };
    };

    // Reads and checks the current entry's header; nothing is written yet.
    std::optional<ZipError> inspectCurrentEntry(unzFile archive, const ZipArchive::Limits& limits, EntryInfo& entry)
    {
        unz_file_info64 info {};
        char rawName[4096];
        if (unzGetCurrentFileInfo64(archive, &info, rawName, sizeof(rawName), nullptr, 0, nullptr, 0) != UNZ_OK)
            return makeError(ZipError::Code::Damaged, "An entry header cannot be read.");
        if (info.size_filename >= sizeof(rawName))
            return makeError(ZipError::Code::UnsafeName, "An entry name is too long.");
        entry.name.assign(rawName, info.size_filename);
        if (entry.name.find('\0') != std::string::npos)
            return makeError(ZipError::Code::UnsafeName, "An entry name holds a zero byte.", entry.name);

        auto relative = ZipArchive::safeRelativePath(entry.name);
        if (!relative)
            return makeError(
                ZipError::Code::UnsafeName, format("The entry name %s is not safe.", entry.name), entry.name);
        entry.relativePath = *relative;
        entry.isFolder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');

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
        if (!entry.isFolder && entry.declaredSize > limits.maximumEntrySize)
            return makeError(ZipError::Code::TooLarge, format("The entry %s is too large.", entry.name), entry.name);
        return std::nullopt;
    }

    // Inflates the current entry into `destination`, counting the bytes that really come out.
    std::optional<ZipError> writeCurrentEntry(unzFile archive, const EntryInfo& entry, const fs::path& destination,
        const ZipArchive::Limits& limits, uint64_t& total)
    {
        if (unzOpenCurrentFile(archive) != UNZ_OK)
            return makeError(ZipError::Code::Damaged, format("The entry %s cannot be opened.", entry.name), entry.name);
        std::ofstream output(destination, std::ios::binary | std::ios::trunc);
        if (!output) {
            unzCloseCurrentFile(archive);
            return makeError(ZipError::Code::CannotWrite, format("Cannot write %s.", destination.string()), entry.name);
        }
        std::vector<char> buffer(readChunkSize);
        uint64_t written = 0;
        while (true) {
            int count = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (count < 0) {
                unzCloseCurrentFile(archive);
                return makeError(ZipError::Code::Damaged, format("The entry %s is damaged.", entry.name), entry.name);
            }
            if (count == 0)
                break;
            written += static_cast<uint64_t>(count);
            total += static_cast<uint64_t>(count);
            if (written > limits.maximumEntrySize || total > limits.maximumTotalSize) {
                unzCloseCurrentFile(archive);
                return makeError(
                    ZipError::Code::TooLarge, format("The entry %s is too large.", entry.name), entry.name);
            }
            output.write(buffer.data(), count);
            if (!output) {
                unzCloseCurrentFile(archive);
                return makeError(
                    ZipError::Code::CannotWrite, format("Cannot write %s.", destination.string()), entry.name);
            }
        }
        output.close();
        if (unzCloseCurrentFile(archive) != UNZ_OK)
            return makeError(
                ZipError::Code::Damaged, format("The entry %s fails its checksum.", entry.name), entry.name);
        if (!output)
            return makeError(ZipError::Code::CannotWrite, format("Cannot write %s.", destination.string()), entry.name);
        return std::nullopt;
    }

    ArchiveHandle openArchive(const fs::path& path) { return ArchiveHandle(unzOpen64(path.c_str())); }

    // Walks every entry: the header checks first, then `visit` for each entry that passed.
    template <typename Visit>
    std::optional<ZipError> forEachEntry(unzFile archive, const ZipArchive::Limits& limits, Visit&& visit)
    {
        unz_global_info64 global {};
        if (unzGetGlobalInfo64(archive, &global) != UNZ_OK)
            return makeError(ZipError::Code::CannotOpen, "The archive's directory cannot be read.");
        if (global.number_entry > limits.maximumEntryCount)
            return makeError(ZipError::Code::TooLarge, "The archive holds too many entries.");
        int status = unzGoToFirstFile(archive);
        for (uint64_t index = 0; index < global.number_entry; ++index) {
            if (status != UNZ_OK)
                return makeError(ZipError::Code::Damaged, "The archive's directory is damaged.");
            EntryInfo entry;
            if (auto error = inspectCurrentEntry(archive, limits, entry))
                return error;
            if (auto error = visit(entry))
                return error;
            status = unzGoToNextFile(archive);
        }
        return std::nullopt;
    }

    void removeQuietly(const fs::path& path)
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

} // namespace

std::string formatDescription(const ZipError& error) { return error.description; }

std::optional<fs::path> ZipArchive::safeRelativePath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    // A drive letter ("C:") makes a name absolute elsewhere; such names never come from our servers.
    if (name.size() >= 2 && name[1] == ':')
        return std::nullopt;
    fs::path relative;
    size_t start = 0;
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

std::optional<ZipError> ZipArchive::extractAllToFolder(
    const fs::path& archivePath, const fs::path& folder, const Limits& limits)
{
    auto archive = openArchive(archivePath);
    if (!archive)
        return makeError(ZipError::Code::CannotOpen, format("%s is no readable zip archive.", archivePath.string()));

    // Every header is checked before a single byte is written.
    if (auto error = forEachEntry(archive.get(), limits, [](const EntryInfo&) { return std::optional<ZipError>(); }))
        return error;

    std::error_code failure;
    bool isNewFolder = !fs::exists(folder, failure);
    fs::create_directories(folder, failure);
    if (failure)
        return makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", folder.string()));
    auto refuse = [&](ZipError error) {
        if (isNewFolder)
            removeQuietly(folder);
        return error;
    };
    auto staging = uniqueSibling(fs::absolute(folder), ".unzip");
    fs::create_directory(staging, failure);
    if (failure)
        return refuse(makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", staging.string())));

    uint64_t total = 0;
    std::vector<EntryInfo> files;
    auto error = forEachEntry(archive.get(), limits, [&](const EntryInfo& entry) -> std::optional<ZipError> {
        std::error_code failure;
        auto target = staging / entry.relativePath;
        if (entry.isFolder) {
            fs::create_directories(target, failure);
        } else {
            fs::create_directories(target.parent_path(), failure);
            if (!failure) {
                if (auto error = writeCurrentEntry(archive.get(), entry, target, limits, total))
                    return error;
                // A name that comes again replaces the earlier entry, as it did in the staging folder.
                std::erase_if(
                    files, [&](const EntryInfo& earlier) { return earlier.relativePath == entry.relativePath; });
                files.push_back(entry);
            }
        }
        if (failure)
            return makeError(ZipError::Code::CannotWrite, format("Cannot create %s.", target.string()), entry.name);
        return std::nullopt;
    });
    if (error) {
        removeQuietly(staging);
        return refuse(*error);
    }

    for (auto& entry : files) {
        auto target = folder / entry.relativePath;
        std::error_code failure;
        fs::create_directories(target.parent_path(), failure);
        if (!failure && fs::is_directory(target))
            fs::remove_all(target, failure);
        if (!failure)
            fs::rename(staging / entry.relativePath, target, failure);
        if (failure) {
            removeQuietly(staging);
            return makeError(ZipError::Code::CannotWrite, format("Cannot move %s into place.", entry.name), entry.name);
        }
    }
    for (auto& entry : fs::recursive_directory_iterator(staging, failure)) {
        if (entry.is_directory())
            fs::create_directories(folder / fs::relative(entry.path(), staging), failure);
    }
    removeQuietly(staging);
    return std::nullopt;
}

std::optional<ZipError> ZipArchive::extractEntryToFile(
    const fs::path& archivePath, std::string_view entryName, const fs::path& destination, const Limits& limits)
{
    auto archive = openArchive(archivePath);
    if (!archive)
        return makeError(ZipError::Code::CannotOpen, format("%s is no readable zip archive.", archivePath.string()));
    std::string name(entryName);
    if (unzLocateFile(archive.get(), name.c_str(), 1) != UNZ_OK)
        return makeError(ZipError::Code::MissingEntry, format("The archive holds no entry %s.", name), name);
    EntryInfo entry;
    if (auto error = inspectCurrentEntry(archive.get(), limits, entry))
        return error;
    if (entry.isFolder)
        return makeError(ZipError::Code::MissingEntry, format("The entry %s is a folder.", name), name);

    std::error_code failure;
    if (destination.has_parent_path())
        fs::create_directories(destination.parent_path(), failure);
    auto temporary = uniqueSibling(fs::absolute(destination), ".part");
    uint64_t total = 0;
    if (auto error = writeCurrentEntry(archive.get(), entry, temporary, limits, total)) {
        removeQuietly(temporary);
        return error;
    }
    fs::rename(temporary, destination, failure);
    if (failure) {
        removeQuietly(temporary);
        return makeError(ZipError::Code::CannotWrite, format("Cannot move %s into place.", name), name);
    }
    return std::nullopt;
}

} // namespace platform
