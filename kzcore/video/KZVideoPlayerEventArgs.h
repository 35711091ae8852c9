#pragma once

#include "platform/base/Object.h"

#include <memory>

// The progress report of one tick: either an ad is playing (with how much of it is left) or the
// content is at a point of its length. The fields of the other kind stay 0 and false.
class KZVideoPlayerEventArgs : public platform::Object {
    PLATFORM_OBJECT(KZVideoPlayerEventArgs, platform::Object)
public:
    KZVideoPlayerEventArgs() = default;
    static std::shared_ptr<KZVideoPlayerEventArgs> initAdPlayingWithTimeRemainingCanSkipSkipTimeRemainingHasClickThrough(
        double timeRemaining, bool canSkip, double skipTimeRemaining,
        bool hasClickThrough); // initAdPlayingWithTimeRemaining:canSkip:skipTimeRemaining:hasClickThrough:
    static std::shared_ptr<KZVideoPlayerEventArgs> initVideoPlayingAtPointVideoDuration(
        double playPoint, double duration); // initVideoPlayingAtPoint:videoDuration:

    bool isPlayingAd() const { return m_isPlayingAd; }
    double videoPlayPoint() const { return m_videoPlayPoint; }
    double videoDuration() const { return m_videoDuration; }
    double adSkipTimeRemaining() const { return m_adSkipTimeRemaining; }
    bool adHasClickThrough() const { return m_adHasClickThrough; }
    double adTimeRemaining() const { return m_adTimeRemaining; }
    bool adCanSkip() const { return m_adCanSkip; }

    void setIsPlayingAd(bool value) { m_isPlayingAd = value; }
    void setVideoPlayPoint(double value) { m_videoPlayPoint = value; }
    void setVideoDuration(double value) { m_videoDuration = value; }
    void setAdSkipTimeRemaining(double value) { m_adSkipTimeRemaining = value; }
    void setAdHasClickThrough(bool value) { m_adHasClickThrough = value; }
    void setAdTimeRemaining(double value) { m_adTimeRemaining = value; }
    void setAdCanSkip(bool value) { m_adCanSkip = value; }

    std::string description() const override;

private:
    bool m_isPlayingAd { false };
    double m_videoPlayPoint { 0 };
    double m_videoDuration { 0 };
    double m_adSkipTimeRemaining { 0 };
    bool m_adHasClickThrough { false };
    double m_adTimeRemaining { 0 };
    bool m_adCanSkip { false };
};
