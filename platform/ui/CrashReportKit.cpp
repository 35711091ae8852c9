/*
 * Keeps the two identifiers and the delegate that the application hands over, in one process-wide
 * state behind a mutex. The setters also log each call to the CallRecorder, and a hook in the
 * SingletonRegistry empties the state on reset. A report's device identifier is not stored but
 * asked of the delegate on each call.
 */
#include "platform/ui/CrashReportKit.h"

#include "platform/base/CallRecorder.h"
#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    // The lock guards the three fields below it. The delegate is held weakly, so the kit does not
    // keep it alive.
    struct KitState {
        std::mutex lock;
        std::optional<std::string> updateIdentifier;
        std::optional<std::string> crashIdentifier;
        std::weak_ptr<CrashReportKitDelegate> delegate;
    };

    KitState& kit()
    {
        // Made once, on first use, and not deleted afterwards, so the plain pointer held by the
        // reset hook stays valid. The hook clears the fields instead of replacing the object,
        // because the mutex lives in it.
        static KitState* state = [] {
            auto* made = new KitState;
            SingletonRegistry::shared().addResetHook([made] {
                std::lock_guard lock(made->lock);
                made->updateIdentifier.reset();
                made->crashIdentifier.reset();
                made->delegate.reset();
            });
            return made;
        }();
        return *state;
    }

    std::string described(const std::optional<std::string>& identifier) { return identifier ? *identifier : "(none)"; }

} // namespace

void CrashReportKit::setUpdateManagerAppIdentifier(std::optional<std::string> identifier)
{
    // Recorded before the identifier is moved from, and before the lock is taken.
    CallRecorder::record("crash reports: update manager " + described(identifier));
    std::lock_guard lock(kit().lock);
    kit().updateIdentifier = std::move(identifier);
}

void CrashReportKit::setCrashManagerAppIdentifier(std::optional<std::string> identifier)
{
    CallRecorder::record("crash reports: crash manager " + described(identifier));
    std::lock_guard lock(kit().lock);
    kit().crashIdentifier = std::move(identifier);
}

void CrashReportKit::setUpdateManagerDelegate(std::weak_ptr<CrashReportKitDelegate> delegate)
{
    CallRecorder::record("crash reports: delegate");
    std::lock_guard lock(kit().lock);
    kit().delegate = std::move(delegate);
}

std::optional<std::string> CrashReportKit::updateManagerAppIdentifier()
{
    std::lock_guard lock(kit().lock);
    return kit().updateIdentifier;
}

std::optional<std::string> CrashReportKit::crashManagerAppIdentifier()
{
    std::lock_guard lock(kit().lock);
    return kit().crashIdentifier;
}

std::shared_ptr<CrashReportKitDelegate> CrashReportKit::updateManagerDelegate()
{
    std::lock_guard lock(kit().lock);
    return kit().delegate.lock();
}

std::optional<std::string> CrashReportKit::reportDeviceIdentifier()
{
    // The lock is already released when the delegate is called, so its answer may use the kit
    // without deadlocking on the non-recursive mutex.
    auto delegate = updateManagerDelegate();
    return delegate ? delegate->customDeviceIdentifier() : std::nullopt;
}

} // namespace platform
