/*
 * Keeps a service's state and mode, and reads its server addresses and JSON envelopes.
 * Registration loads the stored mode and subscribes to the registry's diagnostic mode; from then
 * on the effective mode is worked out at each call from the stored one and the registry's switch.
 * That effective mode picks the address from the Info.plist array. Separately, a downloaded
 * document passes three checks in turn: a dictionary root, a high enough version and an empty
 * error list.
 */
#include "kzcore/services/KZService.h"

#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/NSObjectKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/Decimal.h"

#include <algorithm>
#include <limits>

KZService::KZService() = default;

KZService::~KZService()
{
    // The observer is registered under this object's address, so it must go before the address can
    // be reused. The manager is held weakly and may already be gone.
    if (auto manager = m_observedManager.lock())
        manager->removeDiagnosticModeObserver(this);
}

void KZService::serviceDidRegister()
{
    // Read here and not in the constructor, where the virtual `currentModeKey` would not reach a
    // subclass's override.
    m_storedMode = loadStoredMode();
    auto manager = KZServiceManager::sharedInstance();
    // A repeated registration first drops the earlier observer, so one change is not reported
    // twice.
    if (auto previous = m_observedManager.lock())
        previous->removeDiagnosticModeObserver(this);
    m_observedManager = manager;
    // The callback holds the service weakly: it does not keep it alive, and does nothing once it
    // is gone.
    auto weakSelf = weak_from_this();
    manager->addDiagnosticModeObserver(this, [weakSelf](bool) {
        if (auto self = std::static_pointer_cast<KZService>(weakSelf.lock()))
            self->diagnosticsChanged();
    });
    setState(KZServiceStateStopped);
}

void KZService::serviceWillStart(const platform::Value&) { setState(KZServiceStateStarting); }

void KZService::serviceDidStart() { setState(KZServiceStateStarted); }

void KZService::serviceWillStop() { setState(KZServiceStateStopping); }

void KZService::serviceDidStop() { setState(KZServiceStateStopped); }

std::string KZService::name() const { NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "name"); }

unsigned KZService::currentMode() const
{
    return KZServiceManager::sharedInstance()->diagnosticModeEnabled() ? m_storedMode.load() : 0;
}

void KZService::setCurrentMode(unsigned mode)
{
    PLATFORM_ASSERT(mode <= maximumNumberOfModes(), "Requested Mode (%i) is greater than the minimum allowed (%i)",
        mode, maximumNumberOfModes());
    if (mode == m_storedMode.load())
        return;
    // Must be read before the store below, which can change the answer. With diagnostic mode on,
    // going from 0 to 1 gives 0 before and 1 after, so the hook runs. With it off, 1 is stored but
    // the effective mode stays 0, so nothing is announced.
    auto effectiveBefore = currentMode();
    m_storedMode = mode;
    storeMode(mode);
    if (effectiveBefore != mode && currentMode() == mode)
        diagnosticsChanged();
}

std::string KZService::currentModeKey() const { return platform::format("%@Mode", NSObjectKZ::className(*this)); }

void KZService::diagnosticsChanged() { }

std::optional<platform::URL> KZService::URLForCurrentMode() const { return URLForMode(currentMode()); }

std::optional<platform::URL> KZService::URLForMode(int64_t mode) const
{
    auto className = NSObjectKZ::className(*this);
    auto entry = infoDictionaryAddresses(className);
    if (!entry)
        platform::Exception::raise(kKZServiceException, "Unable to find Key:%@ in info.plist", className);
    auto* addresses = entry->array();
    if (!addresses || addresses->empty())
        platform::Exception::raise(kKZServiceException, "info.plist is has empty key: %@", className);
    // Checked before the cast, since -1 as a `size_t` would be a huge index and quietly fall back
    // to production.
    if (mode < 0)
        platform::Exception::raise(kKZServiceException, "Key: %@ in info.plist is empty of URLs", className);
    size_t index = static_cast<size_t>(mode);
    // With two addresses, mode 2 is past the end and gets the first one.
    if (index >= addresses->size()) {
        platform::logFormat(
            "Unable to find URL # %i for Key: %@ in info.plist; using production value.", mode, className);
        index = 0;
    }
    // An entry that is not a string gives no address and does not raise.
    auto* text = (*addresses)[index].string();
    if (!text)
        return std::nullopt;
    return platform::URL::create(*text);
}

std::optional<platform::Value> KZService::validateJSONWithMinimumVersionErrors(
    const std::optional<platform::Value>& json, const std::string& minimumVersion,
    std::optional<std::vector<std::string>>* errors) const
{
    // Cleared first, so a refusal for a bad root or version leaves no list from an earlier call.
    if (errors)
        errors->reset();
    auto root = ensureObjectIsDictionary(json);
    if (!root) {
        platform::log("Bad root Object");
        return std::nullopt;
    }
    // The version comes before the errors, so a document that is too old is refused without its
    // errors being handed out.
    if (!isVersionCompatibleWithUsingDictionary(minimumVersion, *root)) {
        platform::log("Version number is bad");
        return std::nullopt;
    }
    if (auto list = getErrorsUsingDictionary(*root)) {
        platform::log("Found error property");
        if (errors)
            *errors = std::move(list);
        return std::nullopt;
    }
    return root;
}

std::optional<std::vector<std::string>> KZService::getErrorsUsingDictionary(const platform::Value& dictionary) const
{
    // A failure to get the array counts as an error itself, which makes the validation refuse the
    // document.
    auto entry = arrayFromJSONUsingKey(dictionary, "errors");
    if (!entry)
        return std::vector<std::string> { "Error processing error list" };
    std::vector<std::string> list;
    for (auto& element : *entry->array()) {
        auto* text = element.string();
        if (!text) {
            list.push_back("Expected each error to be a string");
            // Reading ends at the first entry that is not a string: "a", 5, "b" gives "a" and the
            // message, and "b" is dropped.
            break;
        }
        list.push_back(*text);
    }
    if (list.empty())
        return std::nullopt;
    return list;
}

namespace {

// A version as a decimal number: a text that reads as one, a decimal as it comes, any other number
// through its text. Versions compare as numbers, so "1.10" is below "1.9".
std::optional<platform::Decimal> versionNumber(const platform::Value& value)
{
    if (auto* text = value.string())
        return platform::Decimal::fromString(platform::trimWhitespaceAndNewlines(*text));
    if (value.isDecimal())
        return value.decimalValue();
    if (auto number = value.numberStringValue())
        return platform::Decimal::fromString(*number);
    return std::nullopt;
}

} // namespace

bool KZService::isVersionCompatibleWithUsingDictionary(
    const std::string& minimumVersion, const platform::Value& dictionary) const
{
    auto* entry = dictionary.isDictionary() ? dictionary.find("version") : nullptr;
    if (!entry) {
        platform::log("Cannot determine version of the file.");
        return false;
    }
    auto found = versionNumber(*entry);
    auto minimum = platform::Decimal::fromString(platform::trimWhitespaceAndNewlines(minimumVersion));
    // A version that is not a number cannot be compared with anything, so the document is refused.
    if (!found || !minimum) {
        platform::log("Unable to determine file version.");
        return false;
    }
    // Equal versions pass, and trailing zeros do not matter: "1.20" meets a minimum of "1.2".
    if (*found < *minimum) {
        platform::logFormat(
            "Unable to use configuration file due to version. Expected at least: %@ found %@", minimumVersion, *found);
        return false;
    }
    return true;
}

unsigned KZService::loadStoredMode() const
{
    auto stored = KZServiceDefaults::objectForKey(currentModeKey());
    if (!stored)
        return 0;
    // A value with no integer reading becomes 0, and so does a negative one. The clamp keeps a
    // large number from wrapping round in the cast; it does not apply `maximumNumberOfModes`, so a
    // stored mode can exceed that limit.
    auto mode = stored->int64Value().value_or(0);
    return static_cast<unsigned>(std::clamp<int64_t>(mode, 0, std::numeric_limits<unsigned>::max()));
}

void KZService::storeMode(unsigned mode) const
{
    KZServiceDefaults::setObjectForKey(platform::Value(int64_t(mode)), currentModeKey());
}

std::optional<platform::Value> KZService::infoDictionaryAddresses(const std::string& className)
{
    // By key: the whole dictionary would make the values that wait for their first reader.
    auto& entry = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(className);
    if (entry.isNull())
        return std::nullopt;
    return entry;
}
