#pragma once

#include "platform/base/Object.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

// An audio player without a sound device: it reads its file when it is made and records every
// play, but decodes nothing. A play lasts until stop; it plays once.
class AudioPlayer : public Object {
    PLATFORM_OBJECT(AudioPlayer, Object)
public:
    // Nothing when the file cannot be read or is empty.
    static std::shared_ptr<AudioPlayer> createWithContentsOfURL(const std::filesystem::path&); // initWithContentsOfURL:error:

    AudioPlayer() = default;

    const std::filesystem::path& url() const { return m_url; }
    bool prepareToPlay() { return true; }
    bool play();
    void stop() { m_isPlaying = false; }
    bool isPlaying() const { return m_isPlaying; }

    // Every file a player has played, in order, since the test began.
    static std::vector<std::filesystem::path> playedFiles();

private:
    std::filesystem::path m_url;
    bool m_isPlaying { false };
};

} // namespace platform
