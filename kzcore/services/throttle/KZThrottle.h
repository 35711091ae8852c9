#pragma once

#include "kzcore/foundation/KZJSONObject.h"

#include <cstdint>
#include <memory>
#include <string>

// One named action of the throttle document: the share of installations for which it is allowed,
// and whether an upgrade of the application draws the installation's dice again.
class KZThrottle : public KZJSONObject {
    PLATFORM_OBJECT(KZThrottle, KZJSONObject)
public:
    // Nothing when the value is no usable throttle object.
    static std::shared_ptr<KZThrottle> throttleWithJSON(const platform::Value&); // throttleWithJSON:

    KZThrottle() = default;
    // Whether the value was a dictionary with a usable "name".
    bool populateWithJSON(const platform::Value&); // populateWithJSON:

    uint32_t percentageEnabled() const { return m_percentageEnabled; }
    const std::string& name() const { return m_name; }
    bool resetsOnUpgrade() const { return m_resetsOnUpgrade; }

private:
    uint32_t m_percentageEnabled { 0 };
    std::string m_name;
    bool m_resetsOnUpgrade { false };
};
