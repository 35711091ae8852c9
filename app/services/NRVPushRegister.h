#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NRVLocationIdentity;

namespace platform {
struct HTTPResult;
class URL;
}

// Tells the push-alert server which saved place a device wants alerts for: one place for severe
// weather (kind 0) and one for pollen (any other kind). Requests are plain GETs whose answers are
// only logged (and shown in diagnostic mode); nothing is retried or undone.
class NRVPushRegister : public platform::Object {
    PLATFORM_OBJECT(NRVPushRegister, platform::Object)
public:
    // The Info.plist key of the server's version parameter; the server addresses are the array
    // under the class name (production first, then staging).
    static constexpr const char* kNRVPushRegistrationVersionKey = "NRVPushRegistrationVersion";
    static constexpr const char* kPushNotificationsAlertTitle = "Push Notifications";

    static std::shared_ptr<NRVPushRegister> sharedInstance();

    // The token as lower-case hexadecimal, two digits a byte; nothing without a token.
    static std::optional<std::string> transformDeviceId(
        const std::optional<platform::Value::Data>&); // transformDeviceId:

    void registerDeviceForLocationType(const std::optional<platform::Value::Data>& token,
        const std::shared_ptr<NRVLocationIdentity>&, int kind); // registerDevice:forLocation:type:
    void removeLocationForDeviceType(const std::shared_ptr<NRVLocationIdentity>&,
        const std::optional<platform::Value::Data>& token, int kind); // removeLocation:forDevice:type:
    void removeDevice(const std::optional<platform::Value::Data>& token); // removeDevice:

    std::optional<platform::Value::Data> deviceID() const;
    void setDeviceID(std::optional<platform::Value::Data>);
    bool isPushSupported() const { return m_pushSupported.load(); }
    void setPushSupported(bool supported) { m_pushSupported.store(supported); }
    // A build that is not marked as the production application ("NRVProductionApp").
    bool enterpriseBuild() const;

    // The address of a request, for tests and the log. Place keys and tokens are escaped.
    std::optional<std::string> registrationAddress(
        const std::optional<platform::Value::Data>& token, const NRVLocationIdentity&, int kind, bool isRemoval) const;
    std::optional<std::string> deviceRemovalAddress(const std::optional<platform::Value::Data>& token) const;

private:
    std::optional<std::string> serverAddress() const;
    std::string platformParameter(int kind, bool isRemoval) const;
    void send(const std::string& address);
    static void answerArrived(const platform::HTTPResult&);

    mutable std::mutex m_lock;
    std::optional<platform::Value::Data> m_deviceID;
    std::atomic<bool> m_pushSupported { true };
};
