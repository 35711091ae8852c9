#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <limits>

// The thresholds of the rating prompt. A threshold the document leaves out stays at the largest
// number, so the prompt never comes while it is missing.
class NRVAppRatingConfig : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVAppRatingConfig, platform::Object)
public:
    static constexpr int32_t kUnset = std::numeric_limits<int32_t>::max();

    NRVAppRatingConfig() = default;

    int32_t daysUntilPrompt() const { return m_daysUntilPrompt; }
    void setDaysUntilPrompt(int32_t days) { m_daysUntilPrompt = days; }
    int32_t usesUntilPrompt() const { return m_usesUntilPrompt; }
    void setUsesUntilPrompt(int32_t uses) { m_usesUntilPrompt = uses; }
    int32_t eventsUntilPrompt() const { return m_eventsUntilPrompt; }
    void setEventsUntilPrompt(int32_t events) { m_eventsUntilPrompt = events; }

    // The events threshold is not archived; a decoded configuration keeps it unset.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    int32_t m_daysUntilPrompt { kUnset };
    int32_t m_usesUntilPrompt { kUnset };
    int32_t m_eventsUntilPrompt { kUnset };
};
