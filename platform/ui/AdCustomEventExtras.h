#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Values that travel with an ad request to the custom event the ad server names: one dictionary
// per custom-event label.
class AdCustomEventExtras : public Object {
    PLATFORM_OBJECT(AdCustomEventExtras, Object)
public:
    AdCustomEventExtras() = default;

    // Replaces what the label had.
    void setExtrasForLabel(Value extras, const std::string& label); // setExtras:forLabel:
    // The null value for a label without extras.
    Value extrasForLabel(const std::string& label) const; // extrasForLabel:

private:
    mutable std::mutex m_lock;
    std::map<std::string, Value> m_extras;
};

} // namespace platform
