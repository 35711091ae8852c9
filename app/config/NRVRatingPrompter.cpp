/*
 * Decides whether the rating prompt may come by holding the recorded prompt state against
 * thresholds read anew on each call, so a newly loaded configuration counts at once.
 */
#include "app/config/NRVRatingPrompter.h"

#include "app/config/NRVAppRatingConfig.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVMainBundle.h"

namespace {

struct Thresholds {
    int64_t days { 0 };
    int64_t uses { 0 };
    int64_t events { 0 };
};

Thresholds configuredThresholds()
{
    auto config = NRVAppRemoteConfigServiceIOS::sharedInstance()->appRatingConfig();
    // All zeros still ask for one use and one event, because the counts must exceed their
    // thresholds.
    if (!config)
        return {};
    return { config->daysUntilPrompt(), config->usesUntilPrompt(), config->eventsUntilPrompt() };
}

} // namespace

bool NRVRatingPrompter::ratingConditionsHaveBeenMet() const
{
    auto thresholds = configuredThresholds();
    auto recorded = state();
    auto now = platform::Date::now();
    // A first use not yet recorded is now.
    auto firstUse = recorded.firstUseDate.value_or(now);
    // With 2 days configured, 172800 seconds must have passed; exactly 172800 is enough.
    if (now.timeIntervalSinceDate(firstUse) < static_cast<double>(thresholds.days) * 86400)
        return false;
    // Equality is refused: with a threshold of 3, the fourth use is the first that passes.
    if (recorded.useCount <= thresholds.uses)
        return false;
    if (recorded.significantEventCount <= thresholds.events)
        return false;
    if (recorded.declinedToRate || recorded.ratedCurrentVersion)
        return false;
    return !recorded.reminderRequestDate
        || now.timeIntervalSinceDate(*recorded.reminderRequestDate) >= kReminderInterval;
}

std::string NRVRatingPrompter::ratingMessage() const
{
    // A look-up that finds no entry hands back the key itself.
    auto text = NRVMainBundle::localizedStringForKey(kRatingMessageKey);
    return text == kRatingMessageKey ? std::string() : text;
}

double NRVRatingPrompter::daysUntilPrompt() const { return static_cast<double>(configuredThresholds().days) * 86400; }
