#pragma once

#include "platform/base/Object.h"

#include <atomic>
#include <memory>

// The photo feature's settings.
class LumoSettings : public platform::Object {
    PLATFORM_OBJECT(LumoSettings, platform::Object)
public:
    static std::shared_ptr<LumoSettings> sharedLumoSettings();

    bool inTestMode() const { return m_testMode.load(); }
    void setTestMode(bool testMode) { m_testMode.store(testMode); }
    // Seconds a stored asset lives; read and written as one indivisible value.
    double assetLifeInterval() const { return m_assetLifeInterval.load(); }
    void setAssetLifeInterval(double interval) { m_assetLifeInterval.store(interval); }

private:
    static_assert(std::atomic<double>::is_always_lock_free);
    std::atomic<bool> m_testMode { false };
    std::atomic<double> m_assetLifeInterval { -5.0 };
};
