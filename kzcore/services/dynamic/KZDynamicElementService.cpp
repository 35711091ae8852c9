/*
 * Turns a downloaded document into the list of elements for the device's locale.
 * `updateServiceWithJSON` has the groups scored and their elements built, swaps the finished list
 * in under a lock and then tells observers. A document that is refused at any step changes nothing
 * and posts nothing, so readers keep the last accepted list.
 */
#include "kzcore/services/dynamic/KZDynamicElementService.h"

#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/services/refresh/KZCalendarDayRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/runloop/NotificationCenter.h"

namespace {

constexpr int kInvalidLocales = -1;
constexpr int kExactLocaleScore = 5;

} // namespace

std::shared_ptr<KZDynamicElementService> KZDynamicElementService::sharedInstance()
{
    return registeredSharedInstance<KZDynamicElementService>();
}

KZDynamicElementService::KZDynamicElementService()
{
    setRefreshRule(KZCalendarDayRefreshRule::createWithNameHeartbeatTimeInterval(
        kRefreshRuleName, KZPersistentTimeBasedRefreshRule::kDefaultHeartbeatTimeInterval));
}

// The lock covers just the copying of the pointer. A caller goes on reading the list it got even
// when a new document replaces it meanwhile.
std::shared_ptr<const KZDynamicElementService::Elements> KZDynamicElementService::elements() const
{
    std::lock_guard lock(m_elementsLock);
    return m_elements;
}

bool KZDynamicElementService::updateServiceWithJSON(const platform::Value& root)
{
    auto built = buildElementsArrayFromJSON(root);
    if (!built)
        return false;
    auto list = std::make_shared<const Elements>(std::move(*built));
    {
        // The lock ends with this block, before the notification goes out, so an observer can call
        // `elements()` from its handler.
        std::lock_guard lock(m_elementsLock);
        m_elements = std::move(list);
    }
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kKZDynamicElementServiceElementsChangedNotification, sharedAs<KZDynamicElementService>());
    return true;
}

// Scores the groups in document order and keeps the elements of the best one. A malformed group
// met on the way refuses the whole document, even when a good group came before it.
std::optional<KZDynamicElementService::Elements> KZDynamicElementService::buildElementsArrayFromJSON(
    const platform::Value& root) const
{
    auto groups = arrayFromJSONUsingKey(root, "dynamicElements");
    if (!groups)
        return std::nullopt;
    int bestScore = 0;
    bool isChosen = false;
    std::optional<Elements> chosen;
    for (auto& group : *groups->array()) {
        if (!group.isDictionary()) {
            platform::log("Expected a dictionary for elements of dynamicElements");
            return std::nullopt;
        }
        int score = calculateLocaleMatch(group["locales"]);
        if (score == kInvalidLocales)
            return std::nullopt;
        auto elements = arrayFromJSONUsingKey(group, "elements");
        if (!elements)
            return std::nullopt;
        // A rejected element leaves `built` empty but does not end the loop. It counts only if
        // this group wins: with a "*" group first and a bad "de_DE" group second on an en_US
        // device, the scores are 1 and 0 and the first list stands.
        auto built = processElementsUsingArray(*elements);
        // Equal scores keep the earlier group; a group that fits nothing is never chosen.
        if (score > bestScore) {
            bestScore = score;
            chosen = std::move(built);
            isChosen = true;
        }
        // No later group can score higher, so the rest of the document is not even checked.
        if (score == kExactLocaleScore)
            break;
    }
    if (!isChosen)
        return std::nullopt;
    return chosen;
}

// The first entry that fits decides, not the best one: for an en_US device ["*", "en_US"] scores
// 1. Entries after it are not validated, while a malformed entry before it makes the list
// unusable.
int KZDynamicElementService::calculateLocaleMatch(const platform::Value& locales) const
{
    // A list that cannot be used refuses the whole document: it comes from a server, so it is a
    // bad document rather than a broken caller.
    if (!locales.isArray()) {
        platform::log("Locales array cannot be nil");
        return kInvalidLocales;
    }
    if (locales.size() == 0) {
        platform::log("Locales array cannot be empty.");
        return kInvalidLocales;
    }
    auto device = NSLocaleKZ::normalizedLocaleIdentifier();
    auto language = NSLocaleKZ::languageForCurrentLocale();
    auto region = NSLocaleKZ::regionForCurrentLocale();
    for (auto& entry : *locales.array()) {
        auto* identifier = entry.string();
        if (!identifier) {
            platform::log("Locale identifiers must be strings");
            return kInvalidLocales;
        }
        // The longest accepted form, such as "en_US", has five characters.
        if (identifier->size() >= 6) {
            platform::log("Locale identifiers must match one of: *, *_*, *_RG, ln_*, or ln_RG");
            return kInvalidLocales;
        }
        if (*identifier == device)
            return kExactLocaleScore;
        // Has to come before the length check below, which would refuse both wildcards for having
        // three characters or fewer.
        if (*identifier == "*" || *identifier == "*_*")
            return 1;
        if (identifier->size() <= 3) {
            platform::log("Locale identifiers must match one of: *. *_*, *_RG, ln_*, or ln_RG");
            return kInvalidLocales;
        }
        // Exactly one underscore is needed for the split: "en-US" has none and is refused. "*_US"
        // gives "*" and "US", which scores 4 when the region is US.
        auto separator = identifier->find('_');
        if (separator == std::string::npos || identifier->find('_', separator + 1) != std::string::npos) {
            platform::log("Language and Region of a locale identifier must be separated by exactly one underscore");
            return kInvalidLocales;
        }
        auto first = identifier->substr(0, separator);
        auto second = identifier->substr(separator + 1);
        if ((first == "*" && second == region) || (second == "*" && first == language))
            return 4;
    }
    return 0;
}

std::optional<KZDynamicElementService::Elements> KZDynamicElementService::processElementsUsingArray(
    const platform::Value& array) const
{
    // Callers check the type first, so anything but an array here is a programming error, unlike a
    // bad element, which is merely logged and refused.
    PLATFORM_ASSERT(array.isArray(), "Array of elements cannot be nil");
    Elements elements;
    for (auto& json : *array.array()) {
        auto element = KZDynamicElement::dynamicElementFromJSON(json);
        if (!element) {
            platform::log("Bad Dynamic Element Node");
            return std::nullopt;
        }
        elements.push_back(std::move(element));
    }
    return elements;
}
