#pragma once

#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <vector>

class LMAsset;

// What a photo data source reports. Every operation is optional: the defaults do nothing.
class LumoDataSourceDelegate {
public:
    virtual ~LumoDataSourceDelegate() = default;
    virtual void serviceErrorHasOccurred(const platform::Value&) { } // serviceErrorHasOccurred:
    virtual void serviceNotReachable() { }
    virtual void loginSuccessful(const platform::Value::Dictionary&) { } // loginSuccessful:
    virtual void loginFailed(const platform::Value::Dictionary&) { } // loginFailed:
    virtual void userWasLoggedOut(const platform::Value&) { } // userWasLoggedOut:
    virtual void fetchingAssetsSuccessful(const std::vector<std::shared_ptr<LMAsset>>&) { } // fetchingAssetsSuccessful:
    virtual void fetchingAssetsFailed() { }
    virtual void uploadSuccessful(const platform::Value&) { } // uploadSuccessful:
    virtual void uploadFailed(const std::optional<platform::Value>&) { } // uploadFailed:
};
