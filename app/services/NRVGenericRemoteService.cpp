/*
 * Keeps a service's document on disk and feeds it to `loadFromCache`, first from the bundled copy
 * and later from downloads. Creation runs `prepareCachedFile`, which settles which file is to be
 * read and then queues the load; a refresh picks an address by mode and loads the file again after
 * the download. Both paths meet in the same target path. Between starts, the user defaults hold a
 * stamp of the server addresses, the last refresh date and the version of the last removal, each
 * under a key belonging to the service.
 */
#include "app/services/NRVGenericRemoteService.h"

#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVNetworkService.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/NSURLKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/base/StableHash.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/DispatchQueue.h"

namespace fs = std::filesystem;

// Does no setup: virtual calls made during construction would reach this class's versions and not
// the overrides of the concrete service.
NRVGenericRemoteService::NRVGenericRemoteService() = default;

// The order matters: whatever must go is removed before the first copy is put in place. Copying
// first would let the upgrade removal delete the fresh copy and leave nothing to load.
void NRVGenericRemoteService::prepareCachedFile()
{
    forgetRefreshDateWhenServersChanged();
    auto target = fullyQualifiedPathToCachedFile();
    if (removeTargetOnUpgrade())
        removeTargetFileAfterUpgrade(target);
    // A folder or a pipe in its place would be read as no configuration, and no download replaces
    // a folder: it goes for the first copy as a damaged file does.
    if (platform::FileManager::defaultManager()->isNonFileAtPath(target))
        replaceDamagedCachedFile(target, "it is no file");
    // May be a path inside the bundle instead of `target`, so the load below must use this result.
    auto source = copyFirstCopyIfMissing(target);
    if (!automaticProcessingAtInit())
        return;
    auto queue = requiresMainThread() ? platform::DispatchQueue::main() : platform::DispatchQueue::global();
    auto self = sharedAs<NRVGenericRemoteService>();
    // Queued, so creation returns without waiting for the data. The captured `self` keeps the
    // service alive until the load has run.
    queue->async([self, source] { self->loadFromCache(source); });
}

// `prepareCachedFile` ignores the answer because it asks for the first copy again itself; a load
// that found bad content needs it to decide whether to read `target` once more.
bool NRVGenericRemoteService::replaceDamagedCachedFile(const fs::path& target, const std::string& reason)
{
    // Only the service's own kept file: a document read from elsewhere is not the service's to move.
    if (target != fullyQualifiedPathToCachedFile())
        return false;
    if (!platform::setAsideDamagedFile(target, "The kept file of " + className(), reason,
            "its first copy is used until a fresh one is fetched"))
        return false;
    // A bundle without the resource raises. Here that becomes a plain false, so a load already
    // dealing with a bad file does not end in a second error.
    try {
        // When the disk refuses the copy, the bundle's own path comes back; it differs from
        // `target`, so the answer is false.
        return copyFirstCopyIfMissing(target) == target;
    } catch (const platform::Exception& exception) {
        platform::logFormat("%@", exception.reason());
        return false;
    }
}

// Three outcomes: an equal stamp changes nothing, a different one drops the refresh date, and a
// missing one drops the date only if there is one. A first start therefore just records its stamp.
void NRVGenericRemoteService::forgetRefreshDateWhenServersChanged()
{
    // A missing array leaves this empty, which still gives a stamp, so adding or dropping the
    // whole array counts as a change.
    std::string addresses;
    auto servers = NRVMainBundle::objectForInfoDictionaryKey(className());
    auto list = servers ? servers->arrayValue() : std::nullopt;
    for (auto& server : list.value_or(platform::Value::Array {})) {
        addresses += server.stringValue().value_or("");
        // The separator keeps the entries apart: "ab", "c" and "a", "bc" would otherwise give the
        // same text. An entry that is not a string still adds its line, and reordering the servers
        // counts as a change.
        addresses += '\n';
    }
    // Kept as a hash: a configured address may carry a key, which no file holds.
    auto stamp = std::to_string(platform::stableHash(addresses));
    auto key = platform::format(kServersStampKeyFormat, className());
    auto recorded = KZServiceDefaults::stringForKey(key);
    if (recorded == stamp)
        return;
    if (recorded) {
        platform::logFormat("The servers of %@ changed since its last start; it refreshes now", className());
        KZServiceDefaults::removeObjectForKey(serviceLastRefreshDateKey());
    } else if (KZServiceDefaults::objectForKey(serviceLastRefreshDateKey())) {
        // A home made before the stamp was kept cannot tell which servers its file came from: it
        // refreshes once, as after a change.
        platform::logFormat("The servers of %@ at its last refresh are not known; it refreshes now", className());
        KZServiceDefaults::removeObjectForKey(serviceLastRefreshDateKey());
    }
    // Written after the date is dropped. If the process ended in between, the old stamp would
    // still differ and the next start would repeat the step.
    KZServiceDefaults::setObjectForKey(platform::Value(stamp), key);
    KZServiceDefaults::synchronize();
}

uint32_t NRVGenericRemoteService::upgradeVersionNumber(const std::string& versionText)
{
    return NRVSettingsService::versionStringAsNumber(versionText);
}

// Acts once per higher version: with 20300 recorded, version 2.3.1 counts as 20301 and the file
// goes. An equal or lower version keeps both the file and the recorded number.
void NRVGenericRemoteService::removeTargetFileAfterUpgrade(const fs::path& target)
{
    auto version = NRVMainBundle::stringForInfoDictionaryKey("CFBundleShortVersionString");
    uint32_t number = upgradeVersionNumber(version.value_or(""));
    auto markerKey = platform::format(kPreviousAppVersionKeyFormat, className());
    if (number <= KZServiceDefaults::integerForKey(markerKey))
        return;
    platform::log("GenericRemoteService Upgrade Detected. Removing Old Configuration File.");
    auto files = platform::FileManager::defaultManager();
    if (files->fileExistsAtPath(target))
        files->removeItemAtPath(target);
    // Recorded even when there was no file to remove; otherwise the next start would take a file
    // downloaded since then for an old one.
    KZServiceDefaults::setObjectForKey(platform::Value(static_cast<int64_t>(number)), markerKey);
}

// An existing file is returned untouched, whatever its content, so a download is never overwritten
// by the bundled copy.
fs::path NRVGenericRemoteService::copyFirstCopyIfMissing(const fs::path& target)
{
    auto files = platform::FileManager::defaultManager();
    if (files->fileExistsAtPath(target))
        return target;
    // Only the extension is taken from the cached name, since the resource is named after the
    // class. `extension()` includes the dot, which is cut off for the lookup: "config.xml" gives
    // "xml".
    auto fileName = fs::path(cachedFileName());
    auto type = fileName.extension().string();
    if (!type.empty())
        type.erase(0, 1);
    auto resource = platform::Bundle::bundleWithPath(NRVMainBundle::folder())->pathForResourceOfType(className(), type);
    // The fallback path serves only the log and the exception text, to show where the resource was
    // expected.
    auto resourcePath = resource.value_or(NRVMainBundle::folder() / (className() + fileName.extension().string()));
    platform::logFormat("Source File Name: %@", className());
    platform::logFormat("No cached file found for service; copying default file '%@' at '%@' from bundle to '%@'",
        className(), resourcePath.string(), target.string());
    if (!resource) {
        platform::Exception::raise(kRemoteServiceException,
            "Unable to copy initial file from bundle (%@) to cache (%@): %@", resourcePath.string(), target.string(),
            platform::format("%@ does not exist", resourcePath.string()));
    }
    // A disk that refuses the copy (read-only, full) is no fault of the build: the first copy is
    // read where it is until a download or a later start can keep one.
    platform::FileError error;
    if (!files->copyItemAtPathToPath(*resource, target, &error)) {
        platform::logFormat(
            "Unable to copy initial file from bundle (%@) to cache (%@): %@; it is read from the bundle",
            resourcePath.string(), target.string(), error.description);
        // The caller reads straight from the bundle. `target` stays missing, so the next start
        // tries the copy again.
        return *resource;
    }
    return target;
}

// A failure to create the folder is only logged and the path is returned all the same; a first
// copy into it then fails and is read from the bundle.
fs::path NRVGenericRemoteService::baseCachePath() const
{
    auto folder = platform::Sandbox::library() / kPrivateDocumentsFolderName / className();
    auto files = platform::FileManager::defaultManager();
    platform::FileError error;
    if (!files->createDirectoryAtPathWithIntermediateDirectories(folder, true, &error))
        platform::logFormat("Unable to create the folder of %@: %@", className(), error.description);
    // Comes after the creation because the attribute is set on the folder itself.
    NSURLKZ::addSkipBackupAttribute(platform::URL::fileURLWithPath(folder));
    return folder;
}

fs::path NRVGenericRemoteService::fullyQualifiedPathToCachedFile() const { return baseCachePath() / cachedFileName(); }

// With three addresses, mode 2 gives the last one and mode 7 gives the first, with a log line.
platform::URL NRVGenericRemoteService::URLForMode(int32_t mode) const
{
    auto value = NRVMainBundle::objectForInfoDictionaryKey(className());
    auto addresses = value ? value->arrayValue() : std::nullopt;
    if (!addresses)
        platform::Exception::raise(kGenericRemoteServiceException, "Unable to find Key:%@ in info.plist", className());
    if (addresses->empty())
        platform::Exception::raise(kGenericRemoteServiceException, "info.plist is has empty key: %@", className());
    // Must precede the cast: -1 as a size_t is a huge index, which would quietly fall back to
    // production instead of raising.
    if (mode < 0)
        platform::Exception::raise(
            kGenericRemoteServiceException, "Key: %@ in info.plist is empty of URLs", className());
    size_t index = static_cast<size_t>(mode);
    if (index >= addresses->size()) {
        platform::logFormat(
            "Unable to find URL # %i for Key: %@ in info.plist; using production value.", mode, className());
        index = 0;
    }
    auto text = (*addresses)[index].stringValue();
    auto url = text ? platform::URL::create(*text) : std::nullopt;
    // Also applies to the fallback address. The message names the mode asked for, even when index
    // 0 was the one read.
    if (!url || !url->isAbsolute())
        platform::Exception::raise(
            kGenericRemoteServiceException, "URL # %i for Key: %@ in info.plist is no address", mode, className());
    return *url;
}

// A mode chosen earlier has no effect once diagnostic mode is off.
int32_t NRVGenericRemoteService::refreshMode() const
{
    return NRVMasterService::sharedInstance()->diagnosticModeEnabled() ? currentMode() : 0;
}

void NRVGenericRemoteService::refresh() { refreshWithCompletion(nullptr); }

void NRVGenericRemoteService::refreshWithCompletion(std::function<void(bool succeeded)> completion)
{
    // Raises to the caller when the address is missing or malformed; no download starts then and
    // `completion` is not called.
    auto url = URLForMode(refreshMode());
    auto self = sharedAs<NRVGenericRemoteService>();
    NRVNetworkService::sharedInstance()->downloadURLToPathSuccessFailure(
        url, fullyQualifiedPathToCachedFile(),
        [self, completion](const platform::URL&, const fs::path& target) {
            // Loads before reporting, so the completion runs after `loadFromCache` has returned. A
            // failed download loads nothing and leaves the data in memory as it was.
            self->loadFromCache(target);
            if (completion)
                completion(true);
        },
        [completion](const platform::URL& url, const fs::path&, const NRVNetworkService::DownloadError&) {
            platform::logFormat("Unable to load remote file: %@", url);
            if (completion)
                completion(false);
        },
        [self](const std::string& text) { return self->isUsableDownloadedDocument(text); });
}

// A concrete service without its own version fails when this is called, not when it is compiled;
// with automatic processing on, that happens in the load queued at creation.
void NRVGenericRemoteService::loadFromCache(const fs::path&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "loadFromCache:");
}
