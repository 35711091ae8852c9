#pragma once

#include "kzcore/services/KZFileBasedService.h"
#include "kzcore/services/dynamic/KZDynamicElement.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A remotely configured list of dynamic elements. The document groups elements by the locales
// they apply to; the service keeps the list of the group that fits the device's locale best,
// fetches the document once a calendar day, and announces every new list.
class KZDynamicElementService : public KZFileBasedService {
    PLATFORM_OBJECT(KZDynamicElementService, KZFileBasedService)
public:
    using Elements = std::vector<std::shared_ptr<KZDynamicElement>>;

    static constexpr const char* kKZDynamicElementServiceElementsChangedNotification
        = "kKZDynamicElementServiceElementsChangedNotification";
    // The name under which the calendar-day rule keeps its last refresh.
    static constexpr const char* kRefreshRuleName = "KZDynamicElementService";

    static std::shared_ptr<KZDynamicElementService> sharedInstance();

    KZDynamicElementService();

    std::string name() const override { return "KZ Dynamic Element Service"; }
    std::string fileVersion() const override { return "1.0"; }
    bool updateServiceWithJSON(const platform::Value& root) override; // updateServiceWithJSON:
    // The element list of the best group for the device's locale; nothing refuses the document.
    std::optional<Elements> buildElementsArrayFromJSON(
        const platform::Value& root) const; // buildElementsArrayFromJSON:
    // 5 for the device's exact locale, 4 for its language or region with a wildcard, 1 for a full
    // wildcard, 0 for none of these, -1 for a list that cannot be used.
    int calculateLocaleMatch(const platform::Value& locales) const; // calculateLocaleMatch:
    // The elements in document order, or nothing as soon as one is rejected.
    std::optional<Elements> processElementsUsingArray(const platform::Value& array) const; // processElementsUsingArray:

    // The list of the last accepted document, replaced as a whole; null until one was accepted.
    std::shared_ptr<const Elements> elements() const;

private:
    mutable std::mutex m_elementsLock;
    std::shared_ptr<const Elements> m_elements;
};
