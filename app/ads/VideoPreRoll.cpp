/*
 * Chooses a pre-roll's media by the kind of network and keeps the highest playback percentage
 * reached.
 */
#include "app/ads/VideoPreRoll.h"

#include "app/ads/VideoPreRollDelegate.h"
#include "app/data/NRVLocation.h"
#include "platform/intl/SettableFact.h"
#include "platform/net/Reachability.h"
#include "platform/values/NumberText.h"

#include <cmath>
#include <limits>

namespace {

// Created on first use and never destroyed, so it stays usable while other statics are being torn
// down.
platform::SettableFact<bool>& localWiFi()
{
    static auto* fact
        = new platform::SettableFact<bool>([] { return platform::Reachability::hasActiveNonLoopbackInterface(); },
            [] { return false; }, platform::SettableFact<bool>::SystemValue::AskedEachTime);
    return *fact;
}

} // namespace

VideoPreRoll::~VideoPreRoll() { m_delegate.reset(); }

bool VideoPreRoll::isReachableViaLocalWiFi() { return localWiFi().get(); }

void VideoPreRoll::setReachableViaLocalWiFiForTesting(std::optional<bool> reachable) { localWiFi().set(reachable); }

std::optional<platform::URL> VideoPreRoll::adSourceURL() const
{
    // On Wi-Fi there is no fallback: without high-bandwidth media the result is empty even if
    // another is set.
    if (isReachableViaLocalWiFi())
        return m_highBandwidthAdSourceURL;
    if (m_lowBandwidthAdSourceURL)
        return m_lowBandwidthAdSourceURL;
    if (m_mediumBandwidthAdSourceURL)
        return m_mediumBandwidthAdSourceURL;
    return m_highBandwidthAdSourceURL;
}

void VideoPreRoll::progress(double seconds)
{
    // Written as a negation so that a NaN duration is turned away too.
    if (!(m_duration >= 1))
        return;
    double percentage = seconds > 0 ? std::round(seconds * 100 / m_duration) : 0;
    // A playback time far past the end (or a broken one) cannot overflow the metric.
    int32_t metric = platform::int32OfReal(percentage);
    // The lock makes comparing and storing one step, so a lower value from another thread cannot
    // overwrite a higher one.
    std::lock_guard lock(m_lock);
    if (metric > m_lastMetricSent)
        m_lastMetricSent = metric;
}

int32_t VideoPreRoll::lastMetricSent() const
{
    std::lock_guard lock(m_lock);
    return m_lastMetricSent;
}
