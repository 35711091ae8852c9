#pragma once

#include "kzcore/foundation/KZJSONObject.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Life-cycle states of a service.
enum KZServiceState : int {
    KZServiceStateCreated = 0, // made, not yet registered
    KZServiceStateStopped = 1, // registered and not running (also after a stop)
    KZServiceStateStopping = 2,
    KZServiceStateStarting = 3,
    KZServiceStateStarted = 4,
};

// The base of the core library's long-lived services: the life-cycle state that the registry
// drives, the mode (which server a tester points the service at, counted only in diagnostic mode),
// the server addresses from the Info.plist, and the validation of the common envelope of our JSON
// configuration documents ("version" and "errors").
//
// A subclass that overrides a life-cycle operation calls the base's as well, so the state stays true.
class KZService : public KZJSONObject {
    PLATFORM_OBJECT(KZService, KZJSONObject)
public:
    static constexpr const char* kKZServiceException = "KZ Service Exception";

    KZService();
    ~KZService() override;

    // Each concrete service answers its one instance through this: made once (thread-safe) and
    // registered with the shared registry by its first caller.
    //     static std::shared_ptr<KZThrottleService> sharedInstance() { return
    //     registeredSharedInstance<KZThrottleService>(); }
    template <typename T> static std::shared_ptr<T> registeredSharedInstance();

    virtual void serviceDidRegister();
    // `userInfo` is the user info of the notification that caused the start, or the null value.
    virtual void serviceWillStart(const platform::Value& userInfo); // serviceWillStart:
    virtual void serviceDidStart();
    virtual void serviceWillStop();
    virtual void serviceDidStop();

    // Abstract: every concrete service names itself.
    virtual std::string name() const;
    virtual unsigned maximumNumberOfModes() const { return 2; }
    // The stored mode while the registry's diagnostic mode is on, else 0 (production).
    virtual unsigned currentMode() const;
    // Stores the mode under `currentModeKey`. A mode above `maximumNumberOfModes` fails an assertion.
    virtual void setCurrentMode(unsigned); // setCurrentMode:
    // "<class name>Mode".
    virtual std::string currentModeKey() const;
    virtual int state() const { return m_state.load(); }
    virtual void setState(int state) { m_state.store(state); }
    // The registry's diagnostic mode changed, or the effective mode did; nothing in the base.
    virtual void diagnosticsChanged();

    virtual std::optional<platform::URL> URLForCurrentMode() const;
    // The server address for a mode from the Info.plist array under the class name; an index past
    // the array's end falls back to production. A missing or empty array, or a negative mode, raises
    // "KZ Service Exception".
    virtual std::optional<platform::URL> URLForMode(int64_t mode) const; // URLForMode:

    // The root dictionary when the document is acceptable, else nothing; a document that carries
    // errors hands them out through `errors`.
    virtual std::optional<platform::Value> validateJSONWithMinimumVersionErrors(
        const std::optional<platform::Value>& json, const std::string& minimumVersion,
        std::optional<std::vector<std::string>>* errors) const; // validateJSON:withMinimumVersion:errors:
    // The document's error list, or nothing when it has none.
    virtual std::optional<std::vector<std::string>> getErrorsUsingDictionary(
        const platform::Value& dictionary) const; // getErrorsUsingDictionary:
    // Whether the document's "version" is at least the minimum, compared as decimal numbers.
    virtual bool isVersionCompatibleWithUsingDictionary(const std::string& minimumVersion,
        const platform::Value& dictionary) const; // isVersionCompatibleWith:usingDictionary:

private:
    unsigned loadStoredMode() const;
    void storeMode(unsigned) const;
    // The Info.plist value under the service's class name.
    static std::optional<platform::Value> infoDictionaryAddresses(const std::string& className);

    // The stored mode; `currentMode` answers it only in diagnostic mode.
    std::atomic<unsigned> m_storedMode { 0 };
    std::atomic<int> m_state { KZServiceStateCreated };
    std::atomic<bool> m_isRegistrationRequested { false };
    std::weak_ptr<KZServiceManager> m_observedManager;
};

template <typename T> std::shared_ptr<T> KZService::registeredSharedInstance()
{
    // Made once; registered by the first caller, with no lock held, since the registration hooks
    // reach other services. A service may ask for its own instance while it registers or starts,
    // and another thread may be handed the instance while its first caller is still registering it.
    auto instance = platform::singletonMadeOnce<T>([] { return std::make_shared<T>(); });
    if (!instance->m_isRegistrationRequested.exchange(true))
        KZServiceManager::sharedInstance()->registerService(instance);
    return instance;
}
