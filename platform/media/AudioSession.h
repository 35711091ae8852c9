#pragma once

#include "platform/base/Object.h"
#include "platform/net/Error.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
inline constexpr const char* AVAudioSessionCategoryAudioProcessing = "AVAudioSessionCategoryAudioProcessing";

inline constexpr const char* AudioSessionErrorDomain = "NSOSStatusErrorDomain";

// The application's one audio session: whether it is active, its category and whether an audio
// input is available. There is no sound here; the calls are recorded so tests can read them.
class AudioSession : public Object {
    PLATFORM_OBJECT(AudioSession, Object)
public:
    static std::shared_ptr<AudioSession> sharedInstance();

    // False, with the error in `outError` when given, when the session refuses.
    bool setActiveError(bool active, Error* outError = nullptr); // setActive:error:
    bool isActive() const;
    // An unknown category name is refused.
    bool setCategoryError(const std::string& category, Error* outError = nullptr); // setCategory:error:
    std::string category() const;
    bool inputIsAvailable() const;

    // Test controls.
    void setInputAvailableForTesting(bool);
    // Every later change of category fails with this error (nothing: succeeds again).
    void setCategoryFailureForTesting(std::optional<Error>);
    // The calls in order: "setActive 1", "setCategory <name>".
    std::vector<std::string> callsForTesting() const;

    AudioSession() = default;

private:
    mutable std::mutex m_lock;
    bool m_isActive { false };
    std::string m_category { AVAudioSessionCategorySoloAmbient };
    bool m_isInputAvailable { false };
    std::optional<Error> m_categoryFailure;
    std::vector<std::string> m_calls;
};

} // namespace platform
