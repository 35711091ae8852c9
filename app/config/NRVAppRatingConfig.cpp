/*
 * Archives the day and use thresholds under fixed keys and restores them.
 */
#include "app/config/NRVAppRatingConfig.h"

#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

namespace {

// Encoding and decoding share these keys; renaming one cuts off values in archives already
// written.
constexpr const char* kDaysUntilPromptKey = "ratingConfig_daysUntilPrompt";
constexpr const char* kUsesUntilPromptKey = "ratingConfig_usesUntilPrompt";

} // namespace

void NRVAppRatingConfig::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInt32ForKey(m_daysUntilPrompt, kDaysUntilPromptKey);
    coder.encodeInt32ForKey(m_usesUntilPrompt, kUsesUntilPromptKey);
}

void NRVAppRatingConfig::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_daysUntilPrompt = coder.decodeInt32ForKey(kDaysUntilPromptKey);
    m_usesUntilPrompt = coder.decodeInt32ForKey(kUsesUntilPromptKey);
    // Reset explicitly, so that decoding into an object already in use leaves no earlier threshold
    // behind.
    m_eventsUntilPrompt = kUnset;
}
