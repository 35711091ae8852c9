/*
 * Reads the description of a dynamic element from JSON (a class name, options and an optional list
 * of active months) and later creates the object it describes. Only classes registered in
 * KZDynamicElementClasses are accepted, and options are checked against the class's table while
 * reading, so that creation can apply them without checking again. The months end up as twelve
 * flags, which isActiveNow() compares with the current date. An element has to be populated before
 * an instance is requested, as the class name is empty until then.
 */
#include "kzcore/services/dynamic/KZDynamicElement.h"

#include "kzcore/services/dynamic/KZDynamicElementClasses.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Keeps empty parts, so "jun," gives "jun" and "", and an empty text gives one empty part. The
// callers skip the blanks.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string lowercasedASCII(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::shared_ptr<KZDynamicElement> KZDynamicElement::dynamicElementFromJSON(const platform::Value& json)
{
    auto element = std::make_shared<KZDynamicElement>();
    if (!element->populateWithJSON(json))
        return nullptr;
    return element;
}

KZDynamicElement::KZDynamicElement()
    : m_options(platform::Value::makeDictionary())
{
    // Active all year unless a month list says otherwise.
    m_activeMonths.fill(1);
}

std::shared_ptr<platform::Object> KZDynamicElement::instanceOfElement() const
{
    PLATFORM_ASSERT(!m_className.empty(), "Class Name cannot be nil.");
    // Looked up again by name, so null is still a possible answer here and goes back to the
    // caller.
    auto* elementClass = KZDynamicElementClasses::classNamed(m_className);
    if (!elementClass)
        return nullptr;
    auto instance = elementClass->create();
    // The options were checked against the class when the element was read.
    for (auto& [key, value] : *m_options.dictionary())
        elementClass->options.at(*key.string()).set(*instance, value);
    return instance;
}

// Class and options are assigned only after every option has passed, but the months are handled
// last and may fail once those are set. After false the element must be dropped, as
// dynamicElementFromJSON() does.
bool KZDynamicElement::populateWithJSON(const platform::Value& json)
{
    if (!ensureObjectIsDictionary(json))
        return false;
    auto name = stringNamedFromDictionary("class", json);
    if (!name)
        return false;
    auto* elementClass = KZDynamicElementClasses::classNamed(*name);
    if (!elementClass) {
        platform::logFormat("Dynamic element class %@ is not allowed", *name);
        return false;
    }
    auto options = dictionaryFromJSONUsingKey(json, "options");
    // Collects only entries with text keys whose type has been checked. instanceOfElement() relies
    // on this when it dereferences the key and looks it up with at().
    platform::Value::Dictionary accepted;
    if (options) {
        for (auto& [key, value] : *options->dictionary()) {
            auto* keyText = key.string();
            if (!keyText)
                continue;
            auto option = elementClass->options.find(*keyText);
            if (option == elementClass->options.end()) {
                platform::logFormat("Dynamic element class %@ has no option %@", *name, *keyText);
                return false;
            }
            if (!KZDynamicElementClasses::isValueOfType(value, option->second.type)) {
                platform::logFormat("Dynamic element option %@ of %@ has the wrong type", *keyText, *name);
                return false;
            }
            accepted.set(key, value);
        }
    }
    m_className = *name;
    m_options = platform::Value(std::move(accepted));
    return processActiveMonthsUsingDictionary(json);
}

bool KZDynamicElement::processActiveMonthsUsingDictionary(const platform::Value& json)
{
    auto list = stringNamedFromDictionary("activeMonths", json);
    if (!list)
        return true;
    auto lowered = lowercasedASCII(*list);
    // Cleared only when a list is present, so a missing list leaves the flags as they are. A list
    // of nothing but commas sets no month at all.
    m_activeMonths.fill(0);
    for (auto& rawItem : split(lowered, ',')) {
        auto item = platform::trimWhitespaceAndNewlines(rawItem);
        if (item.empty())
            continue;
        if (!processMonthItem(item, *list))
            return false;
    }
    return true;
}

// Takes one trimmed, lower-cased entry, either a month such as "jun" or a range such as "jun-aug".
// The full list is passed along only for the log messages.
bool KZDynamicElement::processMonthItem(const std::string& item, const std::string& list)
{
    if (item.size() == 3)
        return updateActiveMonthsWithMonth(item);
    if (item.size() < 3) {
        platform::logFormat("Cannot decode value: %@", list);
        return false;
    }
    std::vector<int> ends;
    // Blank parts are dropped, so "-jun" leaves one end, which then serves as both first and last
    // and activates June alone.
    for (auto& rawPart : split(item, '-')) {
        auto part = platform::trimWhitespaceAndNewlines(rawPart);
        if (part.empty())
            continue;
        auto index = part.size() == 3 ? monthIndex(part) : std::nullopt;
        if (part.size() == 3 && !index) {
            platform::logFormat("Cannot recognize month for: %@", part);
            return false;
        }
        if (!index) {
            platform::logFormat("Cannot decode value: %@", list);
            return false;
        }
        ends.push_back(*index);
    }
    if (ends.empty()) {
        platform::logFormat("Cannot decode value: %@", list);
        return false;
    }
    // Three or more parts ("jun-jul-aug") name their months one by one.
    if (ends.size() > 2) {
        for (int named : ends)
            m_activeMonths[named] = 1;
        return true;
    }
    // Every month from the first end to the last, going on over the year end when the range
    // starts later in the year than it ends ("dec-feb" is December, January and February).
    int month = ends.front();
    while (true) {
        m_activeMonths[month] = 1;
        if (month == ends.back())
            return true;
        // Wraps from 11 to 0: "nov-jan" sets 10, 11 and 0, then stops. The loop always ends,
        // because both ends lie in 0-11 and the step passes through every month.
        month = (month + 1) % 12;
    }
}

// Returns a zero-based index, January being 0. It lower-cases the name itself, so callers may pass
// any case.
std::optional<int> KZDynamicElement::monthIndex(std::string_view name)
{
    auto lowered = lowercasedASCII(std::string(name));
    for (int index = 0; index < 12; ++index) {
        if (lowered == kMonthNames[index])
            return index;
    }
    return std::nullopt;
}

bool KZDynamicElement::updateActiveMonthsWithMonth(const std::optional<std::string>& month)
{
    PLATFORM_ASSERT(month, "month cannot be nil.");
    auto index = monthIndex(*month);
    if (!index) {
        platform::logFormat("Cannot recognize month for: %@", *month);
        return false;
    }
    m_activeMonths[*index] = 1;
    return true;
}

bool KZDynamicElement::isActiveNow() const
{
    auto month = platform::Calendar::gregorian().components(platform::Date::now()).month.value_or(1);
    // The calendar counts months from 1 and the flags from 0, so June (6) reads flag 5. The clamp
    // keeps the index inside the array, and a date without a month counts as January.
    return m_activeMonths[static_cast<size_t>(std::clamp(month, 1, 12) - 1)];
}
