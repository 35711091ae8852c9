/*
 * Counts uses and events in one process-wide record and decides from it whether a rating prompt
 * may show. An event updates the record under the store's lock, lets the lock go, and then reaches
 * promptIfAllowed, which asks the virtual conditions. An answer clears the showing mark on its own
 * controller and writes the outcome to the shared record, where other controllers read it too.
 */
#include "platform/ui/RatingPrompt.h"

#include "platform/base/CallRecorder.h"
#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    struct Store {
        std::mutex lock;
        RatingPromptState state;
        std::shared_ptr<RatingPrompt> sharedInstance;
    };

    Store& store()
    {
        // Made on first use and never deleted, so the pointer held by the reset hook stays valid.
        static Store* store = [] {
            auto* made = new Store;
            SingletonRegistry::shared().addResetHook([made] {
                // Declared before the lock, so it is destroyed after the lock is released and the
                // old controller's destructor runs outside it.
                std::shared_ptr<RatingPrompt> old;
                std::lock_guard lock(made->lock);
                made->state = {};
                old.swap(made->sharedInstance);
            });
            return made;
        }();
        return *store;
    }

} // namespace

RatingPromptState RatingPrompt::state()
{
    std::lock_guard lock(store().lock);
    return store().state;
}

void RatingPrompt::setState(RatingPromptState state)
{
    std::lock_guard lock(store().lock);
    store().state = std::move(state);
}

std::shared_ptr<RatingPrompt> RatingPrompt::sharedInstance()
{
    std::lock_guard lock(store().lock);
    if (!store().sharedInstance)
        store().sharedInstance = std::make_shared<RatingPrompt>();
    return store().sharedInstance;
}

void RatingPrompt::setSharedInstance(std::shared_ptr<RatingPrompt> prompt)
{
    std::lock_guard lock(store().lock);
    store().sharedInstance = std::move(prompt);
}

void RatingPrompt::countUse()
{
    std::lock_guard lock(store().lock);
    auto& state = store().state;
    if (!state.firstUseDate)
        state.firstUseDate = Date::now();
    ++state.useCount;
}

void RatingPrompt::appLaunched(bool canPromptForRating)
{
    countUse();
    promptIfAllowed(canPromptForRating);
}

void RatingPrompt::appEnteredForeground(bool canPromptForRating)
{
    CallRecorder::record(std::string("rating prompt: foreground") + (canPromptForRating ? ", may prompt" : ""));
    countUse();
    promptIfAllowed(canPromptForRating);
}

void RatingPrompt::userDidSignificantEvent(bool canPromptForRating)
{
    {
        // The inner block ends the lock before promptIfAllowed, which locks again through state();
        // std::mutex must not be locked twice by one thread.
        std::lock_guard lock(store().lock);
        ++store().state.significantEventCount;
    }
    promptIfAllowed(canPromptForRating);
}

bool RatingPrompt::ratingConditionsHaveBeenMet() const
{
    // Works on a copy, so no lock is held while an overridden daysUntilPrompt runs.
    auto recorded = state();
    auto now = Date::now();
    if (!recorded.firstUseDate || now.timeIntervalSinceDate(*recorded.firstUseDate) < daysUntilPrompt())
        return false;
    if (recorded.useCount < kDefaultUsesUntilPrompt)
        return false;
    if (recorded.declinedToRate || recorded.ratedCurrentVersion)
        return false;
    // Without a reminder request this holds at once; with one, it holds again from exactly 86400
    // seconds after it.
    return !recorded.reminderRequestDate
        || now.timeIntervalSinceDate(*recorded.reminderRequestDate) >= kReminderInterval;
}

std::string RatingPrompt::ratingMessage() const
{
    return "If you enjoy this application, please take a moment to rate it.";
}

double RatingPrompt::daysUntilPrompt() const { return kDefaultDaysUntilPrompt * 86400; }

void RatingPrompt::promptIfAllowed(bool canPromptForRating)
{
    // A prompt still showing blocks another, so the count rises once per prompt until it is
    // answered.
    if (!canPromptForRating || m_isPromptShowing || !ratingConditionsHaveBeenMet())
        return;
    m_isPromptShowing = true;
    m_shownMessage = ratingMessage();
    ++m_promptCount;
}

void RatingPrompt::rate()
{
    m_isPromptShowing = false;
    std::lock_guard lock(store().lock);
    store().state.ratedCurrentVersion = true;
}

void RatingPrompt::remindLater()
{
    m_isPromptShowing = false;
    std::lock_guard lock(store().lock);
    store().state.reminderRequestDate = Date::now();
}

void RatingPrompt::decline()
{
    m_isPromptShowing = false;
    std::lock_guard lock(store().lock);
    store().state.declinedToRate = true;
}

} // namespace platform
