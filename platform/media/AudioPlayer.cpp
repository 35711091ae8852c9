/*
 * Accepts a file by its existence and size alone, and turns each play into an entry in one list
 * shared by all players, guarded by the mutex stored beside it.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    struct PlayedFiles {
        std::mutex lock;
        std::vector<std::filesystem::path> files;
    };

    std::shared_ptr<PlayedFiles> playedFileList()
    {
        return singletonMadeOnce<PlayedFiles>([] { return std::make_shared<PlayedFiles>(); });
    }

} // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfURL(const std::filesystem::path& url)
{
    std::error_code error;
    // When file_size fails it returns the largest value, not 0, so the error must be tested as
    // well.
    if (!std::filesystem::is_regular_file(url, error) || std::filesystem::file_size(url, error) == 0 || error)
        return nullptr;
    auto player = std::make_shared<AudioPlayer>();
    player->m_url = url;
    return player;
}

bool AudioPlayer::play()
{
    // A player made without the factory has no path and refuses to play.
    if (m_url.empty())
        return false;
    m_isPlaying = true;
    auto list = playedFileList();
    std::lock_guard lock(list->lock);
    list->files.push_back(m_url);
    return true;
}

std::vector<std::filesystem::path> AudioPlayer::playedFiles()
{
    auto list = playedFileList();
    std::lock_guard lock(list->lock);
    return list->files;
}

} // namespace platform
