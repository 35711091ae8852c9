/*
 * Turns weather, place, device and launch state into the short texts that ad requests are targeted
 * with. Two ordered lists pair a request key with either a fixed text or the name of a property; a
 * property is looked up in a table and evaluated when the value is read, so a new place shows
 * without a rebuild. The stored lists are not changed in place: an edit copies one, changes the
 * copy and swaps the pointer under the lock, while readers evaluate their snapshot outside it. A
 * value that is absent or empty reads as kMissingValue. The token-filling methods put such values,
 * percent-escaped, into strings and addresses.
 */
#include "app/ads/AdParametersService.h"

#include "app/ads/AdGPSLocationSource.h"
#include "app/ads/NRVAdSlot.h"
#include "app/ads/NRVParameter.h"
#include "app/ads/SevereParameterRule.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/data/NRVSevereWeather.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/Device.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/RandomSource.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

std::string replacingCharacters(std::string text, std::string_view characters, char replacement)
{
    for (char& character : text) {
        if (characters.find(character) != std::string_view::npos)
            character = replacement;
    }
    return text;
}

// An empty text counts as missing, just like no text at all.
std::string textOrMissing(const std::optional<std::string>& text)
{
    return text && !text->empty() ? *text : std::string(AdParametersService::kMissingValue);
}

// A coordinate of exactly 0 is taken for no fix at all.
std::string coordinateText(std::optional<double> coordinate)
{
    if (!coordinate || *coordinate == 0)
        return AdParametersService::kMissingValue;
    char text[32];
    // Narrowed to float, then printed with seven significant digits, not seven decimals: 40.712776
    // gives "40.71278" and -122.419416 gives "-122.4194". Trailing zeros are dropped, so 40.5
    // stays "40.5".
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(static_cast<float>(*coordinate)));
    return text;
}

// The lock guards the digits; empty digits mean that no number has been drawn yet.
struct OrderNumber {
    std::mutex lock;
    std::string digits;
};

// One number serves all services of the process. The object is made on first use and is not
// deleted, so the pointer held by the reset hook stays valid. After a reset the digits are empty
// and the next read draws new ones.
OrderNumber& orderNumber()
{
    static auto* number = [] {
        auto* made = new OrderNumber;
        platform::SingletonRegistry::shared().addResetHook([made] {
            std::lock_guard lock(made->lock);
            made->digits.clear();
        });
        return made;
    }();
    return *number;
}

using Property = std::function<platform::Value(const AdParametersService&)>;

// Wraps a member function so that it runs at each lookup on the service asked, not when the table
// is built.
template <typename Operation> Property textProperty(Operation operation)
{
    return [operation](const AdParametersService& service) { return platform::Value((service.*operation)()); };
}

// Maps the property names used in entries to the code that computes them. A name need not equal
// its method: "mapLayer" runs mapLayerText, which turns a missing layer into text. A name that is
// not listed here, such as "tile", ends in valueForUndefinedKey. The transparent comparison lets a
// string_view be looked up without making a string.
const std::map<std::string, Property, std::less<>>& properties()
{
    static const auto* table = new std::map<std::string, Property, std::less<>> {
        { "conditionText", textProperty(&AdParametersService::conditionText) },
        { "temperatureIncrementsText", textProperty(&AdParametersService::temperatureIncrementsText) },
        { "temperatureRangesText", textProperty(&AdParametersService::temperatureRangesText) },
        { "uvIndex", textProperty(&AdParametersService::uvIndex) },
        { "windSpeed", textProperty(&AdParametersService::windSpeed) },
        { "humidity", textProperty(&AdParametersService::humidity) },
        { "pollen", textProperty(&AdParametersService::pollen) },
        { "countryCode", textProperty(&AdParametersService::countryCode) },
        { "state", textProperty(&AdParametersService::state) },
        { "postalCode", textProperty(&AdParametersService::postalCode) },
        { "dma", textProperty(&AdParametersService::dma) },
        { "claritas", textProperty(&AdParametersService::claritas) },
        { "locale", textProperty(&AdParametersService::locale) },
        { "version", textProperty(&AdParametersService::version) },
        { "latitude", textProperty(&AdParametersService::latitude) },
        { "longitude", textProperty(&AdParametersService::longitude) },
        { "vwString", textProperty(&AdParametersService::vwString) },
        { "launchTypeString", textProperty(&AdParametersService::launchTypeString) },
        { "severe", textProperty(&AdParametersService::severe) },
        { "rainStartStop", textProperty(&AdParametersService::rainStartStop) },
        { "mapLayer", textProperty(&AdParametersService::mapLayerText) },
        { "carrier", textProperty(&AdParametersService::carrier) },
        { "deviceType", textProperty(&AdParametersService::deviceType) },
        { "deviceOS", textProperty(&AdParametersService::deviceOS) },
        { "dvice", textProperty(&AdParametersService::dvice) },
        { "time", textProperty(&AdParametersService::time) },
        { "day", textProperty(&AdParametersService::day) },
        { "deviceFamily", textProperty(&AdParametersService::deviceFamily) },
        { "adsEnabled", textProperty(&AdParametersService::adsEnabled) },
        { "userAgent", textProperty(&AdParametersService::userAgent) },
        { "guid",
            [](const AdParametersService& service) {
                // Without a guid the property is an empty value, which has no text and so reads as
                // missing in an entry.
                auto guid = service.guid();
                return guid ? platform::Value(*guid) : platform::Value();
            } },
        { "dfpRandomNumber",
            [](const AdParametersService&) { return platform::Value(AdParametersService::dfpRandomNumber()); } },
        { "vwCount", [](const AdParametersService& service) { return platform::Value(service.vwCount()); } },
        { "launchType", [](const AdParametersService& service) { return platform::Value(service.launchType()); } },
        { "category", [](const AdParametersService& service) { return platform::Value(service.category()); } },
        { "npoints", [](const AdParametersService& service) { return platform::Value(service.npoints()); } },
        { "clip", [](const AdParametersService& service) { return platform::Value(service.clip()); } },
        { "displayingMap",
            [](const AdParametersService& service) { return platform::Value(service.displayingMap()); } },
        { "parametersMap", [](const AdParametersService& service) { return service.parametersMap(); } },
        { "additionalParameters", [](const AdParametersService& service) { return service.additionalParameters(); } },
    };
    return *table;
}

// A value's text: strings as they are, numbers by their string form, anything else has none.
std::optional<std::string> textOfValue(const platform::Value& value)
{
    if (auto* text = value.string())
        return *text;
    return value.numberStringValue();
}

} // namespace

// Each new service draws a new order number. As that number is shared, another service whose "ord"
// is still bound to the property reads the new one too.
AdParametersService::AdParametersService()
{
    updateDfpRandomNumber();
    loadParametersMap();
}

// The maker builds a fresh service at each call, so a place or slot parameters set on another
// instance do not carry over, and the shared order number is redrawn.
void AdParametersService::installBeaconTargetingMaker()
{
    NRVBeaconTargetingSource::setMaker([] { return std::make_shared<AdParametersService>(); });
}

namespace {

// Sets and removes entries of a list by key, finding each through an index rather than a search
// of the list: the keys of a downloaded slot or of the location's attributes may be many. A removed
// entry leaves the list when the editing ends, with the others in their order.
template <typename Entries, typename Entry> class EntryEditor {
public:
    // The list must outlive the editor and must not be changed by other means meanwhile, because
    // the index holds positions in it. There is one removal flag for each entry.
    explicit EntryEditor(Entries& entries)
        : m_entries(entries)
        , m_isRemoved(entries.size(), false)
    {
        // try_emplace keeps the first position of a repeated key, the same entry that setEntry
        // would find.
        for (size_t position = 0; position < entries.size(); ++position)
            m_positions.try_emplace(entries[position].first, position);
    }
    // Closes the gaps in one pass. With a, b, c, d and b removed, c moves to position 1, d to
    // position 2, and the list is cut to 3. Until this has run, removed entries are still in the
    // list, so the editor must be gone before the list is stored.
    ~EntryEditor()
    {
        size_t kept = 0;
        for (size_t position = 0; position < m_entries.size(); ++position) {
            if (m_isRemoved[position])
                continue;
            // Skips moving an entry onto itself, which could empty its strings.
            if (kept != position)
                m_entries[kept] = std::move(m_entries[position]);
            ++kept;
        }
        m_entries.resize(kept);
    }
    // A copy would compact the same list a second time with its own flags.
    EntryEditor(const EntryEditor&) = delete;
    EntryEditor& operator=(const EntryEditor&) = delete;

    void set(const std::string& key, Entry entry)
    {
        // The current size is the position that a new entry gets, since it is appended below; for
        // a known key the index is left as it was.
        auto [found, isNew] = m_positions.try_emplace(key, m_entries.size());
        if (!isNew) {
            m_entries[found->second].second = std::move(entry);
            return;
        }
        m_entries.emplace_back(key, std::move(entry));
        m_isRemoved.push_back(false);
    }
    // A key that is not there changes nothing.
    void remove(const std::string& key)
    {
        auto found = m_positions.find(key);
        if (found == m_positions.end())
            return;
        m_isRemoved[found->second] = true;
        // With the key gone from the index, a later set appends a new entry instead of writing
        // into the one about to be dropped: from a, b, removing a and setting it again gives b, a.
        m_positions.erase(found);
    }

private:
    Entries& m_entries;
    std::vector<bool> m_isRemoved;
    std::map<std::string, size_t, std::less<>> m_positions;
};

} // namespace

// A known key keeps its place in the list and a new one goes to the end. The search is linear,
// which suits the short fixed sets of keys it is called with.
void AdParametersService::setEntry(Entries& entries, const std::string& key, Entry entry)
{
    auto found = std::find_if(entries.begin(), entries.end(), [&](auto& pair) { return pair.first == key; });
    if (found != entries.end())
        found->second = std::move(entry);
    else
        entries.emplace_back(key, std::move(entry));
}

void AdParametersService::removeEntry(Entries& entries, const std::string& key)
{
    std::erase_if(entries, [&](auto& pair) { return pair.first == key; });
}

// "rmid" is the one entry stored as fixed text: the settings' guid is read once here, so a later
// change does not reach this service. "ord" stays bound to the shared number until
// resetOrdParameter replaces it with a fixed one.
void AdParametersService::loadParametersMap()
{
    // Each key that a rebuild sets is bound to its operation from the start, so a fresh service
    // answers the same values as a rebuilt one; "tile", "pos", "zcs" and "piq" name nothing until a
    // slot parameter or a location attribute gives them a value.
    Entries entries {
        { "cnd", path("conditionText") },
        { "tmp", path("temperatureIncrementsText") },
        { "tmpr", path("temperatureRangesText") },
        { "wind", path("windSpeed") },
        { "hmid", path("humidity") },
        { "uv", path("uvIndex") },
        { "plln", path("pollen") },
        { "cc", path("countryCode") },
        { "st", path("state") },
        { "zip", path("postalCode") },
        { "dma", path("dma") },
        { "locale", path("locale") },
        { "cid", path("claritas") },
        { "tile", path("tile") },
        { "pos", path("position") },
        { "ver", path("version") },
        { "zcs", path("hyperLocal") },
        { "piq", path("placeIQ") },
        { "ord", path("dfpRandomNumber") },
        { "lat", path("latitude") },
        { "lng", path("longitude") },
        { "vw", path("vwString") },
        { "sev", path("severe") },
        { "ftl", path("launchTypeString") },
        { "rmid", given(normalizeName(NRVSettingsService::sharedInstance()->guid()).value_or("")) },
    };
    // "size" and "adunit" are not property names either, so both keys read as missing until
    // setAdSubstutionsWithSizeAdUnit stores their texts.
    Entries additional {
        { "car", path("carrier") },
        { "os", path("deviceOS") },
        { "dvice", path("dvice") },
        { "sz", path("size") },
        { "adunit", path("adunit") },
    };
    storeMap(std::move(entries));
    storeAdditional(std::move(additional));
}

// Starts from the current map, so slot parameters under other keys survive a rebuild. The
// location's attributes go in first and the bound keys after them, so an attribute or slot
// parameter named "cnd" gives way to the property again.
platform::Value AdParametersService::buildLocationRelatedParameters()
{
    Entries entries = *map();
    auto attributes = NRVHyperLocalService::sharedInstance()->intelligenceParameterDictionary();
    if (auto* dictionary = attributes.dictionary()) {
        // The editor ends with this block, before setEntry below appends to the same list.
        EntryEditor<Entries, Entry> editor(entries);
        for (auto& [name, value] : *dictionary) {
            auto key = name.stringValue();
            // An attribute whose value has no text is stored as empty text and reads as missing;
            // skipping it would leave the value of an earlier place standing.
            if (key)
                editor.set(*key, given(textOfValue(value).value_or("")));
        }
    }
    // "h2o" and "map" are not among the keys loaded at construction. Unless a slot or an attribute
    // supplied them, targetingValueForName finds nothing under these names before the first
    // rebuild.
    const std::pair<const char*, const char*> bound[] = {
        { "cnd", "conditionText" },
        { "tmp", "temperatureIncrementsText" },
        { "tmpr", "temperatureRangesText" },
        { "wind", "windSpeed" },
        { "hmid", "humidity" },
        { "uv", "uvIndex" },
        { "plln", "pollen" },
        { "ver", "version" },
        { "locale", "locale" },
        { "lat", "latitude" },
        { "lng", "longitude" },
        { "cc", "countryCode" },
        { "st", "state" },
        { "zip", "postalCode" },
        { "dma", "dma" },
        { "cid", "claritas" },
        { "vw", "vwString" },
        { "ftl", "launchTypeString" },
        { "sev", "severe" },
        { "h2o", "rainStartStop" },
        { "map", "mapLayer" },
    };
    for (auto& [key, property] : bound)
        setEntry(entries, key, path(property));
    storeMap(std::move(entries));

    Entries additional = *this->additional();
    setEntry(additional, "car", path("carrier"));
    setEntry(additional, "dvice", path("dvice"));
    setEntry(additional, "os", path("deviceOS"));
    storeAdditional(std::move(additional));
    return parametersMap();
}

// Lays the slot's parameters over the current map and returns the evaluated result. A parameter
// without a name is skipped, and one without a value takes its key out of the map, so the key is
// absent from the result rather than present as missing. With no slot the map stays as it is.
platform::Value AdParametersService::buildSlotParameterDictionaryForSlot(const std::shared_ptr<const NRVAdSlot>& slot)
{
    if (slot) {
        Entries entries = *map();
        {
            // The inner block ends the editor before storeMap takes the list. Otherwise the
            // removed entries would be stored, and the editor would then work on a list that has
            // been moved away.
            EntryEditor<Entries, Entry> editor(entries);
            for (auto& parameter : slot->parameters()) {
                if (!parameter->name())
                    continue;
                if (parameter->value())
                    editor.set(*parameter->name(), given(*parameter->value()));
                else
                    editor.remove(*parameter->name());
            }
        }
        storeMap(std::move(entries));
    }
    return parametersMap();
}

void AdParametersService::setAdSubstutionsWithSizeAdUnit(
    double width, double height, const std::optional<std::string>& adUnit)
{
    Entries additional = *this->additional();
    // The sides are rounded to whole numbers: 320 by 50 gives "320x50".
    setEntry(additional, "sz", given(platform::format("%1.0fx%1.0f", width, height)));
    if (adUnit)
        setEntry(additional, "adunit", given(*adUnit));
    else
        removeEntry(additional, "adunit");
    storeAdditional(std::move(additional));
}

// Draws a new shared number and fixes it as text in this service's "ord", so a later draw by
// another service no longer changes it here.
std::string AdParametersService::resetOrdParameter()
{
    updateDfpRandomNumber();
    // Read once, so that the number returned is the one stored.
    auto number = dfpRandomNumber();
    Entries entries = *map();
    setEntry(entries, "ord", given(number));
    storeMap(std::move(entries));
    return number;
}

// Hands out a snapshot: a later storeMap swaps the pointer and leaves the list that the caller
// holds unchanged.
std::shared_ptr<const AdParametersService::Entries> AdParametersService::map() const
{
    std::lock_guard lock(m_lock);
    return m_parametersMap;
}

std::shared_ptr<const AdParametersService::Entries> AdParametersService::additional() const
{
    std::lock_guard lock(m_lock);
    return m_additionalParameters;
}

// List and index are built before the lock is taken and swapped in together under it, because an
// index used with another list would point at the wrong entries. The keys must be read before the
// list is moved away.
void AdParametersService::storeMap(Entries entries)
{
    auto index = std::make_shared<std::map<std::string, size_t, std::less<>>>();
    for (size_t position = 0; position < entries.size(); ++position)
        index->emplace(entries[position].first, position);
    // emplace above kept the first position of a repeated key, as EntryEditor does.
    auto stored = std::make_shared<const Entries>(std::move(entries));
    std::lock_guard lock(m_lock);
    m_parametersMap = std::move(stored);
    m_parametersIndex = std::move(index);
}

// No index is kept here, as lookup by a single name goes to the parameters map only.
void AdParametersService::storeAdditional(Entries entries)
{
    auto stored = std::make_shared<const Entries>(std::move(entries));
    std::lock_guard lock(m_lock);
    m_additionalParameters = std::move(stored);
}

// The result is empty only if kMissingValue is. Evaluating a property can take m_lock, as
// location() does, so callers must have released it by then.
std::string AdParametersService::valueOfEntry(const Entry& entry) const
{
    if (!entry.isPropertyPath)
        return entry.text.empty() ? std::string(kMissingValue) : entry.text;
    auto text = textOfValue(valueForKeyPath(entry.text));
    return text && !text->empty() ? *text : std::string(kMissingValue);
}

// Each key of the list gets a text, so a property without data appears as missing and not as a
// gap.
platform::Value AdParametersService::valuesOf(const Entries& entries) const
{
    platform::Value::Dictionary values;
    for (auto& [key, entry] : entries)
        values.set(key, valueOfEntry(entry));
    return platform::Value(std::move(values));
}

platform::Value AdParametersService::parametersMap() const { return valuesOf(*map()); }

platform::Value AdParametersService::additionalParameters() const { return valuesOf(*additional()); }

// The additional parameters win where both lists have a key: a slot parameter named "sz" is
// replaced by the ad's size.
platform::Value AdParametersService::adSubstitutions() const
{
    auto substitutions = parametersMap();
    auto over = additionalParameters();
    for (auto& [key, value] : *over.dictionary())
        substitutions.set(key, value);
    return substitutions;
}

// No result means that the map has no such key; a key whose property has no data answers
// kMissingValue instead. tokenValue joins the two cases.
std::optional<std::string> AdParametersService::targetingValueForName(const std::string& name) const
{
    std::shared_ptr<const Entries> entries;
    std::shared_ptr<const std::map<std::string, size_t, std::less<>>> index;
    {
        // List and index are taken under one lock so that they come from the same storeMap. The
        // value is evaluated after the lock is released.
        std::lock_guard lock(m_lock);
        entries = m_parametersMap;
        index = m_parametersIndex;
    }
    // There is no index until storeMap has run once.
    if (!index)
        return std::nullopt;
    auto found = index->find(name);
    if (found == index->end())
        return std::nullopt;
    return valueOfEntry((*entries)[found->second].second);
}

std::string AdParametersService::tokenValue(const std::string& name) const
{
    return targetingValueForName(name).value_or(kMissingValue);
}

// Fills tokens of the form %%name%% from the parameters map. In "a=%%cc%%&b" the name starts at 4,
// the next percent sign is at 6, and reading goes on at 8; with "us" for cc the result is
// "a=us&b". An unknown name is filled with the missing value.
std::string AdParametersService::replaceTokensInString(std::string_view text) const
{
    std::string result;
    size_t index = 0;
    while (index < text.size()) {
        char character = text[index];
        if (character != '%') {
            result += character;
            ++index;
            continue;
        }
        // Covers a percent sign at the very end as well: "50%" becomes "50".
        if (index + 1 >= text.size() || text[index + 1] != '%') {
            // A lone "%" is dropped.
            ++index;
            continue;
        }
        size_t nameStart = index + 2;
        size_t close = text.find('%', nameStart);
        // An unclosed token takes the rest of the text as its name, so nothing after it is copied.
        size_t nameEnd = close == std::string_view::npos ? text.size() : close;
        result += platform::percentEscapeURIComponent(
            tokenValue(std::string(text.substr(nameStart, nameEnd - nameStart))));
        // The closing "%" and the character after it (the second closing "%" of a well-formed token).
        index = close == std::string_view::npos ? text.size() : close + 2;
    }
    // A token closed by one percent sign at the very end puts the index one past the size, which
    // the loop condition also accepts as the end.
    return result;
}

// Works on given values instead of this service's map and is stricter than replaceTokensInString:
// a token must end in two percent signs, and a lone one is copied as it stands.
std::string AdParametersService::addressFillingTokensWithSubstitutions(
    std::string_view address, const platform::Value& substitutions)
{
    std::string result;
    size_t position = 0;
    while (position < address.size()) {
        size_t start = address.find("%%", position);
        // Searching from two characters further on keeps the opening mark from being taken for the
        // closing one.
        size_t end = start == std::string_view::npos ? std::string_view::npos : address.find("%%", start + 2);
        // With no complete token left, the rest is copied as it is, including an unclosed
        // "%%name".
        if (end == std::string_view::npos) {
            result += address.substr(position);
            break;
        }
        result += address.substr(position, start - position);
        auto* value = substitutions.find(address.substr(start + 2, end - start - 2));
        auto text = value ? textOfValue(*value) : std::nullopt;
        // An unknown name, an empty text and a value without text all fill in the missing value,
        // so the token itself does not stay in the address.
        result += platform::percentEscapeURIComponent(text && !text->empty() ? *text : std::string(kMissingValue));
        position = end + 2;
    }
    return result;
}

std::string AdParametersService::userAgent() const
{
    auto bundleIdentifier = NRVMainBundle::stringForInfoDictionaryKey("CFBundleIdentifier").value_or("");
    std::string model = UIDeviceKZ::isTablet() ? "iPad" : "iPhone";
    auto text = platform::format("%@/%@ (%@; %@ %@; %@)", bundleIdentifier, version(), model,
        platform::Device::systemName(), platform::Device::systemVersion(), locale());
    // Replaced after formatting, so that the dots of the bundle identifier and of the system
    // version are covered too.
    return replacingCharacters(std::move(text), ".", '_');
}

std::optional<std::string> AdParametersService::normalizeName(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    return NRVBeaconService::normalizeName(*name);
}

// Splits at the first dot: "location.state" asks the place for "state". "location" is handled here
// because it is not in the property table, so the bare word without a dot reads as missing. This
// local copy of the pointer keeps the place alive during the read even if setLocation swaps it.
platform::Value AdParametersService::valueForKeyPath(std::string_view keyPath) const
{
    auto dot = keyPath.find('.');
    auto first = keyPath.substr(0, dot);
    if (dot == std::string_view::npos)
        return valueForKey(first);
    auto rest = keyPath.substr(dot + 1);
    if (first == "location") {
        auto place = location();
        if (!place)
            return valueForUndefinedKey(rest);
        // The place record answers "nl" for a name it does not have; deeper names are not followed.
        if (rest.find('.') != std::string_view::npos)
            return valueForUndefinedKey(rest);
        return place->valueForKey(rest);
    }
    // Any other first part must give a dictionary, as "parametersMap.cc" does. What follows the
    // first dot is used as a single key, even if it has dots itself.
    auto value = valueForKey(first);
    if (!value.isDictionary())
        return valueForUndefinedKey(rest);
    auto* found = value.find(rest);
    return found ? *found : valueForUndefinedKey(rest);
}

platform::Value AdParametersService::valueForKey(std::string_view key) const
{
    auto& table = properties();
    auto found = table.find(key);
    if (found == table.end())
        return valueForUndefinedKey(key);
    return found->second(*this);
}

// Answers the missing value instead of raising, which is what lets entries name properties that do
// not exist.
platform::Value AdParametersService::valueForUndefinedKey(std::string_view) const
{
    return platform::Value(kMissingValue);
}

const std::map<std::string, std::shared_ptr<SevereParameterRule>>& AdParametersService::severeMap()
{
    static const auto* rules = new std::map<std::string, std::shared_ptr<SevereParameterRule>>();
    return *rules;
}

// Sixteen decimal digits kept as text, because leading zeros count.
std::string AdParametersService::randomNumber()
{
    auto random = platform::RandomSource::shared();
    std::string digits;
    for (int index = 0; index < 16; ++index)
        digits += static_cast<char>('0' + random->nextUInt32() % 10);
    return digits;
}

std::string AdParametersService::dfpRandomNumber()
{
    auto& number = orderNumber();
    std::lock_guard lock(number.lock);
    // The digits are empty before the first draw and after a reset.
    if (number.digits.empty())
        number.digits = randomNumber();
    return number.digits;
}

void AdParametersService::updateDfpRandomNumber()
{
    // Drawn before the lock is taken, so the lock covers only the swap.
    auto digits = randomNumber();
    auto& number = orderNumber();
    std::lock_guard lock(number.lock);
    number.digits = std::move(digits);
}

std::shared_ptr<NRVLocation> AdParametersService::location() const
{
    std::lock_guard lock(m_lock);
    return m_location;
}

// Does not touch the stored lists: entries bound to a property read the new place the next time
// they are evaluated. Attributes taken from NRVHyperLocalService stay until they are set again.
void AdParametersService::setLocation(std::shared_ptr<NRVLocation> location)
{
    std::lock_guard lock(m_lock);
    m_location = std::move(location);
}

std::optional<std::string> AdParametersService::mapLayer() const
{
    std::lock_guard lock(m_lock);
    return m_mapLayer;
}

void AdParametersService::setMapLayer(std::optional<std::string> mapLayer)
{
    std::lock_guard lock(m_lock);
    m_mapLayer = std::move(mapLayer);
}

int32_t AdParametersService::vwCount() const
{
    std::lock_guard lock(m_lock);
    return m_vwCount;
}

void AdParametersService::setVwCount(int32_t count)
{
    std::lock_guard lock(m_lock);
    m_vwCount = count;
}

int32_t AdParametersService::launchType() const
{
    std::lock_guard lock(m_lock);
    return m_launchType;
}

void AdParametersService::setLaunchType(int32_t type)
{
    std::lock_guard lock(m_lock);
    m_launchType = type;
}

namespace {

// The place's current conditions, or nothing: a missing record reads as zero.
std::shared_ptr<NRVCurrentConditions> conditionsOf(const std::shared_ptr<NRVLocation>& place)
{
    return place ? place->currentConditions() : nullptr;
}

} // namespace

// Groups the icon codes under a few words. Codes without a group, 19 to 25 and 44 among them, read
// as missing. With no place or no conditions the code is 0, which belongs to "thdr", so the answer
// is then not the missing value.
std::string AdParametersService::conditionText() const
{
    auto conditions = conditionsOf(location());
    int32_t icon = conditions ? conditions->weatherIconNumber() : 0;
    switch (icon) {
    case 0:
    case 3:
    case 4:
    case 17:
    case 35:
    case 37:
    case 38:
    case 47:
        return "thdr";
    case 1:
    case 2:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 39:
    case 40:
    case 45:
        return "rain";
    case 7:
    case 8:
    case 10:
    case 18:
        return "ice";
    case 13:
    case 14:
    case 15:
    case 16:
    case 41:
    case 42:
    case 43:
    case 46:
        return "snow";
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        return "cld";
    case 31:
    case 33:
        return "clr";
    case 32:
    case 34:
    case 36:
        return "sun";
    default:
        return kMissingValue;
    }
}

// Names the ten-degree step and its half: 72 gives "70l" and 78 gives "70h". Outside 20 to 100 the
// value is missing, which includes absent conditions, as they read as 0.
std::string AdParametersService::temperatureIncrementsText() const
{
    auto conditions = conditionsOf(location());
    int32_t temperature = conditions ? conditions->temperature() : 0;
    if (temperature < 20 || temperature > 100)
        return kMissingValue;
    // For 95 to 99 the format below would give the same text; the case matters for 100, which
    // would become "100l".
    if (temperature >= 95)
        return "90h";
    return platform::format("%d%@", temperature / 10 * 10, temperature % 10 >= 5 ? "h" : "l");
}

// The tests rise, so each one needs only its upper bound: 55 is "thaw" and 56 is "cool". There is
// no missing case; absent conditions read as 0 and give "icy".
std::string AdParametersService::temperatureRangesText() const
{
    auto conditions = conditionsOf(location());
    int32_t temperature = conditions ? conditions->temperature() : 0;
    if (temperature < 32)
        return "icy";
    if (temperature < 41)
        return "cold";
    if (temperature < 56)
        return "thaw";
    if (temperature < 70)
        return "cool";
    if (temperature < 80)
        return "mod";
    if (temperature < 90)
        return "warm";
    if (temperature < 100)
        return "hot";
    return "xhot";
}

// 5 and above is "hi"; a lower index cannot be told from absent data.
std::string AdParametersService::uvIndex() const
{
    auto conditions = conditionsOf(location());
    return (conditions ? conditions->uvIndex() : 0) < 5 ? kMissingValue : "hi";
}

// 6 to 29 is "lo" and 30 upwards is "hi"; calm air and absent data both read as missing.
std::string AdParametersService::windSpeed() const
{
    auto conditions = conditionsOf(location());
    int32_t speed = conditions ? conditions->windSpeed() : 0;
    if (speed < 6)
        return kMissingValue;
    return speed < 30 ? "lo" : "hi";
}

// 0 stands for no reading, 1 to 60 is "lo" and 61 upwards is "hi".
std::string AdParametersService::humidity() const
{
    auto conditions = conditionsOf(location());
    int32_t humidity = conditions ? conditions->humidity() : 0;
    if (humidity == 0)
        return kMissingValue;
    return humidity < 61 ? "lo" : "hi";
}

// Unlike wind and humidity this has no missing case: without a place or pollen data the value is 0
// and gives "lo". 2 and 3 give "me".
std::string AdParametersService::pollen() const
{
    auto place = location();
    uint32_t value = place && place->pollenData() ? place->pollenData()->basicPollenValue() : 0;
    if (value < 2)
        return "lo";
    return value < 4 ? "me" : "hi";
}

// Here and in the four operations that follow, having no place gives the same answer as a place
// whose field is absent or empty.
std::string AdParametersService::countryCode() const
{
    auto place = location();
    return textOrMissing(place ? place->countryCode() : std::nullopt);
}

std::string AdParametersService::state() const
{
    auto place = location();
    return textOrMissing(place ? place->state() : std::nullopt);
}

std::string AdParametersService::postalCode() const
{
    auto place = location();
    return textOrMissing(place ? place->postalCode() : std::nullopt);
}

std::string AdParametersService::dma() const
{
    auto place = location();
    return textOrMissing(place ? place->dma() : std::nullopt);
}

std::string AdParametersService::claritas() const
{
    auto place = location();
    return textOrMissing(place ? place->claritasID() : std::nullopt);
}

std::string AdParametersService::locale() const { return NSLocaleKZ::normalizedLocaleIdentifier(); }

// A device type starting with "iPad" and a short version of 3.2 give "ipadstandard_3_2". Any other
// device counts as "iphone", and without a short version the text ends at the underscore.
std::string AdParametersService::version() const
{
    auto model = platform::lowercaseString(UIDeviceKZ::deviceType());
    std::string family = model.starts_with("ipad") ? "ipad" : "iphone";
    auto shortVersion = NRVMainBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
    return replacingCharacters(platform::format("%@%@_%@", family, "standard", shortVersion), ".", '_');
}

// Comes from the device's own fix, asked for at each call, and not from the place set with
// setLocation.
std::string AdParametersService::latitude() const
{
    auto fix = AdGPSLocationSource::gpsLocation();
    return coordinateText(fix ? std::optional<double>(fix->latitude) : std::nullopt);
}

std::string AdParametersService::longitude() const
{
    auto fix = AdGPSLocationSource::gpsLocation();
    return coordinateText(fix ? std::optional<double>(fix->longitude) : std::nullopt);
}

// -1 to 3 are written as numbers; a count of 4 or more reads as missing.
std::string AdParametersService::vwString() const
{
    int32_t count = vwCount();
    return count >= -1 && count <= 3 ? platform::format("%d", count) : std::string(kMissingValue);
}

std::string AdParametersService::launchTypeString() const
{
    switch (launchType()) {
    case 1:
        return "new";
    case 2:
        return "upgrade";
    default:
        return kMissingValue;
    }
}

// Alerts are joined by commas in their order. A null alert, or one without a rule or a rule's
// value, contributes "oth", so two such alerts give "oth,oth".
std::string AdParametersService::severe() const
{
    auto place = location();
    if (!place || place->severeWeatherAlerts().empty())
        return kMissingValue;
    auto& rules = severeMap();
    std::string text;
    for (auto& alert : place->severeWeatherAlerts()) {
        std::optional<std::string> value;
        if (alert) {
            // An alert without a phenomena code is looked up under the empty text.
            auto rule = rules.find(alert->phenomenaCode().value_or(""));
            if (rule != rules.end() && rule->second)
                value = rule->second->valueForAlert(*alert);
        }
        if (!text.empty())
            text += ",";
        text += value.value_or("oth");
    }
    return text;
}

// The first forecast with a type from 1 to 4 decides; a null forecast counts as type 0 and is
// passed over. When none fits, or there is no place, the answer is "0" and not the missing value.
std::string AdParametersService::rainStartStop() const
{
    auto place = location();
    if (place) {
        for (auto& forecast : place->precipForecasts()) {
            int32_t type = forecast ? forecast->eventType() : 0;
            if (type >= 1 && type <= 4)
                return platform::format("%d", type);
        }
    }
    return "0";
}

std::string AdParametersService::mapLayerText() const { return textOrMissing(mapLayer()); }

std::string AdParametersService::carrier() const
{
    auto name = normalizeName(platform::Device::carrierName());
    // Lowercased after normalizing; an absent carrier name stays absent up to textOrMissing.
    return textOrMissing(name ? std::optional<std::string>(platform::lowercaseString(*name)) : std::nullopt);
}

// The comma is replaced as well, since model names contain one: "iPhone6,1" becomes "iPhone6_1",
// with its capitals kept.
std::string AdParametersService::deviceType() const
{
    return replacingCharacters(platform::Device::hardwareModel(), ".,", '_');
}

std::string AdParametersService::deviceOS() const
{
    return replacingCharacters("ios_" + platform::Device::systemVersion(), ".", '_');
}

// Joins two texts already cleared of dots: "iPhone6,1" with system 7.1 gives "iPhone6_1_ios_7_1".
std::string AdParametersService::dvice() const { return platform::format("%@_%@", deviceType(), deviceOS()); }

std::string AdParametersService::time() const
{
    // Hours run from 00 to 23 with a leading zero, as in "09:05".
    return platform::DateFormatter::fixedFormat("HH:mm").stringFromDate(platform::Date::now());
}

std::string AdParametersService::day() const
{
    return platform::DateFormatter::fixedFormat("EEE").stringFromDate(platform::Date::now());
}

// Only models starting with "iPhone" give "iph". The default here is the opposite of the one in
// version(), which counts whatever is not an iPad as "iphone".
std::string AdParametersService::deviceFamily() const
{
    return platform::lowercaseString(platform::Device::hardwareModel()).starts_with("iphone") ? "iph" : "notiph";
}

std::string AdParametersService::adsEnabled() const { return "ads_y"; }

// Has no value, so the "guid" property reads as missing; the settings' guid goes into the map
// under "rmid".
std::optional<std::string> AdParametersService::guid() const { return std::nullopt; }
