#pragma once

#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <vector>

class LMAsset;
class LumoCategory;
class LumoUser;
class NRVLocation;

// What the photo service reports. Every operation is optional: the defaults do nothing.
class LumoServiceDelegate {
public:
    using Assets = std::vector<std::shared_ptr<LMAsset>>;

    virtual ~LumoServiceDelegate() = default;
    virtual void feauredAssetsReady(const Assets&) { } // feauredAssetsReady:
    virtual void assetsReadyForCategory(const Assets&, const std::shared_ptr<LumoCategory>&) {
    } // assets:readyForCategory:
    virtual void assetsReadyForNRVLocation(const Assets&, const std::shared_ptr<NRVLocation>&) {
    } // assets:readyForNRVLocation:
    virtual void assets(const Assets&) { } // assets:
    virtual void userLoggedIn(const std::shared_ptr<LumoUser>&) { } // userLoggedIn:
    virtual void userLoginDidFail(const std::shared_ptr<LumoUser>&) { } // userLoginDidFail:
    virtual void uploadSuccessful(const platform::Value&) { } // uploadSuccessful:
    virtual void uploadFailed(const std::optional<platform::Value>&) { } // uploadFailed:
};
