#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <mutex>

namespace platform {

class AdCustomEventExtras;

// One request of the ad-network kit: the key/value targeting sent with it, whether it asks for test
// ads, and the extras for custom events.
class AdRequest : public Object {
    PLATFORM_OBJECT(AdRequest, Object)
public:
    static std::shared_ptr<AdRequest> request();

    AdRequest() = default;

    // Targeting key to value, both texts.
    Value additionalParameters() const;
    void setAdditionalParameters(Value); // setAdditionalParameters:
    bool isTesting() const;
    void setTesting(bool); // setTesting:
    std::shared_ptr<AdCustomEventExtras> customEventExtras() const;
    void registerAdNetworkExtras(std::shared_ptr<AdCustomEventExtras>); // registerAdNetworkExtras:

private:
    mutable std::mutex m_lock;
    Value m_additionalParameters { Value::makeDictionary() };
    bool m_isTesting { false };
    std::shared_ptr<AdCustomEventExtras> m_customEventExtras;
};

} // namespace platform
