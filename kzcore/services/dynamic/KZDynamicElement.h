#pragma once

#include "kzcore/foundation/KZJSONObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One element of the dynamic-element document: the class to create, the options the new object
// receives and the months in which the element is active. Only the classes and options of
// `KZDynamicElementClasses` are accepted. Immutable once populated.
//
// An element answers its configured class name as `className`, not its own.
class KZDynamicElement : public KZJSONObject {
public:
    static constexpr const char* kMonthNames[12]
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };

    // Nothing when the object is not a usable element.
    static std::shared_ptr<KZDynamicElement> dynamicElementFromJSON(const platform::Value&); // dynamicElementFromJSON:

    // All twelve months active, no class name, no options.
    KZDynamicElement();

    std::string className() const override { return m_className; }
    const platform::Value& options() const { return m_options; }

    // A new object of the element's class with every option set.
    std::shared_ptr<platform::Object> instanceOfElement() const;
    bool populateWithJSON(const platform::Value&); // populateWithJSON:
    bool processActiveMonthsUsingDictionary(const platform::Value&); // processActiveMonthsUsingDictionary:
    // Switches one month on by its three-letter name (any case).
    bool updateActiveMonthsWithMonth(const std::optional<std::string>& month); // updateActiveMonthsWithMonth:
    // The flag of the current month of the Gregorian calendar.
    bool isActiveNow() const;

    const std::array<uint8_t, 12>& activeMonths() const { return m_activeMonths; }

private:
    static std::optional<int> monthIndex(std::string_view);
    // One item of the list: a month, or a range of months "jun-aug" that may wrap over the year end.
    bool processMonthItem(const std::string& item, const std::string& list);

    std::array<uint8_t, 12> m_activeMonths;
    platform::Value m_options;
    std::string m_className;
};
