#include "app/startup/NRVStartupBundle.h"

#include "platform/base/Format.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/UnicodeText.h"
#include "platform/net/URL.h"
#include "platform/values/PropertyList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr const char* kCoreBundleName = "KZCore.bundle";

std::string replacingAll(std::string text, std::string_view placeholder, std::string_view replacement)
{
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + replacement.size()))
        text.replace(at, placeholder.size(), replacement);
    return text;
}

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

// Every file of `folder` as "path, size, times, file number" lines under `prefix` (sorted, so two
// listings of the same tree are the same text), and the files with their sizes.
void listFolder(const std::filesystem::path& folder, const std::string& prefix, std::string& listing,
    std::vector<SourceFile>& files, std::error_code& error)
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
        files.push_back({ relative, static_cast<std::uintmax_t>(status.st_size) });
        // The change time and the file number catch an edit that put the modification time back.
        listing += relative + '\t' + std::to_string(status.st_size) + '\t' + std::to_string(status.st_mtim.tv_sec) + '.'
            + std::to_string(status.st_mtim.tv_nsec) + '\t' + std::to_string(status.st_ctim.tv_sec) + '.'
            + std::to_string(status.st_ctim.tv_nsec) + '\t' + std::to_string(status.st_ino) + '\n';
    }
}

struct SourceListing {
    std::string stamp;
    std::vector<SourceFile> files;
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
    std::string stamp;
    std::vector<SourceFile> drawn;
    listFolder(sources.generatedArtwork, "", stamp, drawn, error);
    if (error)
        return added;
    std::set<std::string> present;
    for (auto& file : listing.files)
        present.insert(file.relative);
    std::istringstream lines(stamp);
    listing.stamp += "artwork " + sources.generatedArtwork.string() + "\n";
    for (auto& file : drawn) {
        std::string line;
        std::getline(lines, line);
        if (file.relative.starts_with('.') || file.relative.find('/') != std::string::npos
            || present.contains(file.relative))
            continue;
        listing.stamp += line + '\n';
        added.push_back(file);
    }
    return added;
}

std::optional<SourceListing> listSources(const Sources& sources, std::string& failure)
{
    SourceListing listing;
    listing.stamp = "sources " + sources.applicationResources.string() + "\n";
    std::error_code error;
    listFolder(sources.applicationResources, "", listing.stamp, listing.files, error);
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

// The copy's own list of what its files hold: "name, size, CRC-32" lines. The sizes and times of
// the sources say when the copy is out of date; only the bytes say that a file of the copy was
// damaged in place (overwritten at its own size, say), which makes the copy again.
constexpr const char* kContentsManifestName = ".NorvaneBundleContents";

std::optional<std::string> contentsLine(const std::filesystem::path& copy, const std::string& relative)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(copy / relative);
    if (!bytes)
        return std::nullopt;
    uLong checksum = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most a 32-bit length at a time.
    constexpr size_t kChunk = 1 << 30;
    for (size_t at = 0; at < bytes->size(); at += kChunk)
        checksum = ::crc32(checksum, bytes->data() + at, static_cast<uInt>(std::min(kChunk, bytes->size() - at)));
    return relative + '\t' + std::to_string(bytes->size()) + '\t' + std::to_string(checksum) + '\n';
}

// The manifest of the files of `listing` in `copy`, in the listing's order; nothing when one of
// them cannot be read.
std::optional<std::string> contentsManifest(const std::filesystem::path& copy, const SourceListing& listing)
{
    std::string manifest;
    for (auto& file : listing.files) {
        if (isRewrittenEachRun(file.relative))
            continue;
        auto line = contentsLine(copy, file.relative);
        if (!line)
            return std::nullopt;
        manifest += *line;
    }
    return manifest;
}

// Whether `destination` is a whole copy of what `listing` names: its stamp is the listing's and
// every file is there (a file cut short by a crash or removed by a cleaner is not) with the bytes it
// was copied with.
bool isUpToDate(const std::filesystem::path& destination, const SourceListing& listing)
{
    if (readText(destination / kSourcesStampName) != listing.stamp)
        return false;
    int root = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return false;
    bool isWhole = true;
    for (auto& file : listing.files) {
        struct stat status;
        if (::fstatat(root, file.relative.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)
            || (!isRewrittenEachRun(file.relative) && static_cast<std::uintmax_t>(status.st_size) != file.size)) {
            isWhole = false;
            break;
        }
    }
    ::close(root);
    if (!isWhole)
        return false;
    auto manifest = readText(destination / kContentsManifestName);
    return manifest && manifest == contentsManifest(destination, listing);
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

// Copies the sources into a new folder beside `destination`, writes the stamp last, and only then
// puts the folder in the place of `destination`: a copy without the stamp (or with an older one) is
// never used.
std::optional<std::string> copySources(
    const std::filesystem::path& destination, const Sources& sources, const SourceListing& listing)
{
    std::error_code error;
    auto parent = destination.parent_path();
    std::filesystem::create_directories(parent, error);
    if (error)
        return "could not make " + parent.string() + ": " + error.message();
    // Copies that a killed run left half made.
    std::string stagingPrefix = ".";
    stagingPrefix += destination.filename().string();
    stagingPrefix += '.';
    for (auto& entry : std::filesystem::directory_iterator(parent, error)) {
        if (entry.path().filename().string().starts_with(stagingPrefix))
            std::filesystem::remove_all(entry.path(), error);
    }
    std::string pattern = (parent / (stagingPrefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return "could not make a folder beside " + destination.string() + ": " + std::strerror(errno);
    std::filesystem::path staging = pattern;
    auto abandon = [&](const std::string& why) {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        return "could not copy the application's resources to " + destination.string() + ": " + why;
    };
    auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy(sources.applicationResources, staging, options, error);
    if (!error && !std::filesystem::exists(sources.applicationResources / kCoreBundleName))
        std::filesystem::copy(sources.coreBundle, staging / kCoreBundleName, options, error);
    for (auto& file : listing.artwork) {
        if (error)
            break;
        std::filesystem::copy_file(sources.generatedArtwork / file, staging / file,
            std::filesystem::copy_options::skip_existing, error);
    }
    if (error)
        return abandon(error.message());
    auto manifest = contentsManifest(staging, listing);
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
        std::filesystem::rename(destination, retired, error);
        if (error)
            return abandon(error.message());
    }
    std::filesystem::rename(staging, destination, error);
    if (error)
        return abandon(error.message());
    std::filesystem::remove_all(retired, error);
    return std::nullopt;
}

} // namespace

namespace NRVStartupBundle {

static std::string noInfoPlist(const Sources& sources)
{
    return "the application's resources at " + sources.applicationResources.string() + " have no Info.plist";
}

std::optional<std::string> prepareCopy(const std::filesystem::path& destination, const Sources& sources)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(sources.applicationResources / kInfoPlistName, error))
        return noInfoPlist(sources);
    std::string failure;
    auto listing = listSources(sources, failure);
    if (!listing)
        return failure;
    if (isUpToDate(destination, *listing))
        return std::nullopt;
    return copySources(destination, sources, *listing);
}

// Takes the texts that name the sample https server out of `info` and makes the bundles of
// `destination` answer them once the server has started, when one of them is first read. Without
// a server, an earlier run's deferred values are dropped.
static void deferSecureServerAddresses(
    const std::filesystem::path& destination, platform::Value& info, std::optional<DeferredServer> server)
{
    std::vector<std::string> keys;
    platform::Value::Dictionary values;
    if (server) {
        for (auto& [key, value] : *info.dictionary()) {
            auto* name = key.string();
            auto* text = value.string();
            if (name && text && text->starts_with(server->origin)) {
                keys.push_back(*name);
                values.set(key, value);
            }
        }
        for (auto& key : keys)
            info.mutableDictionary()->remove(platform::Value(key));
    }
    if (keys.empty()) {
        platform::Bundle::setDeferredInfoValuesForPath(destination, {}, {});
        return;
    }
    platform::Bundle::setDeferredInfoValuesForPath(
        destination, std::move(keys), [values = std::move(values), start = std::move(server->start)] {
            return start() ? values : platform::Value::Dictionary();
        });
}

// Writes `bytes` unless the file holds them already.
static std::optional<std::string> writeIfChanged(const std::filesystem::path& path, const platform::Value::Data& bytes)
{
    if (platform::FileManager::defaultManager()->contentsAtPath(path) == bytes)
        return std::nullopt;
    return replaceFile(path, bytes);
}

std::optional<std::string> writeRunFiles(const std::filesystem::path& destination, const Sources& sources,
    const platform::Value& overrides, const std::string& sampleOrigin, std::optional<DeferredServer> secureServer)
{
    auto& source = sources.applicationResources;
    auto resources = platform::Bundle::bundleWithPath(source);
    platform::Value info = resources ? platform::Value(resources->infoDictionary()) : platform::Value();
    if (!info.dictionary() || info.dictionary()->isEmpty())
        return noInfoPlist(sources);
    platform::Value::Dictionary written;
    platform::Value::Dictionary secrets;
    if (auto* entries = overrides.dictionary()) {
        for (auto& [key, value] : *entries) {
            auto* name = key.string();
            (name && isSecretInfoKey(*name) ? secrets : written).set(key, value);
        }
    }
    info = infoDictionaryWithOverrides(info, platform::Value(std::move(written)));
    platform::Bundle::setInfoDictionaryOverridesForPath(destination, std::move(secrets));
    deferSecureServerAddresses(destination, info, std::move(secureServer));
    std::string description;
    auto bytes = platform::PropertyList::write(info, platform::PropertyList::Format::XML, &description);
    if (!bytes)
        return "could not write the Info.plist: " + description;
    if (auto writeFailure = writeIfChanged(destination / kInfoPlistName, *bytes))
        return writeFailure;
    // A run with another configuration may have changed the copy's lists: each is made from its source.
    for (const char* name : kRunFileNames) {
        auto bytes = platform::FileManager::defaultManager()->contentsAtPath(source / name);
        if (!bytes)
            continue;
        std::string text(bytes->begin(), bytes->end());
        if (auto configured = configuredOriginFor(name, info))
            text = replacingAll(std::move(text), sampleOrigin, *configured);
        if (auto writeFailure = writeIfChanged(destination / name, platform::Value::Data(text.begin(), text.end())))
            return writeFailure;
    }
    return std::nullopt;
}

std::optional<std::string> makeBundle(const std::filesystem::path& destination, const Sources& sources,
    const platform::Value& overrides, const std::string& sampleOrigin, std::optional<DeferredServer> secureServer)
{
    if (auto failure = prepareCopy(destination, sources))
        return failure;
    return writeRunFiles(destination, sources, overrides, sampleOrigin, std::move(secureServer));
}

} // namespace NRVStartupBundle
