#pragma once

#include "platform/ui/RatingPrompt.h"

#include <string>

// The application's rating prompt: its thresholds come from the downloaded configuration's rating
// numbers (each 0 while none was read), and its message from the string table.
class NRVRatingPrompter : public platform::RatingPrompt {
    PLATFORM_OBJECT(NRVRatingPrompter, platform::RatingPrompt)
public:
    static constexpr const char* kRatingMessageKey = "apprating.prompt.text";
    static constexpr double kReminderInterval = 86400;

    NRVRatingPrompter() = default;

    // Enough time since the first use, more uses and more significant events than configured,
    // neither declined nor rated, and a day since a reminder was asked for (none counts as long ago).
    bool ratingConditionsHaveBeenMet() const override;
    // The localised "apprating.prompt.text"; empty when the table lacks it.
    std::string ratingMessage() const override;
    // Seconds: the configured days times 86400.
    double daysUntilPrompt() const override;
};
