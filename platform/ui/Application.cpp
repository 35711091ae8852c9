/*
 * Models the running application: its delegate, windows, life cycle, background tasks and status
 * bar geometry. Launching moves it to Inactive and then Active, and later calls move it between
 * Active, Inactive and Background, passing through Inactive on the way. The life cycle methods
 * check that the move is allowed, store the new state, tell the delegate and then post the
 * notification. Work that needs a delegate is skipped when none is set, while the state changes
 * and notifications still happen.
 */
#include "platform/ui/Application.h"

#include "platform/base/CallRecorder.h"
#include "platform/base/Exception.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

#include <algorithm>

namespace platform {

std::shared_ptr<Application> Application::sharedApplication()
{
    return singletonMadeOnce<Application>([] { return std::make_shared<Application>(); });
}

// An unknown class and a class that isn't an ApplicationDelegate both end in the exception, as the
// cast yields null for either. The delegate has to be set before launching, because the launch
// calls it.
void Application::startWithDelegateClassName(const std::string& delegateClassName, const Value& launchOptions)
{
    auto object = ClassRegistry::shared().create(delegateClassName);
    auto delegate = std::dynamic_pointer_cast<ApplicationDelegate>(object);
    if (!delegate) {
        Exception::raise(NSInternalInconsistencyException,
            "Unable to instantiate the application delegate instance. No class named %@ is loaded.", delegateClassName);
    }
    setDelegate(std::move(delegate));
    launchWithOptions(launchOptions);
}

// The delegate ends up in the responder chain only if its class is also a Responder; otherwise the
// cast gives null and the chain stops here.
std::shared_ptr<Responder> Application::nextResponder() const
{
    return std::dynamic_pointer_cast<Responder>(m_delegate);
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

void Application::windowDidBecomeKey(const std::shared_ptr<Window>& window)
{
    m_keyWindow = window;
    // A window that becomes key again keeps its place in the list and isn't added twice.
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
}

void Application::post(const char* name, Value userInfo)
{
    NotificationCenter::defaultCenter()->postNotificationName(name, sharedAs<Object>(), std::move(userInfo));
}

void Application::registerForRemoteNotificationTypes(uint32_t types)
{
    CallRecorder::record("push: register " + std::to_string(types));
    m_registeredTypes = types;
    std::weak_ptr<Application> weakThis = sharedAs<Application>();
    // The answer comes in a later turn of the main queue, so the delegate isn't called back from
    // inside its own registration call. The weak pointer keeps the pending block from extending
    // the application's life.
    DispatchQueue::main()->async([weakThis] {
        if (auto self = weakThis.lock())
            self->answerRemoteNotificationRegistration();
    });
}

void Application::answerRemoteNotificationRegistration()
{
    // The local copies of the delegate and the token stay alive through the callback even if it
    // replaces the members.
    auto delegate = m_delegate;
    if (!delegate)
        return;
    if (m_deviceToken) {
        auto token = *m_deviceToken;
        delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*this, token);
        return;
    }
    delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(
        *this, Error::make("NSCocoaErrorDomain", 3010, "remote notifications are not supported on this device"));
}

// Checks only the form of the scheme: a letter, then letters, digits, '+', '-' or '.' up to the
// first colon. "a1+b:x" passes, while "1a:x", ":x" and "abc" don't. The casts to unsigned char are
// needed because the character functions are undefined for negative values.
bool Application::canOpenURL(const std::string& url) const
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    return std::all_of(url.begin(), url.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }) && std::isalpha(static_cast<unsigned char>(url[0]));
}

// Opening means adding the URL to a list that lastOpenedURL reads; a malformed URL is refused and
// leaves the list as it was.
bool Application::openURL(const std::string& url)
{
    if (!canOpenURL(url))
        return false;
    m_openedURLs.push_back(url);
    return true;
}

std::optional<std::string> Application::lastOpenedURL() const
{
    if (m_openedURLs.empty())
        return std::nullopt;
    return m_openedURLs.back();
}

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    auto identifier = m_nextBackgroundTask++;
    m_backgroundTasks.emplace(identifier, std::move(handler));
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) { m_backgroundTasks.erase(identifier); }

void Application::expireBackgroundTasks()
{
    // Handlers usually end their own task, so run them from a copy.
    auto tasks = m_backgroundTasks;
    for (auto& [identifier, handler] : tasks) {
        // A handler may end other tasks too, and those are then skipped although the copy still
        // holds them. Tasks begun by a handler aren't in the copy and wait for the next call.
        if (handler && m_backgroundTasks.contains(identifier))
            handler();
    }
}

// The screen's bounds are not rotated, so in landscape the bar is a strip along a side. On a 320
// by 480 screen with a bar 20 high, LandscapeRight gives { 300, 0, 20, 480 }. A hidden bar gives
// an empty rectangle, which applicationFrame tests for.
Rect Application::statusBarFrame() const
{
    if (m_isStatusBarHidden)
        return {};
    auto screen = Screen::bounds();
    switch (m_statusBarOrientation) {
    case InterfaceOrientation::Portrait:
        return { 0, 0, screen.width, kStatusBarHeight };
    case InterfaceOrientation::PortraitUpsideDown:
        return { 0, screen.height - kStatusBarHeight, screen.width, kStatusBarHeight };
    case InterfaceOrientation::LandscapeRight:
        return { screen.width - kStatusBarHeight, 0, kStatusBarHeight, screen.height };
    case InterfaceOrientation::LandscapeLeft:
        return { 0, 0, kStatusBarHeight, screen.height };
    }
    return {};
}

Rect Application::applicationFrame() const
{
    auto screen = Screen::bounds();
    Rect frame { 0, 0, screen.width, screen.height };
    Rect bar = statusBarFrame();
    if (bar.isEmpty())
        return frame;
    // A bar that starts above 0 lies at the far edge, so the frame starts at 0; otherwise it
    // starts where the bar ends. With the same 320 by 480 screen, Portrait gives { 0, 20, 320, 460
    // } and PortraitUpsideDown { 0, 0, 320, 460 }.
    if (isInterfaceOrientationPortrait(m_statusBarOrientation))
        return { 0, bar.minY() > 0 ? 0 : bar.maxY(), screen.width, screen.height - bar.height() };
    return { bar.minX() > 0 ? 0 : bar.maxX(), 0, screen.width - bar.width(), screen.height };
}

// Works once; later calls return false and do nothing. The result is the delegate's answer to the
// launch, or true without a delegate, and the answer to the URL handed over doesn't affect it.
bool Application::launchWithOptions(const Value& launchOptions)
{
    if (m_isLaunched)
        return false;
    // Set before the delegate runs, so a launch requested from its callback is refused and
    // becomeActive is already permitted.
    m_isLaunched = true;
    m_state = State::Inactive;
    bool handled = true;
    if (m_delegate)
        handled = m_delegate->applicationDidFinishLaunchingWithOptions(*this, launchOptions);
    post(UIApplicationDidFinishLaunchingNotification, launchOptions);

    // A launch to open an address also hands the address over, unless the delegate declined it.
    if (handled && launchOptions.isDictionary() && m_delegate) {
        if (auto url = launchOptions.optionalString(UIApplicationLaunchOptionsURLKey)) {
            auto source = launchOptions.optionalString(UIApplicationLaunchOptionsSourceApplicationKey);
            const Value* annotation = launchOptions.find(UIApplicationLaunchOptionsAnnotationKey);
            m_delegate->applicationOpenURLSourceApplicationAnnotation(
                *this, *url, source.value_or(""), annotation ? *annotation : Value());
        }
    }
    // Runs even if the delegate declined the launch, and comes last so that the URL arrives before
    // the application turns active.
    becomeActive();
    return handled;
}

void Application::resignActive()
{
    if (!m_isLaunched || m_isTerminated || m_state != State::Active)
        return;
    // The state changes before anyone is told, so the delegate and observers already see the new
    // one.
    m_state = State::Inactive;
    if (m_delegate)
        m_delegate->applicationWillResignActive(*this);
    post(UIApplicationWillResignActiveNotification);
}

void Application::enterBackground()
{
    if (!m_isLaunched || m_isTerminated || m_state == State::Background)
        return;
    // An active application hears that it resigns before it hears of the background. If it is
    // already Inactive, this call does nothing.
    resignActive();
    m_state = State::Background;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

// Ends in Inactive, not Active; becomeActive does the remaining step.
void Application::enterForeground()
{
    if (!m_isLaunched || m_isTerminated || m_state != State::Background)
        return;
    m_state = State::Inactive;
    if (m_delegate)
        m_delegate->applicationWillEnterForeground(*this);
    post(UIApplicationWillEnterForegroundNotification);
}

void Application::becomeActive()
{
    if (!m_isLaunched || m_isTerminated)
        return;
    // Does nothing unless the application is in the background. The check after it stops a second
    // activation, and also covers a callback that sent the application back to the background.
    enterForeground();
    if (m_state != State::Inactive)
        return;
    m_state = State::Active;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void Application::terminate()
{
    if (!m_isLaunched || m_isTerminated)
        return;
    // Final: nothing here clears the flag, and the methods that change state return early once it
    // is set.
    m_isTerminated = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
}

// Unlike the life cycle methods, this has no check on the state, so it also reaches the delegate
// before launch.
void Application::receiveMemoryWarning()
{
    if (m_delegate)
        m_delegate->applicationDidReceiveMemoryWarning(*this);
    post(UIApplicationDidReceiveMemoryWarningNotification);
}

bool Application::openURLFromSourceApplication(
    const std::string& url, const std::string& sourceApplication, const Value& annotation)
{
    if (!m_delegate)
        return false;
    return m_delegate->applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication, annotation);
}

// Goes to the delegate alone; no notification is posted, so observers don't learn of it here.
void Application::receiveRemoteNotification(const Value& userInfo)
{
    if (m_delegate)
        m_delegate->applicationDidReceiveRemoteNotification(*this, userInfo);
}

} // namespace platform
