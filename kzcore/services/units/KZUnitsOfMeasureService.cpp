#include "kzcore/services/units/KZUnitsOfMeasureService.h"

#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/units/KZLegacySettings.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Log.h"
#include "platform/values/NumberText.h"

#include <cmath>

std::shared_ptr<KZUnitsOfMeasureService> KZUnitsOfMeasureService::sharedInstance()
{
    return registeredSharedInstance<KZUnitsOfMeasureService>();
}

KZUnitsOfMeasureService::KZUnitsOfMeasureService()
{
    // The choice moved here from the application's settings file; it is taken over once, on the
    // first launch after the upgrade that brought this service.
    if (KZApplicationVersionService::sharedInstance()->applicationUpgraded()
        && !KZServiceDefaults::objectForKey(kKZUnitsOfMeasureServiceUserDefaultsUpgraded)) {
        int32_t legacy = KZLegacySettings::sharedInstance()->unitOfMeasureSelection();
        m_uom.store(legacy);
        if (legacy != kNoStoredChoice)
            KZServiceDefaults::setObjectForKey(platform::Value(int64_t { legacy }), kKZUnitsOfMeasureServiceValueKey);
        KZServiceDefaults::setObjectForKey(
            platform::Value(kUpgradedMarker), kKZUnitsOfMeasureServiceUserDefaultsUpgraded);
        KZServiceDefaults::synchronize();
        return;
    }
    auto stored = KZServiceDefaults::objectForKey(kKZUnitsOfMeasureServiceValueKey);
    auto number = stored ? stored->int32Value() : std::nullopt;
    m_uom.store(number.value_or(kNoStoredChoice));
}

int32_t KZUnitsOfMeasureService::uom() const
{
    int32_t stored = m_uom.load();
    return stored == kNoStoredChoice ? NSLocaleKZ::unitOfMeasure() : stored;
}

void KZUnitsOfMeasureService::setUom(int32_t uom)
{
    // A unit system the data requests cannot name would reach every later request; it is refused.
    if (uom < NSLocaleKZ::UnitOfMeasureEnglish || uom > NSLocaleKZ::UnitOfMeasureHybrid) {
        platform::logFormat("Unknown unit of measure %@ ignored", uom);
        return;
    }
    if (uom == m_uom.load())
        return;
    int32_t stored = uom == NSLocaleKZ::unitOfMeasure() ? kNoStoredChoice : uom;
    m_uom.store(stored);
    if (stored == kNoStoredChoice)
        KZServiceDefaults::removeObjectForKey(kKZUnitsOfMeasureServiceValueKey);
    else
        KZServiceDefaults::setObjectForKey(platform::Value(int64_t { stored }), kKZUnitsOfMeasureServiceValueKey);
    KZServiceDefaults::synchronize();
}

int32_t KZUnitsOfMeasureService::normalizeTemperature(int32_t temperature) const
{
    if (uom() == NSLocaleKZ::UnitOfMeasureEnglish)
        return temperature;
    // Rounded half away from zero on both sides of zero, so -40 stays -40.
    return platform::int32OfReal(std::round(temperature * 1.8 + 32.0));
}
