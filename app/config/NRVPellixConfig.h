/*
 * Keeps two independent flags that travel through a keyed archive; setting one never changes the
 * other, so code that needs both answers has to ask for both.
 */
#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"

// The two switches that turn the social posting feature off.
class NRVPellixConfig : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVPellixConfig, platform::Object)
public:
    NRVPellixConfig() = default;

    bool killAll() const { return m_killAll; }
    void setKillAll(bool value) { m_killAll = value; }
    bool killCompose() const { return m_killCompose; }
    void setKillCompose(bool value) { m_killCompose = value; }

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    // Both start false, so a fresh configuration switches nothing off.
    bool m_killAll { false };
    bool m_killCompose { false };
};
