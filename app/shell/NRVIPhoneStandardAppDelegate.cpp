/*
 * Runs the application's life from launch to termination. Launch compares the stored version with
 * the bundle's, and the result steers the launch beacons, the tutorial and the push alert. Control
 * then passes through legalConsentComplete, which shows the splash, to splashScreenComplete, which
 * builds the root and puts it in the window. GPS and the registered services stop in the
 * background and start again on return. The version is written back when the application resigns
 * active, while the members read at launch stay as they were, so a first run or an upgrade counts
 * as one for the whole process.
 */
#include "app/shell/NRVIPhoneStandardAppDelegate.h"

#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/maps/NRVMapCache.h"
#include "app/screens/settings/SettingsPopups.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVPushRegister.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/shell/SplashScreenViewController.h"
#include "app/startup/NRVApplicationStartup.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Device.h"
#include "platform/intl/UnicodeText.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/AudienceMeasurement.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/RatingPrompt.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace {

// Read key by key: the whole dictionary would make the values that wait for their first reader.
std::optional<std::string> infoString(const char* key) { return NRVMainBundle::stringForInfoDictionaryKey(key); }

bool mentionsPollen(const std::string& text)
{
    // The text is lowercased so that its case does not matter, which means kPollenWord must itself
    // be lowercase to match.
    return platform::lowercaseString(text).find(NRVIPhoneStandardAppDelegate::kPollenWord) != std::string::npos;
}

// The attributes as the log shows them: each one that is set, by name.
std::string describeTextAttributes(const platform::TextAttributes& attributes)
{
    std::string text = "{";
    auto add = [&text](const char* name, const std::string& value) {
        // A size of 1 means that just the opening brace is there, so the first attribute follows a
        // space and later ones a semicolon, as in "{ font = ...; textColor = ... }".
        text += (text.size() > 1 ? "; " : " ") + std::string(name) + " = " + value;
    };
    if (attributes.font)
        add("font", platform::formatDescription(*attributes.font));
    if (attributes.textColor)
        add("textColor", platform::formatDescription(*attributes.textColor));
    if (attributes.textShadowColor)
        add("textShadowColor", platform::formatDescription(*attributes.textShadowColor));
    if (attributes.textShadowOffset)
        add("textShadowOffset",
            platform::format("{%@, %@}", platform::formatRealShortest(attributes.textShadowOffset->width),
                platform::formatRealShortest(attributes.textShadowOffset->height)));
    // With no attribute set the text is still the lone brace, and the result is "{}".
    return text + (text.size() > 1 ? " }" : "}");
}

void tellRatingPromptOfForeground()
{
    bool allowed = KZThrottleService::sharedInstance()->shouldTakeActionWithName(
        std::string(NRVIPhoneStandardAppDelegate::kRateMeThrottle));
    // The prompt hears of each foreground, allowed or not; the throttle's answer merely goes along
    // as the flag.
    platform::RatingPrompt::sharedInstance()->appEnteredForeground(allowed);
}

void clearBadgeAndLocalNotifications()
{
    auto application = platform::Application::sharedApplication();
    application->setApplicationIconBadgeNumber(0);
    application->cancelAllLocalNotifications();
}

} // namespace

NRVIPhoneStandardAppDelegate::~NRVIPhoneStandardAppDelegate()
{
    // Dropping the pointer alone need not stop a scheduled timer, since its run loop may hold it
    // too.
    if (m_gpsTimer)
        m_gpsTimer->invalidate();
}

std::shared_ptr<NRVRootScreen> NRVIPhoneStandardAppDelegate::masterViewController() const
{
    // Set by splashScreenComplete, so currentRootScreen() gives null during launch and while the
    // splash is showing.
    return m_masterViewController;
}

bool NRVIPhoneStandardAppDelegate::applicationDidFinishLaunchingWithOptions(
    platform::Application& application, const platform::Value& launchOptions)
{
    NRVAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
    // The registry is still empty here; each core service starts when it first registers.
    KZServiceManager::sharedInstance()->startServices();

    auto crashReportIdentifier = infoString(kCrashReportIdentifierKey);
    platform::CrashReportKit::setUpdateManagerAppIdentifier(crashReportIdentifier);
    platform::CrashReportKit::setCrashManagerAppIdentifier(crashReportIdentifier);
    platform::CrashReportKit::setUpdateManagerDelegate(
        std::static_pointer_cast<platform::CrashReportKitDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()));

    // The returned objects are dropped: the calls are there for what first use of the two
    // singletons sets going.
    NRVAppRemoteConfigServiceIOS::sharedInstance();
    NRVWeatherThemeServiceIOS::sharedInstance();

    m_gpsManager = nullptr;
    // Has to be read before applicationWillResignActive stores the running version under the same
    // key.
    m_lastVersion = platform::UserDefaults::standardUserDefaults()->stringForKey(kLastVersionRanKey);
    m_currentVersion = infoString("CFBundleShortVersionString").value_or(std::string());
    // Unlike applicationUpgraded(), this ignores the old place list: without a stored version the
    // launch is a first run, not an upgrade. Stored "5.1" against "5.2" sets both this and the
    // tutorial flag; nothing stored sets the tutorial flag alone.
    m_applicationUpgraded = m_lastVersion && *m_lastVersion != m_currentVersion;
    m_showTutorial = !m_lastVersion || m_applicationUpgraded;

    platform::Device::beginGeneratingDeviceOrientationNotifications();

    auto beacons = NRVBeaconService::sharedInstance();
    beacons->setDelegate(std::static_pointer_cast<NRVBeaconServiceDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()));
    beacons->updateLaunchSubstitions();

    const auto* push = launchOptions.find(platform::UIApplicationLaunchOptionsRemoteNotificationKey);
    if (push)
        beacons->emitBeacon("launch-from-push-notification");
    // Copied into a member because launchOptions belongs to the caller, while splashScreenComplete
    // reads the payload after this method has returned. A null value stands for a launch without a
    // push.
    m_launchNotificationInfo = push ? *push : platform::Value();
    const auto* url = launchOptions.find(platform::UIApplicationLaunchOptionsURLKey);
    m_launchURL = url ? url->stringValue() : std::nullopt;
    m_locationUpdating = false;

    auto ads = NRVAdManager::sharedNRVAdManager();
    // A first run is type 1, a changed version type 2 and any other launch type 0. The first two
    // take precedence over a push, which then shows up just through the
    // launch-from-push-notification beacon above.
    if (!m_lastVersion) {
        ads->setLaunchType(1);
        beacons->emitBeacon("launch:first-time");
    } else if (m_applicationUpgraded) {
        ads->setLaunchType(2);
        beacons->emitBeacon("launch:after-upgrade");
    } else {
        ads->setLaunchType(0);
        beacons->emitBeacon(push ? "launch:push-notification" : "launch:clean");
    }
    setUpDefaultLocation();
    // Makes this object the store's source for its context, which managedObjectContext() builds on
    // first request.
    LumoStore::setContextSource(sharedAs<NRVIPhoneStandardAppDelegate>());
    // The settings screen's location switch and the place search start and stop GPS tracking here.
    std::weak_ptr<NRVIPhoneStandardAppDelegate> weakSelf = sharedAs<NRVIPhoneStandardAppDelegate>();
    // The callbacks hold a weak pointer, so keeping them does not keep the delegate alive, and a
    // call after it is gone does nothing.
    SettingsPopups::installLocationServices(
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->startLocationServices();
        },
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->stopLocationServices();
        });

    // The map cache is made there, off the main thread.
    platform::DispatchQueue::global()->async([] { NRVMapCache::sharedInstance()->cancelAllTileRequests(); });

    auto screen = platform::Window::createWithScreenBounds();
    screen->setBackgroundColor(platform::Color::whiteColor());
    // The window has to be stored before legalConsentComplete, which puts the splash into m_window
    // and skips that step when it is null.
    m_window = screen;
    legalConsentComplete();
    // Comes after the splash is set as root, so that the window does not first appear as a bare
    // white area.
    m_window->makeKeyAndVisible();

    tellRatingPromptOfForeground();

    auto clientId = infoString(kAudienceClientIdKey);
    auto secret = infoString(kAudiencePublisherSecretKey);
    // Measurement starts only when the bundle holds both values. They are copied into the block
    // because it may run after these locals are gone.
    if (clientId && secret) {
        platform::DispatchQueue::global()->async([clientId = *clientId, secret = *secret] {
            platform::AudienceMeasurement::startWithClientIdPublisherSecret(clientId, secret);
        });
    }
    return true;
}

std::filesystem::path NRVIPhoneStandardAppDelegate::storePath()
{
    return platform::Sandbox::documents() / LumoStore::kStoreFileName;
}

std::shared_ptr<platform::ManagedObjectContext> NRVIPhoneStandardAppDelegate::managedObjectContext()
{
    // Several threads may ask at once: one builds the context while the others wait. A bundle that
    // cannot be opened leaves the pointer null, and later calls do not try again, because the
    // block has then finished normally.
    std::call_once(m_contextOnce, [this] {
        // A first run has no documents folder yet.
        platform::FileManager::defaultManager()->createDirectoryAtPathWithIntermediateDirectories(
            storePath().parent_path(), true);
        auto bundle = platform::Bundle::bundleWithPath(NRVMainBundle::folder());
        if (bundle)
            m_managedObjectContext = LumoStore::makeContext(*bundle, storePath());
    });
    return m_managedObjectContext;
}

void NRVIPhoneStandardAppDelegate::setUpDefaultLocation() { NRVApplicationStartup::ensureDefaultLocation(); }

void NRVIPhoneStandardAppDelegate::applicationWillResignActive(platform::Application&)
{
    platform::log("applicationWillResignActive");
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Writes just on a first run or after a version change. m_lastVersion is not updated, so
    // resigning a second time in the same process stores the same value again.
    if (!m_lastVersion || m_applicationUpgraded) {
        defaults->setObjectForKey(platform::Value(m_currentVersion), kLastVersionRanKey);
        platform::logFormat("applicationWillResignActive updating last version ran to %@", m_currentVersion);
    }
    // Stands outside the condition so that other pending defaults are written out too before the
    // process may be suspended.
    defaults->synchronize();
}

void NRVIPhoneStandardAppDelegate::legalConsentComplete()
{
    m_consentComplete = true;
    NRVMasterService::sharedInstance()->startup();
    startLocationServices();
    auto splash = NRVBaseViewController::viewControllerFromNib<SplashScreenViewController>();
    // Without a registered splash class the window gets no root here, though the master service
    // and GPS have been started by then.
    if (!splash)
        return;
    // The flag is false on a first run, so the policy counts as updated only for someone coming
    // from another version.
    splash->setPrivacyPolicyUpdated(m_applicationUpgraded);
    // Set before the splash goes on screen, because splashScreenComplete is reached through this
    // delegate.
    splash->setDelegate(std::static_pointer_cast<SplashScreenDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()));
    if (m_window)
        m_window->setRootViewController(splash);
}

void NRVIPhoneStandardAppDelegate::splashScreenComplete()
{
    // Appearance settings affect views that enter a window afterwards, so they have to be made
    // before the root and its controls are built.
    configureSegmentedControls();
    showPushTutorialAlert();
    auto application = platform::Application::sharedApplication();
    application->registerForRemoteNotificationTypes(platform::RemoteNotificationTypeAlert | platform::RemoteNotificationTypeSound);
    auto root = NRVBaseViewController::viewControllerFromNib<NRVMasterViewController>();
    if (root) {
        root->setShowTutorial(m_showTutorial);
        // Stored before the window takes the root, since that can load its view, and code running
        // then may ask for currentRootScreen().
        m_masterViewController = root;
        if (m_window)
            m_window->setRootViewController(root);
    }
    // An empty m_launchURL never equals the filled optional, so a launch without a URL falls
    // through to the push test. The null check skips that test for a launch without a push.
    bool pollenLaunch = m_launchURL == std::optional<std::string>(kPollenURL)
        || (!m_launchNotificationInfo.isNull() && mentionsPollen(alertTextOfPush(m_launchNotificationInfo)));
    if (pollenLaunch)
        clearBadgeAndLocalNotifications();
}

void NRVIPhoneStandardAppDelegate::showPushTutorialAlert()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The alert belongs to one push registration variant and is shown once, as remembered under
    // kPushTutorialScreen. A missing bundle entry is an empty optional, which compares as
    // different and ends here.
    if (infoString(NRVPushRegister::kNRVPushRegistrationVersionKey) != std::optional<std::string>(kPushTutorialVariant)
        || defaults->boolForKey(kPushTutorialScreen))
        return;
    // A first run skips these tests and gets the alert.
    if (m_lastVersion) {
        if (*m_lastVersion == m_currentVersion)
            return;
        // The comparison is on text: coming from "4.2" or "5.0.3" the alert still appears, coming
        // from "5.1" it does not.
        if (m_lastVersion->starts_with("5.") && !m_lastVersion->starts_with("5.0"))
            return;
    }
    auto text = [](const char* key) { return NRVMainBundle::localizedStringForKey(key); };
    auto home = NRVLocationManager::sharedInstance()->homeLocation();
    std::shared_ptr<platform::AlertView> alert;
    // The question whether to use home for push needs a home place with a key. Otherwise a plain
    // notice with one button and no delegate is shown, so dismissing it changes nothing.
    if (home && home->key())
        alert = platform::AlertView::create(text("push.alerts"), text("tutorial.severealert.setpushlocatio"),
            std::static_pointer_cast<platform::AlertViewDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()),
            text("common.button.no"), { text("common.button.yes") });
    else
        alert = platform::AlertView::create(
            text("push.alerts"), text("tutorial.severealert.notification"), {}, text("common.button.ok"));
    alert->show();
    // Marked as soon as the alert is up, whatever the answer, so declining does not bring it back
    // at the next launch.
    defaults->setBoolForKey(true, kPushTutorialScreen);
    defaults->synchronize();
}

void NRVIPhoneStandardAppDelegate::alertViewDidDismissWithButtonIndex(platform::AlertView&, int buttonIndex)
{
    // The cancel button has index 0, so "no" ends here, as does the single button of
    // showAlertWithMessage; "yes" is index 1.
    if (buttonIndex != 1)
        return;
    auto manager = NRVLocationManager::sharedInstance();
    // Home is read again at this moment, so a home place changed while the alert was open is the
    // one used.
    manager->setPushLocation(manager->homeLocation());
}

void NRVIPhoneStandardAppDelegate::configureSegmentedControls()
{
    using platform::BarMetrics;
    using platform::ControlStateNormal;
    using platform::ControlStateSelected;
    auto image = [](const char* name) { return platform::Image::imageNamed(name); };

    auto& segments = platform::SegmentedControl::appearance();
    segments.setBackgroundImageForStateBarMetrics(image("subnav-unselected"), ControlStateNormal, BarMetrics::Default);
    segments.setBackgroundImageForStateBarMetrics(image("subnav-selected"), ControlStateSelected, BarMetrics::Default);
    // A divider depends on the segments on both its sides: left selected, neither selected, or
    // right selected. Both selected has no image because one segment is selected at a time.
    segments.setDividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
        image("divider-left-selected"), ControlStateSelected, ControlStateNormal, BarMetrics::Default);
    segments.setDividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
        image("divider-both-unselected"), ControlStateNormal, ControlStateNormal, BarMetrics::Default);
    segments.setDividerImageForLeftSegmentStateRightSegmentStateBarMetrics(
        image("divider-right-selected"), ControlStateNormal, ControlStateSelected, BarMetrics::Default);

    // Starting from the present attributes keeps whatever is not replaced below, and the log line
    // shows them as they were before the change.
    auto attributes = segments.titleTextAttributesForState(ControlStateNormal).value_or(platform::TextAttributes {});
    platform::logFormat("normal attributes: %@", describeTextAttributes(attributes));
    attributes.font = platform::Font::fontWithNameSize("HelveticaNeue", 13);
    attributes.textColor = platform::Color::whiteColor();
    // White 0 with alpha 0.4 is black at 40 percent, and the offset below moves this shadow one
    // point down.
    attributes.textShadowColor = platform::Color::colorWithWhiteAlpha(0, 0.4);
    attributes.textShadowOffset = platform::Size { 0, 1 };
    segments.setTitleTextAttributesForState(attributes, ControlStateNormal);
    // Both states share the same text style, so the selected segment stands out by its background
    // and dividers alone.
    segments.setTitleTextAttributesForState(attributes, ControlStateSelected);

    platform::NavigationBar::appearance().setBackgroundImageForBarMetrics(image("nav-topbar"), BarMetrics::Default);
    platform::Toolbar::appearance().setBackgroundImageForToolbarPositionBarMetrics(
        image("nav-topbar"), platform::ToolbarPosition::Any, BarMetrics::Default);
    auto& items = platform::BarButtonItem::appearance();
    items.setBackgroundImageForStateBarMetrics(image("nav-topbar-button-regular"), ControlStateNormal, BarMetrics::Default);
    items.setBackButtonBackgroundImageForStateBarMetrics(
        image("nav-topbar-button-back"), ControlStateNormal, BarMetrics::Default);
    items.setBackButtonTitlePositionAdjustmentForBarMetrics({ 3, 0 }, BarMetrics::Default);
}

void NRVIPhoneStandardAppDelegate::applicationDidEnterBackground(platform::Application&)
{
    // Reverses applicationWillEnterForeground: GPS stops before the services, which are the first
    // to start again on return.
    stopLocationServices();
    KZServiceManager::sharedInstance()->stopServices();
}

void NRVIPhoneStandardAppDelegate::applicationWillEnterForeground(platform::Application&)
{
    KZServiceManager::sharedInstance()->startServices();
    NRVBeaconService::sharedInstance()->emitBeacon("launch:return-from-background");
    tellRatingPromptOfForeground();
    // Consent counts as given for the whole process once it was, so the GPS page keeps following
    // the device after every trip to the background. The stored flag keeps its meaning for the
    // legal screens.
    if (m_consentComplete || platform::UserDefaults::standardUserDefaults()->boolForKey(kTermsViewShouldHide))
        startLocationServices();
    NRVAdManager::sharedNRVAdManager()->setVwCount(1);
}

void NRVIPhoneStandardAppDelegate::applicationDidBecomeActive(platform::Application&)
{
    NRVBeaconService::sharedInstance()->emitBeacon("launch:report-current-settings");
    // Becoming active follows launch, a return from the background and the end of an interruption,
    // so the badge is cleared in each of these cases, with or without a pollen message.
    clearBadgeAndLocalNotifications();
}

void NRVIPhoneStandardAppDelegate::applicationWillTerminate(platform::Application&)
{
    // Termination may follow a trip to the background, where both were already stopped, so the two
    // stop calls have to bear being repeated.
    stopLocationServices();
    KZServiceManager::sharedInstance()->stopServices();
}

bool NRVIPhoneStandardAppDelegate::applicationOpenURLSourceApplicationAnnotation(platform::Application& application,
    const std::string& url, const std::string& sourceApplication, const platform::Value& annotation)
{
    bool handled = NRVAppDelegate::applicationOpenURLSourceApplicationAnnotation(application, url, sourceApplication, annotation);
    // The base class is asked first even for the pollen URL; its answer is then replaced by true,
    // and for other URLs it stands.
    return url == kPollenURL ? true : handled;
}

void NRVIPhoneStandardAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    platform::Application&, const std::vector<uint8_t>& token)
{
    auto push = NRVPushRegister::sharedInstance();
    auto manager = NRVLocationManager::sharedInstance();
    // One token is registered twice, with 0 for the push place and 1 for the pollen push place.
    // The places are those set when the token arrives; a change made later is not followed here.
    push->registerDeviceForLocationType(token, manager->pushLocation(), 0);
    push->registerDeviceForLocationType(token, manager->pollenPushLocation(), 1);
}

std::string NRVIPhoneStandardAppDelegate::alertTextOfPush(const platform::Value& userInfo)
{
    const auto* aps = userInfo.find("aps");
    const auto* alert = aps ? aps->find("alert") : nullptr;
    // A payload without "aps", without "alert" or with a null alert all end here. The text is what
    // formatting a missing object gives, so callers can search the result without a null test.
    if (!alert || alert->isNull())
        return "(null)";
    // The alert may be a string or a dictionary in the push format, so it is formatted whole
    // instead of being read as a string.
    return platform::format("%@", *alert);
}

void NRVIPhoneStandardAppDelegate::applicationDidReceiveRemoteNotification(
    platform::Application&, const platform::Value& userInfo)
{
    // The same test as in splashScreenComplete, here for a message delivered to the application
    // through this callback instead of the launch options.
    if (mentionsPollen(alertTextOfPush(userInfo)))
        clearBadgeAndLocalNotifications();
}

void NRVIPhoneStandardAppDelegate::logMessage(const std::string& message) { platform::log(message); }

void NRVIPhoneStandardAppDelegate::showAlertWithMessage(const std::string& message)
{
    platform::AlertView::create("Beacon Fired", message,
        std::static_pointer_cast<platform::AlertViewDelegate>(sharedAs<NRVIPhoneStandardAppDelegate>()), "Ok")
        ->show();
}

std::optional<std::string> NRVIPhoneStandardAppDelegate::customDeviceIdentifier()
{
    return NRVSettingsService::sharedInstance()->guid();
}
