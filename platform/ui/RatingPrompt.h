#pragma once

#include "platform/base/Object.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// What the rating-prompt kit remembers across launches.
struct RatingPromptState {
    std::optional<Date> firstUseDate;
    int64_t useCount { 0 };
    int64_t significantEventCount { 0 };
    bool declinedToRate { false };
    bool ratedCurrentVersion { false };
    std::optional<Date> reminderRequestDate;
};

// The rating-prompt kit's prompt controller. The application tells it about launches, returns to
// the foreground and significant events; when prompting is allowed and its conditions hold it
// shows the prompt, whose three answers (rate, remind me later, no thanks) end up in the recorded
// state. An application specialises the conditions, the message and the waiting time.
//
// The recorded state belongs to the kit, not to one controller: every controller reads and
// writes the same state, and tests set it directly. It starts empty in every test.
class RatingPrompt : public Object {
    PLATFORM_OBJECT(RatingPrompt, Object)
public:
    static constexpr int64_t kDefaultUsesUntilPrompt = 20;
    static constexpr double kDefaultDaysUntilPrompt = 30;
    static constexpr double kReminderInterval = 86400;

    static RatingPromptState state();
    static void setState(RatingPromptState);

    // The controller that the kit's class-level events reach; a plain one until the application
    // installs its own.
    static std::shared_ptr<RatingPrompt> sharedInstance();
    static void setSharedInstance(std::shared_ptr<RatingPrompt>);

    RatingPrompt() = default;

    // Each counts one use (and records the first use when none is recorded), then prompts when
    // `canPromptForRating` and the conditions hold.
    void appLaunched(bool canPromptForRating); // appLaunched:
    void appEnteredForeground(bool canPromptForRating); // appEnteredForeground:
    // Counts one significant event, then prompts as above.
    void userDidSignificantEvent(bool canPromptForRating); // userDidSignificantEvent:

    // The kit's own rule: enough time since the first use, enough uses, neither declined nor rated,
    // and a day since a reminder was asked for.
    virtual bool ratingConditionsHaveBeenMet() const;
    virtual std::string ratingMessage() const;
    // Seconds from the first use until the first prompt.
    virtual double daysUntilPrompt() const;

    // The prompt on screen, if any, and how many prompts were shown.
    bool isPromptShowing() const { return m_isPromptShowing; }
    const std::string& shownMessage() const { return m_shownMessage; }
    int promptCount() const { return m_promptCount; }

    // The user's answers to the prompt.
    void rate();
    void remindLater();
    void decline();

private:
    void countUse();
    void promptIfAllowed(bool canPromptForRating);

    bool m_isPromptShowing { false };
    std::string m_shownMessage;
    int m_promptCount { 0 };
};

} // namespace platform
