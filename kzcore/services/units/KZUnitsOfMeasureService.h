#pragma once

#include "kzcore/services/KZService.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The core library's unit system: 0 English, 1 metric, 2 hybrid. A choice equal to the locale's
// own system is never stored, so the locale keeps deciding until the user picks something else.
class KZUnitsOfMeasureService : public KZService {
    PLATFORM_OBJECT(KZUnitsOfMeasureService, KZService)
public:
    static constexpr const char* kKZUnitsOfMeasureServiceValueKey = "kKZUnitsOfMeasureServiceValueKey";
    static constexpr const char* kKZUnitsOfMeasureServiceUserDefaultsUpgraded
        = "kKZUnitsOfMeasureServiceUserDefaultsUpgraded";
    static constexpr const char* kUpgradedMarker = "Upgraded";
    // The field's value while no choice is stored.
    static constexpr int32_t kNoStoredChoice = -1;

    static std::shared_ptr<KZUnitsOfMeasureService> sharedInstance();

    KZUnitsOfMeasureService();

    std::string name() const override { return "KZ Unit Of Measure Service"; }

    // The unit system in use: the stored choice, else the locale's. Never -1.
    int32_t uom() const;
    void setUom(int32_t); // setUom:
    // A temperature in the units in use, as whole degrees Fahrenheit.
    int32_t normalizeTemperature(int32_t) const; // normalizeTemperature:

    // The stored choice, -1 when the locale decides.
    int32_t storedUom() const { return m_uom.load(); }

private:
    std::atomic<int32_t> m_uom { kNoStoredChoice };
};
