#pragma once

#include "platform/net/Error.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Application;
class Window;

// What the application tells its delegate about its life. Every operation is optional; the
// defaults do what the platform does for a delegate that lacks the operation.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // `launchOptions` is a dictionary (see the launch option keys in Application.h) or null.
    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const Value& /*launchOptions*/)
    {
        return true;
    } // application:didFinishLaunchingWithOptions:
    // A URL handed to the running application; answers whether it was handled.
    virtual bool applicationOpenURLSourceApplicationAnnotation(
        Application&, const std::string& /*url*/, const std::string& /*sourceApplication*/, const Value& /*annotation*/)
    {
        return false;
    } // application:openURL:sourceApplication:annotation:
    virtual void applicationWillResignActive(Application&) { }
    virtual void applicationDidEnterBackground(Application&) { }
    virtual void applicationWillEnterForeground(Application&) { }
    virtual void applicationDidBecomeActive(Application&) { }
    virtual void applicationWillTerminate(Application&) { }
    virtual void applicationDidReceiveMemoryWarning(Application&) { }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::vector<uint8_t>&)
    {
    } // application:didRegisterForRemoteNotificationsWithDeviceToken:
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(
        Application&, const Error&)
    {
    } // application:didFailToRegisterForRemoteNotificationsWithError:
    virtual void applicationDidReceiveRemoteNotification(Application&, const Value& /*userInfo*/) {
    } // application:didReceiveRemoteNotification:

    // The delegate's window, when it keeps one.
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

} // namespace platform
