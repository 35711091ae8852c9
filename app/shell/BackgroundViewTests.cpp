/*
 * Drives BackgroundView in a 320 by 480 window under a fake application delegate and checks what
 * it asks for, shows and stores. The fixture loads the view from a layout and then swaps in a data
 * provider that records each picture request before passing it to the real service or answering
 * with a campaign picture. Tests feed in places built around the environment's start time, move
 * the clock forward by hand, and read the requests, the name of the shown picture, the user
 * defaults and the theme service. Because the photograph is shared state, each test, and each
 * table case, starts from a new environment. The last two tests compare the screen with reference
 * pictures.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVContentViewController.h"
#include "app/shell/NRVIPhoneStandardAppDelegate.h"
#include "app/shell/NRVShellTestSupport.h"
#include "kzcore/ads/KZClickthroughAdViewController.h"
#include "kzcore/ads/KZSponsoredBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundImage.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/intl/RandomSource.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/values/JSON.h"

#include <fstream>
#include <gtest/gtest.h>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/shell/testdata";

namespace {

using platform::TestEnvironment;

constexpr double kHour = 3600;

// Hands every request to the campaign service and keeps what was asked.
class RecordingDataSet : public KZSponsoredBackgroundDataProvider {
public:
    void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>& sets) override
    {
        KZSponsoredBackgroundService::sharedInstance()->loadDefaultBackgrounds(sets);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
        int32_t code, int32_t timeOfDay, bool suppress) override
    {
        // The short form goes through the long one, so a request is recorded exactly once
        // whichever form the view calls.
        return imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
            code, timeOfDay, suppress, std::nullopt);
    }
    std::shared_ptr<KZSponsoredBackgroundImage>
    imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t code, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& date) override
    {
        // Recorded before the answer is chosen, so requests answered with the campaign picture are
        // counted as well.
        requests.push_back({ code, timeOfDay, suppress });
        // A suppressed request never gets the campaign picture, even when one is set.
        if (campaign && !suppress)
            return campaign;
        return KZSponsoredBackgroundService::sharedInstance()
            ->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(code, timeOfDay, suppress, date);
    }
    std::shared_ptr<KZSponsoredBackgroundImage> imageForName(const std::string&) override { return nullptr; }

    // What one request asked for; the date is passed on but not kept.
    struct Request {
        int32_t code;
        int32_t timeOfDay;
        bool suppress;
    };
    std::vector<Request> requests;
    // What a request with sponsorship allowed answers, when set.
    std::shared_ptr<KZSponsoredBackgroundImage> campaign;
};

// Puts a loaded BackgroundView on screen, with the fake root screen pointing to it and no place
// set yet.
struct Fixture {
    Fixture()
    {
        // Installed before the layout is loaded, because building the view loads the default
        // pictures.
        KZSponsoredBackgroundTestSupport::installDrawnPictures();
        // The services the background reaches copy their first files from the application's bundle.
        NRVMainBundle::setFolder(NRV_APP_RESOURCES_DIR);
        root = NRVFakeAppDelegate::install();
        // Loading the layout creates the view through initWithCoder, so tests with this fixture
        // cover that path; createWithFrame is used where a second or separate view is needed.
        auto objects = platform::LayoutLoader::loadNamedInFolder(
            "TestBackgroundHolder", NRV_SOURCE_DIR "/app/shell/testdata", nullptr);
        holder = std::dynamic_pointer_cast<platform::View>(objects.at(0));
        // The holder must be in the window before the driver can find the background by its
        // identifier.
        window->addSubview(holder);
        window->makeKeyAndVisible();
        background = std::dynamic_pointer_cast<BackgroundView>(driver.findViewByIdentifier("backgroundView"));
        // Lets a tab screen's dark glass call reach this view through the root.
        root->background = background;
        // Swapped in before any place is given, so the recorded list starts empty and the tests
        // can compare exact counts.
        background->sponsoredBackground()->setDataSet(dataSet);
        env.runUntilIdle();
    }

    // A place of the icon code; sun times as hours from the test's start (12:00 UTC).
    std::shared_ptr<NRVLocation> place(std::optional<int32_t> code, const char* zone = "America/New_York",
        std::optional<std::pair<double, double>> sun = std::pair { -1.5, 12.5 }) const
    {
        // With the default arguments it is 08:00 in New York, the sun rose at 06:30 and sets at
        // 20:30, so the place is in daylight.
        auto location = std::make_shared<NRVLocation>();
        location->setTimeZone(platform::TimeZone::named(zone));
        // Leaving out the code leaves the place without current conditions, which leads
        // iconCodeForLocation to its fall-back.
        if (code) {
            auto conditions = std::make_shared<NRVCurrentConditions>();
            conditions->setWeatherIconNumber(*code);
            location->setCurrentConditions(conditions);
        }
        if (sun) {
            auto times = std::make_shared<NRVSunriseSunset>();
            // The offsets may be negative or run into other days: -1.5 means an hour and a half
            // before the start, 49.5 a little over two days after it.
            times->setSunrise(platform::Date(TestEnvironment::kStartDate + sun->first * kHour));
            times->setSunset(platform::Date(TestEnvironment::kStartDate + sun->second * kHour));
            location->setSunriseSunsets({ times });
        }
        return location;
    }

    // A picture the user chose, in the Documents folder.
    std::string writePhoto(const std::string& name) const
    {
        auto photo = env.sandbox() / "Documents" / name;
        // The Documents folder may not exist yet in a new sandbox, and the stream does not create
        // it.
        std::filesystem::create_directories(photo.parent_path());
        auto bytes = KZSponsoredBackgroundTestSupport::drawnPicture("my photo", { 320, 480 })->pngData();
        std::ofstream(photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The full path, the same text the view should hand to its sponsored background for this
        // file name.
        return photo.string();
    }

    // Names the picture in the bottom image view. A missing view or image gives "(none)", so a
    // failed comparison shows that instead of reading through a null pointer.
    std::string shownName() const
    {
        auto image = background->sponsoredBackground()->imageViewBottom()
            ? background->sponsoredBackground()->imageViewBottom()->image()
            : nullptr;
        return image ? image->name() : "(none)";
    }

    // Members are constructed in this order and destroyed in reverse: the environment comes first
    // and outlasts everything else here, and the window precedes the driver that is built on it.
    TestEnvironment env;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
    std::shared_ptr<platform::View> holder;
    std::shared_ptr<BackgroundView> background;
    std::shared_ptr<RecordingDataSet> dataSet = std::make_shared<RecordingDataSet>();
};

// Each row gives a place and the picture it should lead to, covering day, night, missing or
// unusable sun times, and codes that fall back to 44.
TEST(BackgroundView, ChoosesThePictureByIconCodeAndTheSunAtThePlace)
{
    struct Case {
        const char* what;
        std::optional<int32_t> code;
        const char* zone;
        std::optional<std::pair<double, double>> sun;
        const char* picture;
    };
    // The clock stands at 12:00 UTC in all rows, and the offsets alone decide day or night. A
    // sunrise at 1.5 is still ahead, so it is night; a sunset at -2.0 has passed, so it is night
    // again; with -1.5 and 12.5 the moment lies between the two.
    const Case cases[] = {
        { "36 by day (08:00 in New York)", 36, "America/New_York", std::pair { -1.5, 12.5 }, "1_day.jpg" },
        { "25 at 05:00 before a 06:30 sunrise", 25, "America/Los_Angeles", std::pair { 1.5, 15.0 }, "3_night.jpg" },
        { "32 after the sunset (21:00 in Tokyo)", 32, "Asia/Tokyo", std::pair { -16.5, -2.0 }, "1_night.jpg" },
        { "17 by day", 17, "America/New_York", std::pair { -1.5, 12.5 }, "8_nightday.jpg" },
        { "17 at night", 17, "America/Los_Angeles", std::pair { 1.5, 15.0 }, "8_nightday.jpg" },
        { "no sun times for today is day", 25, "America/Los_Angeles", std::nullopt, "3_day.jpg" },
        { "sun times of another day are no sun times", 25, "America/Los_Angeles", std::pair { 49.5, 63.0 },
            "3_day.jpg" },
        { "a code outside the table draws code 44", 60, "America/New_York", std::pair { -1.5, 12.5 }, "4_day.jpg" },
        { "a negative code draws code 44", -1, "America/New_York", std::pair { -1.5, 12.5 }, "4_day.jpg" },
        { "no current conditions draws code 44", std::nullopt, "America/New_York", std::pair { -1.5, 12.5 },
            "4_day.jpg" },
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps the requests and the shown picture of one case out of
        // the next.
        Fixture f;
        f.background->locationUpdated(f.place(c.code, c.zone, c.sun));
        f.env.fastForwardBy(1);
        EXPECT_EQ(f.shownName(), c.picture) << c.what;
        // One place must cause one request; neither building the view nor moving the clock may add
        // another.
        ASSERT_EQ(f.dataSet->requests.size(), 1u) << c.what;
        // Advertising is off: every request suppresses sponsored pictures.
        EXPECT_TRUE(f.dataSet->requests[0].suppress) << c.what;
    }
}

// An empty place must neither shift the current and old places nor ask for a picture.
TEST(BackgroundView, KeepsThePlacesItDrewAndIgnoresNoPlace)
{
    Fixture f;
    auto first = f.place(32);
    auto second = f.place(12);
    f.background->locationUpdated(first);
    f.background->locationUpdated(second);
    // Had this call shifted the places, the current one would now be empty and the old one would
    // be the second.
    f.background->locationUpdated(nullptr);
    f.background->updateWeatherBackground(nullptr);
    EXPECT_EQ(f.background->currentLocation(), second);
    EXPECT_EQ(f.background->oldLocation(), first);
    // Four calls, but only the two with a place reach the data provider.
    EXPECT_EQ(f.dataSet->requests.size(), 2u);
}

// Checks the two halves of setDarkGlass apart: the fade starts only when the alpha has to change,
// while the redraw happens on each call.
TEST(BackgroundView, DarkGlassAnimatesOnceAndRedrawsEveryTime)
{
    Fixture f;
    f.background->locationUpdated(f.place(32));
    // Drops the request made by the first place, so the counts below are of dark glass calls
    // alone.
    f.dataSet->requests.clear();
    auto glass = f.background->opacityView();
    EXPECT_EQ(f.driver.findViewByIdentifier("opacityView"), glass);
    EXPECT_FALSE(f.background->darkGlass());

    // Tab screens reach it through the root.
    auto tab = std::make_shared<NRVContentViewController>();
    tab->setDarkGlass(true);
    // True straight away, although the fade has only begun, because the stored alpha is already at
    // its target.
    EXPECT_TRUE(f.background->darkGlass());
    EXPECT_TRUE(tab->darkGlass());
    EXPECT_TRUE(glass->layer()->hasAnimations());
    auto animations = glass->layer()->animationKeys();
    // The glass is already dark, so the animation keys must stay as they were; the request count
    // still goes from 1 to 2.
    f.background->setDarkGlass(true);
    EXPECT_EQ(glass->layer()->animationKeys(), animations);
    EXPECT_EQ(f.dataSet->requests.size(), 2u);
    f.env.fastForwardBy(BackgroundView::kDarkGlassDuration);
    // After the whole duration the displayed opacity has caught up. It is a float, hence the float
    // comparison with 0.6f.
    EXPECT_FLOAT_EQ(glass->layer()->presentationOpacity(), 0.6f);

    f.background->setDarkGlass(false);
    EXPECT_FALSE(f.background->darkGlass());
    EXPECT_EQ(f.dataSet->requests.size(), 3u);
}

// Follows one choice through all the places it must reach: the user defaults, both live views and
// the theme service, first with overlay, then without it, then with no photograph.
TEST(BackgroundView, ThePhotographAndItsOverlayAreSharedStoredAndFollowedByTheTextScheme)
{
    Fixture f;
    // Made in code and never put in the window: hearing of the change must not depend on being on
    // screen.
    auto second = BackgroundView::createWithFrame({ 0, 0, 320, 480 });
    // A recorder of its own keeps the second view's requests out of the count taken from the
    // first.
    second->sponsoredBackground()->setDataSet(std::make_shared<RecordingDataSet>());
    auto theme = NRVWeatherThemeServiceIOS::sharedInstance();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Both views need a place, since a redraw without one asks for nothing and would leave the
    // overlay flag untouched.
    f.background->locationUpdated(f.place(12));
    second->locationUpdated(f.place(32));
    EXPECT_FALSE(theme->usingCustomBackground());

    // The file is written before it is chosen, as the views react to the choice at once.
    auto path = f.writePhoto("custombg.png");
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::string("custombg.png"), true);
    EXPECT_EQ(defaults->stringForKey(BackgroundView::kCustomBackgroundImageNameKey), "custombg.png");
    EXPECT_TRUE(defaults->boolForKey(BackgroundView::kCustomBackgroundUseOverlayKey));
    // Both instances heard it and redrew with the mask over the photograph.
    for (const auto& view : { f.background, second }) {
        // No clock step is needed between the choice and this check: the notification reaches the
        // views during the setter call.
        EXPECT_EQ(view->sponsoredBackground()->customBackgroundName(), path);
        EXPECT_TRUE(view->sponsoredBackground()->useOverlay());
    }
    // One request from the place and one from the redraw after the choice.
    EXPECT_EQ(f.dataSet->requests.size(), 2u);
    EXPECT_TRUE(theme->usingCustomBackground());

    // Overlay off: the key goes and the next redraw has no overlay.
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::string("custombg.png"), false);
    EXPECT_TRUE(defaults->objectForKey(BackgroundView::kCustomBackgroundUseOverlayKey).isNull());
    EXPECT_FALSE(f.background->sponsoredBackground()->useOverlay());
    EXPECT_TRUE(theme->usingCustomBackground());

    // The overlay is asked for without a photograph. The setter stores it, and the views then drop
    // the shared value when they find no file name.
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::nullopt, true);
    EXPECT_EQ(f.background->sponsoredBackground()->customBackgroundName(), std::nullopt);
    EXPECT_FALSE(defaults->stringForKey(BackgroundView::kCustomBackgroundImageNameKey));
    EXPECT_FALSE(theme->usingCustomBackground());
    // Without a photograph the overlay value is dropped when the instances hear of it.
    EXPECT_FALSE(BackgroundView::hasOverlayValue());
}

// Stored choices must take effect without the setter. The fixture is not used because it would
// build a view, and so load the shared state, before the test could fill the user defaults.
TEST(BackgroundView, StoredChoicesAreReadAtTheClassesFirstUse)
{
    TestEnvironment env;
    NRVMainBundle::setFolder(NRV_APP_RESOURCES_DIR);
    auto photo = env.sandbox() / "Documents" / "mine.png";
    std::filesystem::create_directories(photo.parent_path());
    auto bytes = KZSponsoredBackgroundTestSupport::drawnPicture("mine", { 32, 48 })->pngData();
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Both keys are written before anything touches BackgroundView's shared state; written later,
    // they would not be read.
    defaults->setObjectForKey(platform::Value("mine.png"), BackgroundView::kCustomBackgroundImageNameKey);
    // An integer and not a boolean, which shows that the choice is taken by its number: 1 is
    // greater than 0.
    defaults->setObjectForKey(platform::Value(int64_t(1)), BackgroundView::kCustomBackgroundUseOverlayKey);
    KZSponsoredBackgroundTestSupport::installDrawnPictures();
    auto view = BackgroundView::createWithFrame({ 0, 0, 320, 480 });
    EXPECT_TRUE(NRVWeatherThemeServiceIOS::sharedInstance()->usingCustomBackground());
    // No place was given, so this flag comes from building the view and not from a redraw.
    EXPECT_TRUE(view->sponsoredBackground()->useOverlay());
    EXPECT_EQ(view->sponsoredBackground()->customBackgroundName(), (env.sandbox() / "Documents" / "mine.png").string());
}

// Calls the delegate methods directly, so no campaign is needed to check beacon texts, reports to
// the root screen and ad requests.
TEST(BackgroundView, TheSponsoredBackgroundsDelegate)
{
    Fixture f;
    platform::RandomSource::seedForTesting(7);
    // A beacon without the token comes back unchanged and draws no random digits, so it does not
    // disturb the sequence seeded above.
    EXPECT_EQ(f.background->getAdDetailsForBeacon("http://127.0.0.1/b?x=1"), "http://127.0.0.1/b?x=1");
    auto rewritten = *f.background->getAdDetailsForBeacon("http://127.0.0.1/b?c=%%cachebuster%%&d=%%cachebuster%%");
    // Takes the 16 characters behind "c=", the place of the first token, and uses them to build
    // the whole expected text.
    auto digits = rewritten.substr(rewritten.find("c=") + 2, 16);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    // Two tokens and one set of digits: both places in the text must match.
    EXPECT_EQ(rewritten, "http://127.0.0.1/b?c=" + digits + "&d=" + digits);
    // The same seed must give the same digits, which shows that the rewriting used one cacheBuster
    // call and nothing drawn before it.
    platform::RandomSource::seedForTesting(7);
    EXPECT_EQ(BackgroundView::cacheBuster(), digits);

    // The service is created and left to settle first, so its start-up work is over before the log
    // and the recorder begin.
    NRVBeaconService::sharedInstance();
    f.env.runUntilIdle();
    platform::LogCapture log;
    NRVBeaconRecorder beacons;
    f.background->sponsoredBackgroundDidUpdateBackground(*f.background->sponsoredBackground(), true);
    f.background->sponsoredBackgroundDidUpdateBackground(*f.background->sponsoredBackground(), false);
    f.env.runUntilIdle();
    // Two reports but one beacon: only the sponsored one sends it, while both are logged.
    EXPECT_EQ(beacons.countOf("background-view:branded-background-displayed"), 1u);
    EXPECT_EQ(log.count("Sponsored Background Enabled: 1"), 1u);
    EXPECT_EQ(log.count("Sponsored Background Enabled: 0"), 1u);
    // The order matters here: for each report the branded state is set before the banner is hidden
    // or shown.
    EXPECT_EQ(
        f.root->calls, (std::vector<std::string> { "branded on", "banner hidden", "branded off", "banner shown" }));

    f.background->setAdSlotName(std::string("weather.maps.bb"));
    EXPECT_EQ(f.background->sponsoredBackground()->slotName(), "weather.maps.bb");
    // The argument has no influence on the answer, so the test asks only that the lookup succeeds.
    EXPECT_NO_THROW(f.background->getAdUnitIdForBackgroundWithSlotName("ignored"));
    EXPECT_TRUE(f.background->getAdRequestForBackgroundWithSlotNameSize("ignored", platform::kAdSizeBanner));
}

// The backgrounds as they look, against their references: a clear day, a clear night under the dark
// glass, and the user's photograph with the condition's mask.
TEST(BackgroundView, Screenshots)
{
    Fixture f;
    f.background->locationUpdated(f.place(32));
    f.env.fastForwardBy(1);
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "BackgroundDay.png"));
    // In Tokyo it is 21:00 and the sun set two hours ago, so code 12 shows its night picture.
    f.background->locationUpdated(f.place(12, "Asia/Tokyo", std::pair { -16.5, -2.0 }));
    f.background->setDarkGlass(true);
    // One second is longer than the 0.3 second fade, so the picture is taken with the glass fully
    // dark.
    f.env.fastForwardBy(1);
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "BackgroundNightDarkGlass.png"));

    // The glass is cleared first; otherwise it would darken the photograph in the next picture.
    f.background->setDarkGlass(false);
    f.writePhoto("custombg.png");
    BackgroundView::setCustomBackgroundWithNameUsingOverlay(std::string("custombg.png"), true);
    // Code 6 is chosen for its mask: its set names 12_mask.png, while code 12, the place before,
    // has only empty_mask.png, which the path check below could not be told by.
    f.background->locationUpdated(f.place(6));
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.background->sponsoredBackground()->overlayViewImagePath(), "12_mask.png");
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "BackgroundPhotoWithMask.png"));
}

// Where sponsorship is allowed, a tap on the campaign picture opens its page over the window, the
// browser's toolbar in the application's bar look with every item on the bar.
TEST(BackgroundView, ASponsoredPicturesTapOpensTheClickThroughBrowser)
{
    Fixture f;
    // The bar pictures the application's launch gives every toolbar and bar item.
    platform::Image::setNamedImageProvider(
        [](const std::string& name) { return platform::Image::imageNamedInFolder(name, NRV_APP_RESOURCES_DIR, 2); });
    std::make_shared<NRVIPhoneStandardAppDelegate>()->configureSegmentedControls();
    KZSponsoredBackgroundTestSupport::installDrawnPictures();
    // The throttle's stored value and its percentage are both fixed here, so whether sponsored
    // backgrounds are enabled does not vary between runs.
    KZServiceDefaults::setObjectForKey(int64_t(50),
        KZThrottleService::throttleValueKeyForAction(KZSponsoredBackground::kEnableSponsoredBackgroundsThrottle));
    ASSERT_TRUE(KZThrottleService::sharedInstance()->updateServiceWithJSON(
        *platform::JSON::parse(R"({"throttles":[{"name":"enableSponsoredBackgrounds","percentageEnabled":100}]})")));
    // Besides its picture the campaign carries the page a tap opens, a beacon and a name.
    f.dataSet->campaign = KZSponsoredBackgroundImage::initCampaignImageWithData(
        KZSponsoredBackgroundTestSupport::drawnPicture("sponsor", { 320, 480 })->pngData(),
        std::string("http://127.0.0.1/click/sponsor"), std::string("http://127.0.0.1/beacon/sponsor"),
        std::string("sponsor"));

    auto sponsored = f.background->sponsoredBackground();
    // Asks the sponsored background directly with suppression off. Going through locationUpdated
    // would suppress the campaign, since advertising is off in this environment.
    sponsored->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
        30, 0, std::nullopt, false);
    f.env.fastForwardBy(1);
    // Checked before the tap, so a campaign that did not take hold fails here and not later as a
    // missing browser.
    ASSERT_TRUE(sponsored->clickAreaEnabled());
    // The browser's back picture comes from the core library's bundle inside the application's.
    KZServiceTestBundle::install(f.env.sandbox(), "1.0", true);
    ASSERT_TRUE(f.driver.tapView(sponsored->tapView()));
    auto browser = sponsored->adViewController();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->clickThroughWebView()->request().value_or(""), "http://127.0.0.1/click/sponsor");
    // The test ends the page load itself, so the toolbar is pictured in its loaded state.
    browser->clickThroughWebView()->finishLoad();
    f.env.fastForwardBy(1);
    auto& bar = browser->toolBar();
    ASSERT_EQ(bar->subviews().size(), 5u);
    // Each item must lie between the bar's left and right edges, so one pushed off the side fails
    // here with its own numbers and not just as a picture mismatch.
    for (auto& item : bar->subviews()) {
        EXPECT_GE(item->frame().minX(), 0);
        EXPECT_LE(item->frame().maxX(), bar->bounds().width());
    }
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "ClickThroughBrowser.png"));
}

} // namespace
