/*
 * Archives the two pellix switches and restores them.
 */
#include "app/config/NRVPellixConfig.h"

#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

void NRVPellixConfig::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeBoolForKey(m_killAll, "pellixConfig_killAll");
    coder.encodeBoolForKey(m_killCompose, "pellixConfig_killCompose");
}

void NRVPellixConfig::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // These key texts are repeated from the encoder, so a change to one must be made in both
    // places.
    m_killAll = coder.decodeBoolForKey("pellixConfig_killAll");
    m_killCompose = coder.decodeBoolForKey("pellixConfig_killCompose");
}
