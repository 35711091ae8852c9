#pragma once

#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NRVLocation;
class VideoPreRollDelegate;

// One video pre-roll advertisement: where the clip plays, the ad's request and tracking addresses,
// its media by bandwidth, its length and how far playback has got.
class VideoPreRoll : public platform::Object {
    PLATFORM_OBJECT(VideoPreRoll, platform::Object)
public:
    VideoPreRoll() = default;
    // The listener is let go before anything else, so it never hears from a record on its way out.
    ~VideoPreRoll() override;

    // Whether the device is on a local Wi-Fi network: what the network interfaces say (any one up
    // other than loopback) unless a test fixed it; tests start off Wi-Fi.
    static bool isReachableViaLocalWiFi();
    static void setReachableViaLocalWiFiForTesting(std::optional<bool>);

    // On local Wi-Fi the high-bandwidth media; elsewhere the lowest bandwidth that is set.
    std::optional<platform::URL> adSourceURL() const;
    // Both the ad request address and the high-bandwidth media are set.
    bool isValid() const { return m_dartURL && m_highBandwidthAdSourceURL; }
    // Records the whole percentage of the ad that `seconds` of playback reach, when it is higher
    // than the one recorded; nothing for an ad shorter than a second.
    void progress(double seconds); // progress:
    int32_t lastMetricSent() const;

    const std::optional<std::string>& section() const { return m_section; }
    void setSection(std::optional<std::string> section) { m_section = std::move(section); }
    const std::optional<std::string>& page() const { return m_page; }
    void setPage(std::optional<std::string> page) { m_page = std::move(page); }
    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    void setLocation(std::shared_ptr<NRVLocation> location) { m_location = std::move(location); }
    uint32_t videoCategory() const { return m_videoCategory; }
    void setVideoCategory(uint32_t category) { m_videoCategory = category; }
    const std::optional<std::string>& dartAdId() const { return m_dartAdId; }
    void setDartAdId(std::optional<std::string> identifier) { m_dartAdId = std::move(identifier); }
    const std::optional<platform::URL>& dartURL() const { return m_dartURL; }
    void setDartURL(std::optional<platform::URL> url) { m_dartURL = std::move(url); }
    bool hasCompanion() const { return m_hasCompanion; }
    void setHasCompanion(bool hasCompanion) { m_hasCompanion = hasCompanion; }
    const std::optional<platform::URL>& videoStartedURL() const { return m_videoStartedURL; }
    void setVideoStartedURL(std::optional<platform::URL> url) { m_videoStartedURL = std::move(url); }
    const std::optional<platform::URL>& videoAtMidpointURL() const { return m_videoAtMidpointURL; }
    void setVideoAtMidpointURL(std::optional<platform::URL> url) { m_videoAtMidpointURL = std::move(url); }
    const std::optional<platform::URL>& videoCompleteURL() const { return m_videoCompleteURL; }
    void setVideoCompleteURL(std::optional<platform::URL> url) { m_videoCompleteURL = std::move(url); }
    const std::optional<std::string>& metPostingURLString() const { return m_metPostingURLString; }
    void setMetPostingURLString(std::optional<std::string> url) { m_metPostingURLString = std::move(url); }
    const std::optional<platform::URL>& highBandwidthAdSourceURL() const { return m_highBandwidthAdSourceURL; }
    void setHighBandwidthAdSourceURL(std::optional<platform::URL> url) { m_highBandwidthAdSourceURL = std::move(url); }
    const std::optional<platform::URL>& mediumBandwidthAdSourceURL() const { return m_mediumBandwidthAdSourceURL; }
    void setMediumBandwidthAdSourceURL(std::optional<platform::URL> url)
    {
        m_mediumBandwidthAdSourceURL = std::move(url);
    }
    const std::optional<platform::URL>& lowBandwidthAdSourceURL() const { return m_lowBandwidthAdSourceURL; }
    void setLowBandwidthAdSourceURL(std::optional<platform::URL> url) { m_lowBandwidthAdSourceURL = std::move(url); }
    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    std::shared_ptr<VideoPreRollDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<VideoPreRollDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::optional<std::string> m_section;
    std::optional<std::string> m_page;
    std::shared_ptr<NRVLocation> m_location;
    uint32_t m_videoCategory { 0 };
    std::optional<std::string> m_dartAdId;
    std::optional<platform::URL> m_dartURL;
    bool m_hasCompanion { false };
    std::optional<platform::URL> m_videoStartedURL;
    std::optional<platform::URL> m_videoAtMidpointURL;
    std::optional<platform::URL> m_videoCompleteURL;
    std::optional<std::string> m_metPostingURLString;
    std::optional<platform::URL> m_highBandwidthAdSourceURL;
    std::optional<platform::URL> m_mediumBandwidthAdSourceURL;
    std::optional<platform::URL> m_lowBandwidthAdSourceURL;
    double m_duration { 0 };
    mutable std::mutex m_lock;
    int32_t m_lastMetricSent { 0 };
    std::weak_ptr<VideoPreRollDelegate> m_delegate;
};
