/*
 * Builds the two kinds of progress report and turns either one into readable text. The ad factory
 * sets the playing-ad flag, the content factory leaves it at its default of false, and the
 * description picks its wording by that flag alone, never by the other values.
 */
#include "kzcore/video/KZVideoPlayerEventArgs.h"

#include "platform/base/Format.h"

std::shared_ptr<KZVideoPlayerEventArgs>
KZVideoPlayerEventArgs::initAdPlayingWithTimeRemainingCanSkipSkipTimeRemainingHasClickThrough(
    double timeRemaining, bool canSkip, double skipTimeRemaining, bool hasClickThrough)
{
    auto args = std::make_shared<KZVideoPlayerEventArgs>();
    args->m_isPlayingAd = true;
    args->m_adTimeRemaining = timeRemaining;
    args->m_adCanSkip = canSkip;
    args->m_adSkipTimeRemaining = skipTimeRemaining;
    args->m_adHasClickThrough = hasClickThrough;
    return args;
}

std::shared_ptr<KZVideoPlayerEventArgs> KZVideoPlayerEventArgs::initVideoPlayingAtPointVideoDuration(
    double playPoint, double duration)
{
    auto args = std::make_shared<KZVideoPlayerEventArgs>();
    args->m_videoPlayPoint = playPoint;
    args->m_videoDuration = duration;
    return args;
}

std::string KZVideoPlayerEventArgs::description() const
{
    // The ad text leaves out both skip values, so they have to be read through their accessors.
    if (m_isPlayingAd)
        return platform::format("ad, %@ s left%@", m_adTimeRemaining, m_adHasClickThrough ? ", click-through" : "");
    return platform::format("content at %@ of %@ s", m_videoPlayPoint, m_videoDuration);
}
