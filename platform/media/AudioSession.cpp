/*
 * Keeps the state of one shared audio session behind a single mutex, which each getter and setter
 * takes for its whole body. Requests to change the active state or the category are logged as
 * text, and tests read that log back as a copy. A category takes effect only when no test failure
 * is stored and the name is in the known list; otherwise the caller gets false and an error.
 */
#include "platform/media/AudioSession.h"

#include "platform/base/SingletonRegistry.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// kAudioSessionUnsupportedPropertyError, as the platform reports an unknown category.
constexpr int kUnsupportedCategoryCode = -12986;

bool isKnownCategory(const std::string& name)
{
    static constexpr std::array categories { AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient,
        AVAudioSessionCategoryPlayback, AVAudioSessionCategoryRecord, AVAudioSessionCategoryPlayAndRecord,
        AVAudioSessionCategoryAudioProcessing };
    // With a std::string on one side this compares the characters, not the pointers, and case
    // matters.
    return std::any_of(categories.begin(), categories.end(), [&](const char* known) { return name == known; });
}

} // namespace

std::shared_ptr<AudioSession> AudioSession::sharedInstance()
{
    return singletonMadeOnce<AudioSession>([] { return std::make_shared<AudioSession>(); });
}

bool AudioSession::setActiveError(bool active, Error*)
{
    std::lock_guard lock(m_lock);
    m_calls.push_back(active ? "setActive 1" : "setActive 0");
    m_isActive = active;
    return true;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(m_lock);
    return m_isActive;
}

bool AudioSession::setCategoryError(const std::string& category, Error* outError)
{
    std::lock_guard lock(m_lock);
    // Logged before the checks, so refused categories appear in the calls too.
    m_calls.push_back("setCategory " + category);
    // A failure set by a test wins over the name check: even a known category is then refused.
    std::optional<Error> failure = m_categoryFailure;
    if (!failure && !isKnownCategory(category))
        failure = Error::make(AudioSessionErrorDomain, kUnsupportedCategoryCode, "The audio category is not known.");
    if (failure) {
        if (outError)
            *outError = *failure;
        // The earlier category stays in force after a refusal.
        return false;
    }
    m_category = category;
    return true;
}

std::string AudioSession::category() const
{
    std::lock_guard lock(m_lock);
    return m_category;
}

bool AudioSession::inputIsAvailable() const
{
    std::lock_guard lock(m_lock);
    return m_isInputAvailable;
}

void AudioSession::setInputAvailableForTesting(bool available)
{
    std::lock_guard lock(m_lock);
    m_isInputAvailable = available;
}

void AudioSession::setCategoryFailureForTesting(std::optional<Error> error)
{
    std::lock_guard lock(m_lock);
    m_categoryFailure = std::move(error);
}

std::vector<std::string> AudioSession::callsForTesting() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

} // namespace platform
