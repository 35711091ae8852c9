#include "app/startup/NRVStartupBundle.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/base/TextReplacing.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileChanges.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/intl/UnicodeText.h"
#include "platform/net/URL.h"
#include "platform/values/PropertyList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <concepts>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <span>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCoreBundleName = "KZCore.bundle";

} // namespace

namespace NRVStartupBundle {

platform::Value infoDictionaryWithOverrides(const platform::Value& info, const platform::Value& overrides)
{
    platform::Value changed = info;
    auto* entries = changed.mutableDictionary();
    if (!entries || !overrides.dictionary())
        return changed;
    for (auto& [key, value] : *overrides.dictionary())
        entries->set(key, value);
    return changed;
}

Sources Sources::inSourceTree(const std::filesystem::path& sourceRoot)
{
#ifdef NRV_GENERATED_ARTWORK_DIR
    std::filesystem::path artwork = NRV_GENERATED_ARTWORK_DIR;
#else
    std::filesystem::path artwork;
#endif
    return { sourceRoot / "app" / "resources", sourceRoot / "kzcore" / "resources" / kCoreBundleName, artwork };
}

bool removeClockStampOfEndedRun(int folder, const std::string& name, const std::filesystem::path& folderPath)
{
    std::string_view prefix = kClockStampPrefix;
    if (!name.starts_with(prefix))
        return false;
    auto digits = std::string_view(name).substr(prefix.size());
    pid_t process = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || process <= 0
        || !std::isdigit(static_cast<unsigned char>(digits.front())))
        return false;
    // The number tells nothing of whether its run goes on (in another pid namespace it names
    // another process, or none); the stamp's lock does.
    return platform::removeUnlessOwnerRuns(folder, name, folderPath / name);
}

size_t sweepCopiesOfEndedRuns(const std::function<bool()>& isStopped)
{
    auto temporary = platform::systemTemporaryFolder();
    auto removed = platform::sweepEndedProcessFolders(temporary, kRunsOwnCopyPrefix, isStopped);
    if (removed)
        platform::logFormat("Removed %lu copies of the resources that runs which ended left in %@",
            static_cast<unsigned long>(removed), temporary.string());
    return removed;
}

bool isSecretInfoKey(const std::string& key)
{
    auto lowered = platform::lowercaseString(key);
    for (const char* word : { "key", "secret", "token", "password" }) {
        if (lowered.find(word) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace NRVStartupBundle

namespace {

using NRVStartupBundle::kRunFileNames;
using NRVStartupBundle::kSourcesStampName;
using NRVStartupBundle::Sources;

constexpr const char* kInfoPlistName = "Info.plist";

bool isRewrittenEachRun(std::string_view relative)
{
    return relative == kInfoPlistName || std::ranges::find(kRunFileNames, relative) != std::end(kRunFileNames);
}

// The origin (scheme, host and port) of a configured server address; nothing for anything that is
// not a web address, so no text of a configuration lands in a document but an origin.
std::optional<std::string> originOf(const platform::Value* address)
{
    auto url = address && address->string() ? platform::URL::create(*address->string()) : std::nullopt;
    if (!url || !url->isHTTP() || !url->host())
        return std::nullopt;
    std::string origin = *url->scheme() + "://" + *url->host();
    if (url->port())
        origin += ":" + std::to_string(*url->port());
    return origin;
}

// With a configuration of real servers, the lists of pictures name the configured image server.
std::optional<std::string> configuredOriginFor(std::string_view runFile, const platform::Value& info)
{
    if (runFile != "StormDeskImages.plist" && runFile != "ImageCacheConfig.plist")
        return std::nullopt;
    auto* servers = info.dictionary() ? info.dictionary()->find("ImageServerDatasource") : nullptr;
    auto* server = servers && servers->dictionary() ? servers->dictionary()->find("MapImageServer") : nullptr;
    return originOf(server);
}

struct SourceFile {
    std::string relative;
    std::uintmax_t size;
};

// Every regular file under the open folder `directory`, by its name below the listed root, with its
// status. Names are looked up from their own folder, not from the root of the file system.
void walkFolder(int directory, const std::string& prefix, std::vector<std::pair<std::string, struct stat>>& found,
    int depth, std::error_code& error)
{
    constexpr int kDeepestFolder = 16;
    int descriptor = ::dup(directory);
    DIR* entries = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    if (!entries) {
        if (descriptor >= 0)
            ::close(descriptor);
        error = std::error_code(errno, std::generic_category());
        return;
    }
    while (auto* entry = ::readdir(entries)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (::fstatat(::dirfd(entries), entry->d_name, &status, 0) != 0)
            continue;
        if (S_ISREG(status.st_mode)) {
            found.emplace_back(prefix + entry->d_name, status);
        } else if (S_ISDIR(status.st_mode) && depth < kDeepestFolder) {
            int folder = ::openat(::dirfd(entries), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) {
                error = std::error_code(errno, std::generic_category());
                break;
            }
            walkFolder(folder, prefix + entry->d_name + '/', found, depth + 1, error);
            ::close(folder);
        }
        if (error)
            break;
    }
    ::closedir(entries);
}

// Appends a number in decimal without the allocations of std::to_string: the listings of a start
// append thousands of them.
void appendNumber(std::string& text, std::integral auto number)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Appends "size, modification time, change time, file number" of a file, tab-separated, the times
// as seconds and nanoseconds.
void appendStatus(std::string& text, const struct stat& status)
{
    appendNumber(text, status.st_size);
    for (auto* at : { &status.st_mtim, &status.st_ctim }) {
        text += '\t';
        appendNumber(text, at->tv_sec);
        text += '.';
        appendNumber(text, at->tv_nsec);
    }
    text += '\t';
    appendNumber(text, status.st_ino);
}

// Every file of `folder` that `isListed` takes (all when it is empty) as "path, size, times, file
// number" lines under `prefix` (sorted, so two listings of the same tree are the same text), and
// the files with their sizes. The change time and the file number catch an edit that put the
// modification time back.
void listFolder(const std::filesystem::path& folder, const std::string& prefix, std::string& listing,
    std::vector<SourceFile>& files, std::error_code& error,
    const std::function<bool(const std::string&)>& isListed = {})
{
    int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        error = std::error_code(errno, std::generic_category());
        return;
    }
    std::vector<std::pair<std::string, struct stat>> found;
    walkFolder(root, prefix, found, 0, error);
    ::close(root);
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [relative, status] : found) {
        if (isListed && !isListed(relative))
            continue;
        files.push_back({ relative, static_cast<std::uintmax_t>(status.st_size) });
        listing += relative;
        listing += '\t';
        appendStatus(listing, status);
        listing += '\n';
    }
}

struct SourceListing {
    std::string stamp;
    std::vector<SourceFile> files;
    // How many of `files`, from the first, come from the application's resources (sorted by name).
    size_t resourceCount { 0 };
    // The names of `files` that come from the drawn artwork.
    std::vector<std::string> artwork;
};

// The drawn pictures that the resources lack (the resources' own file of a name wins), added to the
// stamp so that a new drawing makes a new copy. Hidden files (the generator's own mark) stay out.
std::vector<SourceFile> listArtwork(const Sources& sources, SourceListing& listing, std::error_code& error)
{
    std::vector<SourceFile> added;
    std::error_code ignored;
    if (sources.generatedArtwork.empty() || !std::filesystem::is_directory(sources.generatedArtwork, ignored))
        return added;
    auto resources = std::span(listing.files).first(listing.resourceCount);
    listing.stamp += "artwork " + sources.generatedArtwork.string() + "\n";
    listFolder(sources.generatedArtwork, "", listing.stamp, added, error, [&](const std::string& relative) {
        return !relative.starts_with('.') && relative.find('/') == std::string::npos
            && !std::ranges::binary_search(resources, relative, {}, &SourceFile::relative);
    });
    return added;
}

std::optional<SourceListing> listSources(const Sources& sources, std::string& failure)
{
    SourceListing listing;
    listing.stamp = "sources " + sources.applicationResources.string() + "\n";
    std::error_code error;
    listFolder(sources.applicationResources, "", listing.stamp, listing.files, error);
    listing.resourceCount = listing.files.size();
    if (!error && !std::filesystem::exists(sources.applicationResources / kCoreBundleName)) {
        listing.stamp += "core bundle " + sources.coreBundle.string() + "\n";
        listFolder(sources.coreBundle, std::string(kCoreBundleName) + '/', listing.stamp, listing.files, error);
    }
    if (error) {
        failure = "could not list the application's resources: " + error.message();
        return std::nullopt;
    }
    auto artwork = listArtwork(sources, listing, error);
    if (error) {
        failure = "could not list the drawn artwork: " + error.message();
        return std::nullopt;
    }
    for (auto& file : artwork)
        listing.artwork.push_back(file.relative);
    listing.files.insert(listing.files.end(), artwork.begin(), artwork.end());
    return listing;
}

std::optional<std::string> readText(const std::filesystem::path& path)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Writes a file that this run makes again through the writer of kept files, so another reader
// sees the old file or the new one and a failure (a full disk) leaves nothing behind. It needs no
// flush to disk: the next run writes it again.
std::optional<std::string> replaceFile(const std::filesystem::path& path, const platform::Value::Data& bytes)
{
    platform::FileError fileError;
    if (!platform::FileManager::defaultManager()->writeDataToPathWithOptions(
            bytes, path, { .isDurable = false }, &fileError))
        return fileError.description;
    return std::nullopt;
}

// The copy's own list of what its files hold: a first line with the file system's time from before
// any file was listed, then "name, size, modification time, change time, file number, CRC-32"
// lines. The sizes and times of the sources say when the copy is out of date; only the bytes say
// that a file of the copy was damaged in place (overwritten at its own size, say), which makes the
// copy again. Reading every file for its checksum was most of what checking a kept copy cost, so a
// file whose status is still the one listed is taken as listed without being read, when that status
// proves it. A write stamps the change time (a program can put back only the modification time),
// but with the file system's own clock, which moves in steps: a second where times are kept in
// seconds, a few milliseconds where the kernel stamps from its tick. A file written again within
// the step of its listed change time keeps its status. So a status is trusted only when its change
// time is earlier than the file system's time taken before it was listed: a later write is stamped
// at that time or after, never with the listed one. Any other file, or a copy that was itself copied
// (a home restored from a backup), is read and checked by its bytes, and once such files are older
// than the reading taken before they were read, the manifest is written again with their statuses,
// so later checks need not read them.
constexpr const char* kContentsManifestName = ".NorvaneBundleContents";
constexpr std::string_view kListedAfter = "listed after\t";

std::string statusText(const struct stat& status)
{
    std::string text;
    appendStatus(text, status);
    return text;
}

bool isEarlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The file system's time as it stamps a file made in the copy's open folder `root`, at `path`, now.
std::optional<struct timespec> fileSystemNow(int root, const std::filesystem::path& path)
{
    return platform::FileChanges::fileSystemTime(
        root, path, NRVStartupBundle::kClockStampPrefix + std::to_string(::getpid()));
}

std::string listedAfterLine(const struct timespec& time)
{
    std::string line(kListedAfter);
    appendNumber(line, time.tv_sec);
    line += '.';
    appendNumber(line, time.tv_nsec);
    line += '\n';
    return line;
}

// The time of a manifest's first line, which it takes off `lines`; nothing for a manifest without one.
std::optional<struct timespec> takeListedAfter(std::string_view& lines)
{
    auto end = lines.find('\n');
    if (!lines.starts_with(kListedAfter) || end == std::string_view::npos)
        return std::nullopt;
    auto text = lines.substr(kListedAfter.size(), end - kListedAfter.size());
    lines.remove_prefix(end + 1);
    struct timespec time { };
    auto seconds = std::from_chars(text.data(), text.data() + text.size(), time.tv_sec);
    if (seconds.ec != std::errc() || seconds.ptr == text.data() + text.size() || *seconds.ptr != '.')
        return std::nullopt;
    auto nanoseconds = std::from_chars(seconds.ptr + 1, text.data() + text.size(), time.tv_nsec);
    if (nanoseconds.ec != std::errc() || nanoseconds.ptr != text.data() + text.size())
        return std::nullopt;
    return time;
}

void appendManifestLine(
    std::string& manifest, const std::string& relative, const struct stat& status, uint32_t checksum)
{
    manifest += relative;
    manifest += '\t';
    appendStatus(manifest, status);
    manifest += '\t';
    appendNumber(manifest, checksum);
    manifest += '\n';
}

// The CRC-32 of the regular file `relative` under the open folder `root`, read in blocks, with its
// status from before it was read; nothing when it cannot be read whole.
std::optional<uint32_t> checksumOfFile(int root, const std::string& relative, struct stat& status)
{
    int file = ::openat(root, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0)
        return std::nullopt;
    std::optional<uint32_t> checksum;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        std::array<uint8_t, 1 << 16> block;
        uint32_t crc = 0;
        std::uintmax_t total = 0;
        for (;;) {
            auto count = ::read(file, block.data(), block.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                // A file that grew or shrank while it was read is not the file whose status was taken.
                if (count == 0 && total == static_cast<std::uintmax_t>(status.st_size))
                    checksum = crc;
                break;
            }
            crc = platform::crc32Checksum(std::span(block).first(static_cast<size_t>(count)), crc);
            total += static_cast<std::uintmax_t>(count);
        }
    }
    ::close(file);
    return checksum;
}

// The manifest of the files of `listing` in the copy at `path` whose folder `root` is open, in the
// listing's order; nothing when one of them cannot be read.
std::optional<std::string> contentsManifest(int root, const std::filesystem::path& path, const SourceListing& listing)
{
    auto listedAfter = fileSystemNow(root, path);
    std::string manifest = listedAfter ? listedAfterLine(*listedAfter) : std::string();
    for (auto& file : listing.files) {
        if (isRewrittenEachRun(file.relative))
            continue;
        struct stat status;
        auto checksum = checksumOfFile(root, file.relative, status);
        if (!checksum)
            return std::nullopt;
        appendManifestLine(manifest, file.relative, status, *checksum);
    }
    return manifest;
}

// A check of a kept copy against its manifest, which gathers the manifest as it would be written now.
struct ManifestCheck {
    ManifestCheck(
        int root, const std::filesystem::path& path, std::optional<struct timespec> listedAfter, bool mayRenew)
        : root(root)
        , path(path)
        , listedAfter(listedAfter)
        , mayRenew(mayRenew)
    {
    }

    int root;
    std::filesystem::path path;
    // The time of the kept manifest's first line.
    std::optional<struct timespec> listedAfter;
    // Whether the manifest may be written again: only then is the file system's time taken, since
    // taking it makes a file in the copy.
    bool mayRenew;
    // The file system's time before the first file that had to be read was read.
    std::optional<struct timespec> readAfter;
    bool hasRead { false };
    std::string renewed;
    // Whether a file that was read may now be trusted by its status.
    bool isWorthRenewing { false };

    // Whether the copy's file `relative`, whose status is `status`, holds what its manifest line says.
    bool holdsListedContents(const std::string& relative, const struct stat& status, std::string_view line)
    {
        auto checksumAt = line.rfind('\t');
        if (!line.starts_with(relative + '\t') || checksumAt == std::string_view::npos || checksumAt <= relative.size())
            return false;
        std::string_view listedStatus = line.substr(relative.size() + 1, checksumAt - relative.size() - 1);
        std::string_view checksum = line.substr(checksumAt + 1);
        if (listedStatus == statusText(status) && listedAfter && isEarlier(status.st_ctim, *listedAfter)) {
            renewed += line;
            renewed += '\n';
            return true;
        }
        if (mayRenew && !std::exchange(hasRead, true))
            readAfter = fileSystemNow(root, path);
        struct stat readStatus;
        auto computed = checksumOfFile(root, relative, readStatus);
        if (!computed || !listedStatus.starts_with(std::to_string(readStatus.st_size) + '\t')
            || checksum != std::to_string(*computed))
            return false;
        appendManifestLine(renewed, relative, readStatus, *computed);
        isWorthRenewing = isWorthRenewing || (readAfter && isEarlier(readStatus.st_ctim, *readAfter));
        return true;
    }
};

// Whether `destination` is a whole copy of what `listing` names: its stamp is the listing's and
// every file is there (a file cut short by a crash or removed by a cleaner is not) with the bytes it
// was copied with. Only `mayRenew` writes its manifest again (in a home that takes writes).
bool isUpToDate(const std::filesystem::path& destination, const SourceListing& listing, bool mayRenew)
{
    if (readText(destination / kSourcesStampName) != listing.stamp)
        return false;
    auto manifest = readText(destination / kContentsManifestName);
    if (!manifest)
        return false;
    int root = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return false;
    std::string_view lines = *manifest;
    ManifestCheck check(root, destination, takeListedAfter(lines), mayRenew);
    bool isWhole = true;
    for (auto& file : listing.files) {
        if (!isWhole)
            break;
        struct stat status;
        if (::fstatat(root, file.relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
            isWhole = false;
        } else if (!isRewrittenEachRun(file.relative)) {
            auto end = lines.find('\n');
            isWhole = end != std::string_view::npos && static_cast<std::uintmax_t>(status.st_size) == file.size
                && check.holdsListedContents(file.relative, status, lines.substr(0, end));
            lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        }
    }
    ::close(root);
    isWhole = isWhole && lines.empty();
    if (isWhole && mayRenew && check.isWorthRenewing) {
        auto renewed = listedAfterLine(*check.readAfter) + check.renewed;
        // A copy that cannot be written is still whole: its next check reads the same files again.
        replaceFile(destination / kContentsManifestName, platform::Value::Data(renewed.begin(), renewed.end()));
    }
    return isWhole;
}

// Copies the sources into a new folder beside `destination`, writes the stamp last, and only then
// puts the folder in the place of `destination`: a copy without the stamp (or with an older one) is
// never used.
std::optional<std::string> copySources(
    const std::filesystem::path& destination, const Sources& sources, const SourceListing& listing)
{
    if (auto refused = platform::Sandbox::writeRefusal(destination))
        return "could not make " + destination.string() + ": " + std::strerror(*refused);
    std::error_code error;
    auto parent = destination.parent_path();
    platform::FileChanges::createDirectories(parent, error);
    if (error)
        return "could not make " + parent.string() + ": " + error.message();
    // Copies that a killed run left half made.
    std::string stagingPrefix = ".";
    stagingPrefix += destination.filename().string();
    stagingPrefix += '.';
    for (auto& entry : std::filesystem::directory_iterator(parent, error)) {
        if (entry.path().filename().string().starts_with(stagingPrefix))
            platform::FileChanges::removeAll(entry.path(), error);
    }
    int folderError = 0;
    auto made = platform::FileChanges::makeUniqueFolder((parent / (stagingPrefix + "XXXXXX")).string(), folderError);
    if (!made)
        return "could not make a folder beside " + destination.string() + ": " + std::strerror(folderError);
    std::filesystem::path staging = *made;
    auto abandon = [&](const std::string& why) {
        std::error_code ignored;
        platform::FileChanges::removeAll(staging, ignored);
        return "could not copy the application's resources to " + destination.string() + ": " + why;
    };
    auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    platform::FileChanges::copy(sources.applicationResources, staging, options, error);
    if (!error && !std::filesystem::exists(sources.applicationResources / kCoreBundleName))
        platform::FileChanges::copy(sources.coreBundle, staging / kCoreBundleName, options, error);
    for (auto& file : listing.artwork) {
        if (error)
            break;
        platform::FileChanges::copyFile(
            sources.generatedArtwork / file, staging / file, std::filesystem::copy_options::skip_existing, error);
    }
    if (error)
        return abandon(error.message());
    int stagingRoot = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto manifest = stagingRoot >= 0 ? contentsManifest(stagingRoot, staging, listing) : std::nullopt;
    if (stagingRoot >= 0)
        ::close(stagingRoot);
    if (!manifest)
        return abandon("a copied file cannot be read back");
    if (auto failure
        = replaceFile(staging / kContentsManifestName, platform::Value::Data(manifest->begin(), manifest->end())))
        return abandon(*failure);
    if (auto failure
        = replaceFile(staging / kSourcesStampName, platform::Value::Data(listing.stamp.begin(), listing.stamp.end())))
        return abandon(*failure);
    // A folder cannot be renamed over one that holds files: the old copy steps aside first.
    auto retired = staging;
    retired += ".old";
    if (std::filesystem::exists(destination, error)) {
        platform::FileChanges::rename(destination, retired, error);
        if (error)
            return abandon(error.message());
    }
    platform::FileChanges::rename(staging, destination, error);
    if (error)
        return abandon(error.message());
    platform::FileChanges::removeAll(retired, error);
    return std::nullopt;
}

} // namespace

namespace NRVStartupBundle {

static std::string noInfoPlist(const Sources& sources)
{
    return "the application's resources at " + sources.applicationResources.string() + " have no Info.plist";
}

// The sources' listing, or nothing with `failure`: resources without an Info.plist are none.
static std::optional<SourceListing> listUsableSources(const Sources& sources, std::string& failure)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(sources.applicationResources / kInfoPlistName, error)) {
        failure = noInfoPlist(sources);
        return std::nullopt;
    }
    return listSources(sources, failure);
}

std::optional<std::string> prepareCopy(const std::filesystem::path& destination, const Sources& sources)
{
    std::string failure;
    auto listing = listUsableSources(sources, failure);
    if (!listing)
        return failure;
    if (isUpToDate(destination, *listing, true))
        return std::nullopt;
    return copySources(destination, sources, *listing);
}

std::filesystem::path makeCopyOfTheRunsOwn(
    const std::filesystem::path& homeCopy, const Sources& sources, const std::string& why, std::string& failure)
{
    auto temporary = platform::systemTemporaryFolder();
    auto folder = platform::makeProcessFolder(temporary, kRunsOwnCopyPrefix);
    if (folder.empty()) {
        failure = platform::format(
            "%@, and no folder of the run's own can be made in %@ (%@)", why, temporary.string(), std::strerror(errno));
        return {};
    }
    auto copy = folder / homeCopy.filename();
    if (auto copyFailure = prepareCopy(copy, sources)) {
        failure = why + ", and " + *copyFailure;
        return {};
    }
    platform::logFormat("%@: this run uses a copy of its own at %@, removed when it ends", why, copy.string());
    return copy;
}

std::filesystem::path prepareCopyForRefusingHome(
    const std::filesystem::path& homeCopy, const Sources& sources, std::string& failure)
{
    auto listing = listUsableSources(sources, failure);
    if (!listing)
        return {};
    if (isUpToDate(homeCopy, *listing, false))
        return homeCopy;
    return makeCopyOfTheRunsOwn(homeCopy, sources,
        "the home's copy of the resources at " + homeCopy.string() + " is out of date and the home refuses writes",
        failure);
}

std::filesystem::path prepareCopyForTheRun(
    const std::filesystem::path& homeCopy, const Sources& sources, std::string& failure)
{
    if (!platform::Sandbox::writeRefusal(homeCopy)) {
        auto copyFailure = prepareCopy(homeCopy, sources);
        if (!copyFailure)
            return homeCopy;
        if (!platform::Sandbox::writeRefusal(homeCopy)) {
            failure = *copyFailure;
            return {};
        }
        platform::logFormat("%@; the home refuses writes since", *copyFailure);
    }
    return prepareCopyForRefusingHome(homeCopy, sources, failure);
}

// What `writeRunFiles` puts in a copy: its files by name with their bytes, the secret keys that the
// bundles answer from memory, and the texts that name the sample https server, which they answer
// once it has started.
struct RunFiles {
    std::vector<std::pair<std::string, platform::Value::Data>> files;
    platform::Value::Dictionary secrets;
    std::vector<std::string> deferredKeys;
    platform::Value::Dictionary deferredValues;
};

// Takes the texts that begin with `secureOrigin` out of `info` into `run`.
static void takeSecureServerAddresses(platform::Value& info, const std::string& secureOrigin, RunFiles& run)
{
    for (auto& [key, value] : *info.dictionary()) {
        auto* name = key.string();
        auto* text = value.string();
        if (name && text && text->starts_with(secureOrigin)) {
            run.deferredKeys.push_back(*name);
            run.deferredValues.set(key, value);
        }
    }
    for (auto& key : run.deferredKeys)
        info.mutableDictionary()->remove(platform::Value(key));
}

static std::optional<std::string> composeRunFiles(const Sources& sources, const platform::Value& overrides,
    const std::string& sampleOrigin, const std::optional<std::string>& secureOrigin, RunFiles& run)
{
    auto& source = sources.applicationResources;
    auto resources = platform::Bundle::bundleWithPath(source);
    platform::Value info = resources ? platform::Value(resources->infoDictionary()) : platform::Value();
    if (!info.dictionary() || info.dictionary()->isEmpty())
        return noInfoPlist(sources);
    platform::Value::Dictionary written;
    if (auto* entries = overrides.dictionary()) {
        for (auto& [key, value] : *entries) {
            auto* name = key.string();
            (name && isSecretInfoKey(*name) ? run.secrets : written).set(key, value);
        }
    }
    info = infoDictionaryWithOverrides(info, platform::Value(std::move(written)));
    if (secureOrigin)
        takeSecureServerAddresses(info, *secureOrigin, run);
    std::string description;
    auto bytes = platform::PropertyList::write(info, platform::PropertyList::Format::XML, &description);
    if (!bytes)
        return "could not write the Info.plist: " + description;
    run.files.emplace_back(kInfoPlistName, std::move(*bytes));
    // A run with another configuration may have changed the copy's lists: each is made from its source.
    for (const char* name : kRunFileNames) {
        auto listBytes = platform::FileManager::defaultManager()->contentsAtPath(source / name);
        if (!listBytes)
            continue;
        std::string text(listBytes->begin(), listBytes->end());
        if (auto configured = configuredOriginFor(name, info))
            text = platform::stringByReplacingOccurrences(text, sampleOrigin, *configured);
        run.files.emplace_back(name, platform::Value::Data(text.begin(), text.end()));
    }
    return std::nullopt;
}

std::optional<std::string> writeRunFiles(const std::filesystem::path& destination, const Sources& sources,
    const platform::Value& overrides, const std::string& sampleOrigin, std::optional<DeferredServer> secureServer)
{
    RunFiles run;
    auto secureOrigin = secureServer ? std::optional(secureServer->origin) : std::nullopt;
    if (auto failure = composeRunFiles(sources, overrides, sampleOrigin, secureOrigin, run))
        return failure;
    platform::Bundle::setInfoDictionaryOverridesForPath(destination, std::move(run.secrets));
    // Without a server, an earlier run's deferred values are dropped.
    if (run.deferredKeys.empty()) {
        platform::Bundle::setDeferredInfoValuesForPath(destination, {}, {});
    } else {
        platform::Bundle::setDeferredInfoValuesForPath(destination, std::move(run.deferredKeys),
            [values = std::move(run.deferredValues), start = std::move(secureServer->start)] {
                return start() ? values : platform::Value::Dictionary();
            });
    }
    auto files = platform::FileManager::defaultManager();
    for (auto& [name, bytes] : run.files) {
        // Written only when its bytes change.
        if (files->contentsAtPath(destination / name) == bytes)
            continue;
        if (auto writeFailure = replaceFile(destination / name, bytes))
            return writeFailure;
    }
    return std::nullopt;
}

std::filesystem::path writeRunFilesForTheRun(const std::filesystem::path& copy, const std::filesystem::path& homeCopy,
    const Sources& sources, const platform::Value& overrides, const std::string& sampleOrigin,
    std::optional<DeferredServer> secureServer, std::string& failure)
{
    auto refusesWrites = [&] { return copy == homeCopy && platform::Sandbox::writeRefusal(homeCopy).has_value(); };
    auto secureOrigin = secureServer ? std::optional(secureServer->origin) : std::nullopt;
    std::string why;
    if (refusesWrites() && !holdsRunFiles(copy, sources, overrides, sampleOrigin, secureOrigin)) {
        why = "the home's copy of the resources at " + homeCopy.string()
            + " holds another configuration and the home refuses writes";
    } else if (auto writeFailure = writeRunFiles(copy, sources, overrides, sampleOrigin, secureServer)) {
        if (!refusesWrites()) {
            failure = *writeFailure;
            return {};
        }
        // The disk filled or turned read-only while they were written: the home's copy is left to
        // it, part written or not, as every file of a refusing home is.
        why = "the home refused a write of the run's files into its copy of the resources at " + homeCopy.string()
            + " (" + *writeFailure + ")";
    } else {
        return copy;
    }
    auto own = makeCopyOfTheRunsOwn(homeCopy, sources, why, failure);
    if (own.empty())
        return {};
    if (auto writeFailure = writeRunFiles(own, sources, overrides, sampleOrigin, std::move(secureServer))) {
        failure = *writeFailure;
        return {};
    }
    return own;
}

bool holdsRunFiles(const std::filesystem::path& destination, const Sources& sources, const platform::Value& overrides,
    const std::string& sampleOrigin, const std::optional<std::string>& secureOrigin)
{
    RunFiles run;
    if (composeRunFiles(sources, overrides, sampleOrigin, secureOrigin, run))
        return false;
    auto files = platform::FileManager::defaultManager();
    return std::ranges::all_of(
        run.files, [&](auto& file) { return files->contentsAtPath(destination / file.first) == file.second; });
}

std::optional<std::string> makeBundle(const std::filesystem::path& destination, const Sources& sources,
    const platform::Value& overrides, const std::string& sampleOrigin, std::optional<DeferredServer> secureServer)
{
    if (auto failure = prepareCopy(destination, sources))
        return failure;
    return writeRunFiles(destination, sources, overrides, sampleOrigin, std::move(secureServer));
}

} // namespace NRVStartupBundle
