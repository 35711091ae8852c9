/*
 * Holds the ad configuration in force and decides which text may replace it. A load takes the
 * cached file, or the copy among the resources if that file cannot be read, checks that it is a
 * JSON object, builds the records and swaps them in under a lock. The first load of an instance
 * also replaces a damaged cached file. The test mode is kept in the user defaults and, together
 * with the diagnostic mode, chooses the server address.
 */
#include "app/ads/NRVAdConfigService.h"

#include "app/ads/NRVAdConfig.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/JSON.h"

namespace fs = std::filesystem;

namespace {

// The document as a JSON object; nothing (logged) when it does not parse or is of another kind.
std::optional<platform::Value> usableDocument(const std::string& text)
{
    std::string error;
    auto document = platform::JSON::parse(text, &error);
    if (!document) {
        platform::logFormat("could not parse json %@", error);
        return std::nullopt;
    }
    // JSON text may also be an array or a single value, which parses but has no members to read.
    if (!document->isDictionary()) {
        platform::log("could not parse json: the ad configuration is not an object");
        return std::nullopt;
    }
    return document;
}

} // namespace

std::shared_ptr<NRVAdConfigService> NRVAdConfigService::sharedInstance()
{
    return NRVGenericRemoteService::sharedInstanceOf<NRVAdConfigService>();
}

NRVAdConfigService::NRVAdConfigService()
{
    auto stored = KZServiceDefaults::objectForKey(kAdsTestModeKey);
    // A flag that was never stored, or is not readable as a boolean, counts as off.
    m_testMode.store(stored ? stored->boolValue().value_or(false) : false);
    setReady(true);
}

std::shared_ptr<const NRVAdConfig> NRVAdConfigService::adConfig() const
{
    // The lock covers only the copying of the pointer; a caller keeps a whole configuration even
    // if a new one is swapped in meanwhile.
    std::lock_guard lock(m_lock);
    return m_adConfig;
}

void NRVAdConfigService::setTestMode(bool testMode)
{
    m_testMode.store(testMode);
    KZServiceDefaults::setObjectForKey(platform::Value(testMode), kAdsTestModeKey);
    KZServiceDefaults::synchronize();
    // Comes last, because the address is picked from the flag set above.
    refresh();
}

platform::URL NRVAdConfigService::URLForMode(int32_t) const
{
    bool isDiagnostic = NRVMasterService::sharedInstance()->diagnosticModeEnabled();
    // The argument is ignored. Index 1 needs both modes on: test mode without diagnostic mode
    // still gives 0.
    return NRVGenericRemoteService::URLForMode(isDiagnostic ? currentMode() : 0);
}

std::optional<std::string> NRVAdConfigService::readText(const fs::path& path)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // Bytes that are not valid UTF-8 count as unreadable, just like a missing file, so the caller
    // falls back to the first copy.
    if (!platform::isValidUTF8(text))
        return std::nullopt;
    return text;
}

std::optional<fs::path> NRVAdConfigService::firstCopyPath() const
{
    auto bundle = platform::Bundle::bundleWithPath(NRVMainBundle::folder());
    return bundle ? bundle->pathForResourceOfType(className(), "json") : std::nullopt;
}


bool NRVAdConfigService::isUsableDownloadedDocument(const std::string& text) const
{
    // The same check as in `loadFromCache`, so a download accepted here is not refused when it is
    // loaded.
    return usableDocument(text).has_value();
}

void NRVAdConfigService::loadFromCache(const fs::path& path)
{
    // The exchange lets exactly one call per instance see itself as the start, even if two threads
    // load at once.
    bool isStart = !m_hasLoaded.exchange(true);
    auto text = readText(path);
    bool isFirstCopy = false;
    if (!text) {
        platform::logFormat("error reading json file: %@, try to use local json file", path.string());
        // A kept file that is there but is no text (random bytes, a pipe) is set aside once, so
        // that later starts do not read and refuse it again.
        if (isStart && platform::FileManager::defaultManager()->fileExistsAtPath(path))
            replaceDamagedCachedFile(path, "it is not readable text");
        auto source = firstCopyPath();
        text = source ? readText(*source) : std::nullopt;
        if (!text) {
            platform::log("local json error");
            return;
        }
        // Remembered so that a bad first copy is not taken for a damaged download below, where it
        // would only be read and refused again.
        isFirstCopy = true;
    }

    auto document = usableDocument(*text);
    if (!document && isStart && !isFirstCopy) {
        // A damaged download would otherwise leave every later start without a configuration
        // until the next download succeeds.
        replaceDamagedCachedFile(path, "it is not a usable ad configuration");
        auto source = firstCopyPath();
        auto firstCopy = source ? readText(*source) : std::nullopt;
        if (firstCopy)
            document = usableDocument(*firstCopy);
    }
    // Leaves the configuration in force untouched, or still none if nothing was ever loaded.
    if (!document)
        return;

    // Built before the lock is taken, so readers wait only for the pointer swap and never see a
    // half-filled configuration.
    std::shared_ptr<const NRVAdConfig> config = NRVAdConfig::instanceFromDictionary(*document);
    std::lock_guard lock(m_lock);
    m_adConfig = std::move(config);
}
