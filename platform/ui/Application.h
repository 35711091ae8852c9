#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StatusBarStyle.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

// Keys of the launch options dictionary.
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsSourceApplicationKey
    = "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationLaunchOptionsAnnotationKey = "UIApplicationLaunchOptionsAnnotationKey";
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey
    = "UIApplicationLaunchOptionsRemoteNotificationKey";

enum RemoteNotificationType : uint32_t {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1 << 0,
    RemoteNotificationTypeSound = 1 << 1,
    RemoteNotificationTypeAlert = 1 << 2,
};

using BackgroundTaskIdentifier = uint64_t;
inline constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;

// The application object: one per process. It owns the delegate and the key window, carries the
// badge and the push registration, records the addresses it opens outside, and drives the life
// cycle. Every life-cycle step calls the delegate and then posts the matching notification of
// ApplicationNotifications.h, with the application as the object.
class Application : public Responder {
    PLATFORM_OBJECT(Application, Responder)
public:
    enum class State { Active, Inactive, Background };

    static std::shared_ptr<Application> sharedApplication();

    // Makes the delegate from its class name and launches with the options. Raises
    // NSInternalInconsistencyException when no such class is registered or it is no delegate.
    void startWithDelegateClassName(const std::string& delegateClassName, const Value& launchOptions = {});

    // The application keeps its delegate for its whole life, as the program's entry did.
    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate>);
    // After the application, the chain ends with its delegate when the delegate is a responder.
    std::shared_ptr<Responder> nextResponder() const override;

    std::shared_ptr<Window> keyWindow() const { return m_keyWindow; }
    // Windows that were ever made key, in that order; the application keeps them alive.
    const std::vector<std::shared_ptr<Window>>& windows() const { return m_windows; }
    // Called by a window that becomes key.
    void windowDidBecomeKey(const std::shared_ptr<Window>&);

    State applicationState() const { return m_state; }
    bool isLaunched() const { return m_isLaunched; }

    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number) { m_badgeNumber = number; }

    void cancelAllLocalNotifications() { ++m_localNotificationCancelCount; }
    // How many times every local notification was cancelled.
    int localNotificationCancelCount() const { return m_localNotificationCancelCount; }

    // Asks the push service for a device token. The answer comes at a later turn of the main
    // queue: the device token when one is set, else a failure.
    void registerForRemoteNotificationTypes(uint32_t types);
    // The types last registered for; nothing before the first registration.
    std::optional<uint32_t> registeredRemoteNotificationTypes() const { return m_registeredTypes; }
    // The token the push service hands out; tests and the command line set it.
    void setDeviceToken(std::optional<std::vector<uint8_t>> token) { m_deviceToken = std::move(token); }
    const std::optional<std::vector<uint8_t>>& deviceToken() const { return m_deviceToken; }

    // Opens an address in another application; the address is recorded. Answers false for text
    // that is no address (no scheme).
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    std::optional<std::string> lastOpenedURL() const;

    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()>);
    void endBackgroundTask(BackgroundTaskIdentifier);
    size_t backgroundTaskCount() const { return m_backgroundTasks.size(); }
    // The system's time is up: every running task's expiration handler runs once.
    void expireBackgroundTasks();

    // The status bar runs along the top of the interface: along the screen's top in portrait, its
    // bottom upside down, its right side in landscape right and its left side in landscape left.
    InterfaceOrientation statusBarOrientation() const { return m_statusBarOrientation; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { m_statusBarOrientation = orientation; }
    // The band drawn over the top of the key window: its look, and whether it is shown.
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style) { m_statusBarStyle = style; }
    void setStatusBarOrientationAnimated(InterfaceOrientation orientation, bool /*animated*/)
    {
        m_statusBarOrientation = orientation;
    } // setStatusBarOrientation:animated:
    bool isStatusBarHidden() const { return m_isStatusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_isStatusBarHidden = hidden; }
    void setStatusBarHiddenAnimated(bool hidden, bool /*animated*/)
    {
        m_isStatusBarHidden = hidden;
    } // setStatusBarHidden:animated:
    void setStatusBarHiddenWithAnimation(bool hidden, StatusBarAnimation /*animation*/)
    {
        m_isStatusBarHidden = hidden;
    } // setStatusBarHidden:withAnimation:
    static constexpr double kStatusBarHeight = 20;
    double statusBarHeight() const { return m_isStatusBarHidden ? 0 : kStatusBarHeight; }
    // In screen coordinates; empty while the bar is hidden.
    Rect statusBarFrame() const;
    // The screen bounds less the status bar.
    Rect applicationFrame() const;

    // The life cycle, as the system drives it. Each step first takes the steps the platform
    // always takes before it (entering the background resigns active first, and so on) and does
    // nothing when the application is already past it.
    bool launchWithOptions(const Value& launchOptions = {});
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void receiveMemoryWarning();
    // Another application hands over an address while this one runs.
    bool openURLFromSourceApplication(
        const std::string& url, const std::string& sourceApplication = {}, const Value& annotation = {});
    void receiveRemoteNotification(const Value& userInfo);

    Application() = default;

private:
    void post(const char* name, Value userInfo = {});
    void answerRemoteNotificationRegistration();

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::shared_ptr<Window> m_keyWindow;
    std::vector<std::shared_ptr<Window>> m_windows;
    State m_state { State::Inactive };
    bool m_isLaunched { false };
    bool m_isTerminated { false };
    int m_badgeNumber { 0 };
    int m_localNotificationCancelCount { 0 };
    std::optional<uint32_t> m_registeredTypes;
    std::optional<std::vector<uint8_t>> m_deviceToken;
    std::vector<std::string> m_openedURLs;
    std::map<BackgroundTaskIdentifier, std::function<void()>> m_backgroundTasks;
    BackgroundTaskIdentifier m_nextBackgroundTask { 1 };
    InterfaceOrientation m_statusBarOrientation { InterfaceOrientation::Portrait };
    StatusBarStyle m_statusBarStyle { StatusBarStyle::Default };
    bool m_isStatusBarHidden { false };
};

} // namespace platform
