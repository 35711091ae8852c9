#include "app/beacons/NRVBeaconRecorder.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/features/severe/SevereAlertCell.h"
#include "app/features/severe/SevereAlertDetailView.h"
#include "app/features/severe/SevereAlertTableDataSource.h"
#include "app/features/severe/SevereAlertTableView.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "app/features/storms/StormsTestSupport.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVFormattingService.h"
#include "app/shell/NRVProgramBundleTestSupport.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/graphics/Text.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/PhoneZones.h"
#include "platform/testing/ScreenReference.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/features/severe/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

const Strings kSevereBeacons { "severe:displayed", "severe:alert:displayed", "severe:alert-selected",
    "severe:close-pressed", "severe:alert:close-pressed", "severe:scrolled-up", "severe:scrolled-down",
    "severe:alert:scrolled-up", "severe:alert:scrolled-down", "severe:alert:weather-ready-pressed",
    "weather:now:camera-pressed", "share:facebook-severe", "share:twitter-severe", "share:email-severe",
    "share:sms-severe", "share:cancel-pressed" };

constexpr double kEndTime = TestEnvironment::kStartDate + 6 * 3600;

std::shared_ptr<NRVSevereWeather> alert(const std::string& headline, int32_t severity, std::optional<double> endTime = std::nullopt)
{
    auto made = std::make_shared<NRVSevereWeather>();
    made->setShortDescription(headline);
    made->setAreaName(std::string("Fulton County"));
    made->setHeadline(headline);
    made->setText(std::string("...THE NATIONAL WEATHER SERVICE HAS ISSUED A ") + headline + "...");
    made->setSeverity(severity);
    made->setEndTime(platform::Date(endTime.value_or(0)));
    return made;
}

std::shared_ptr<NRVLocation> place(std::vector<std::shared_ptr<NRVSevereWeather>> alerts,
    std::optional<std::string> postalCode = std::string("30303"))
{
    auto location = std::make_shared<NRVLocation>();
    location->setCity(std::string("Atlanta"));
    location->setPostalCode(std::move(postalCode));
    location->setTimeZone(platform::TimeZone::named("America/New_York"));
    location->setSevereWeatherAlerts(std::move(alerts));
    return location;
}

std::vector<std::shared_ptr<NRVSevereWeather>> threeAlerts()
{
    return { alert("Severe Thunderstorm Watch", 3), alert("Flood Warning", 2, kEndTime), alert("Tornado Warning", 1) };
}

struct SevereFixture {
    // The phone in `phoneZone`, when given, from before the popup opens.
    explicit SevereFixture(
        std::shared_ptr<NRVLocation> location, const std::optional<platform::TimeZone>& phoneZone = std::nullopt)
    {
        if (phoneZone)
            platform::TimeZone::setDeviceForTesting(*phoneZone);
        open(std::move(location));
    }
    // One of the sample service's places drawn with the program's own pictures, as the program
    // shows its popup.
    explicit SevereFixture(const std::string& samplePlaceKey)
    {
        nrv_test::installProgramBundle(env.sandbox());
        open(nrv_test::samplePlace(samplePlaceKey));
    }

    void open(std::shared_ptr<NRVLocation> location)
    {
        storms_test::answerEverything(env);
        storms_test::configureBeacons(env, kSevereBeacons);
        root = NRVFakeAppDelegate::install();
        popup = NRVBaseViewController::viewControllerFromNib<SevereAlertViewController>();
        popup->setCurrentLocation(std::move(location));
        window->setRootViewController(popup);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    SevereAlertDetailView& detail() const { return *popup->severeAlertDetailView(); }
    platform::TableView& table() const { return *popup->severeAlertTableView()->severeTable; }
    double shareAlpha() const { return popup->shareButton->layer()->presentationOpacity(); }

    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<SevereAlertViewController> popup;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

TEST(SevereAlertViewController, OneAlertOpensOnItsDetail)
{
    SevereFixture f(place({ alert("Flood Warning", 2, kEndTime) }));
    EXPECT_EQ(f.popup->popupMode(), 3);
    EXPECT_TRUE(f.popup->atRootLevel());
    EXPECT_EQ(f.detail().superview(), f.popup->contentView);
    EXPECT_FALSE(f.popup->severeAlertTableView()->superview());
    EXPECT_EQ(f.detail().alertDescriptionLocationLabel->text(), "Flood Warning for Fulton County");
    EXPECT_EQ(f.detail().alertDescriptionLocationLabel->font().pointSize(), 14);
    EXPECT_EQ(f.detail().timeLabel->text(),
        "Until "
            + NRVFormattingService::formatTimeStampForLocalTimeWithTimeZone(
                platform::Date(kEndTime), *platform::TimeZone::named("America/New_York")));
    EXPECT_EQ(f.detail().alertTextView->text(), f.popup->currentLocation()->severeWeatherAlerts()[0]->formattedText());
    EXPECT_DOUBLE_EQ(f.popup->shareButton->alpha(), 1);
    EXPECT_EQ(f.beacons.names(), Strings { "severe:alert:displayed" });
    EXPECT_EQ(f.root->calls, Strings { "slot weather.severe" });
    EXPECT_EQ(f.popup->view()->backgroundColor(), platform::Color::fromBytes(224, 86, 0));

    // Close at the first view: the list was never hidden, so the popup's own close beacon.
    EXPECT_TRUE(f.driver.tapIdentifier("closeButton"));
    EXPECT_EQ(f.beacons.names().back(), "severe:close-pressed");
    EXPECT_EQ(f.root->calls.back(), "dismiss");
}

TEST(SevereAlertViewController, ThreeAlertsOpenOnTheListAndSlideTheChosenDetailInAndOut)
{
    SevereFixture f(place(threeAlerts()));
    EXPECT_EQ(f.popup->severeAlertTableView()->superview(), f.popup->contentView);
    EXPECT_FALSE(f.detail().superview());
    EXPECT_DOUBLE_EQ(f.popup->shareButton->alpha(), 0);
    EXPECT_EQ(f.beacons.names(), Strings { "severe:displayed" });
    EXPECT_TRUE(f.env.log().contains("self current location alerts: 3"));
    EXPECT_TRUE(f.env.log().contains("table row count 3"));
    // A severity 1 anywhere gives the dark red.
    EXPECT_EQ(f.popup->view()->backgroundColor(), platform::Color::fromBytes(169, 3, 3));

    ASSERT_EQ(f.table().numberOfRowsInSection(0), 3);
    auto third = std::dynamic_pointer_cast<SevereAlertCell>(f.table().cellForRowAtIndexPath({ 0, 2 }));
    ASSERT_TRUE(third);
    EXPECT_EQ(f.table().rectForRowAtIndexPath({ 0, 2 }).size.height, 60);
    EXPECT_EQ(third->alertLabel->text(), "Tornado Warning for Fulton County");
    EXPECT_EQ(third->backgroundView()->accessibilityIdentifier(), "Settings Clear Cell Bottom Background");
    EXPECT_EQ(f.table().cellForRowAtIndexPath({ 0, 1 })->backgroundView()->accessibilityIdentifier(),
        "Settings Clear Cell Background");

    // Choosing the second row slides its detail in; the share button follows after the slide.
    f.beacons.clear();
    ASSERT_TRUE(f.driver.tapView(f.table().cellForRowAtIndexPath({ 0, 1 })));
    EXPECT_FALSE(f.popup->atRootLevel());
    EXPECT_FALSE(f.popup->severeAlertTableView()->superview());
    EXPECT_EQ(f.detail().alertDescriptionLocationLabel->text(), "Flood Warning for Fulton County");
    EXPECT_EQ(f.beacons.names(), (Strings { "severe:alert:displayed", "severe:alert-selected" }));
    f.env.fastForwardBy(0.15);
    EXPECT_NEAR(f.detail().layer()->presentationFrame().origin.x, 160, 1);
    EXPECT_DOUBLE_EQ(f.shareAlpha(), 0);
    f.env.fastForwardBy(0.3);
    EXPECT_DOUBLE_EQ(f.detail().frame().origin.x, 0);
    EXPECT_NEAR(f.shareAlpha(), 0.5, 0.05);
    f.env.fastForwardBy(0.3);
    EXPECT_DOUBLE_EQ(f.shareAlpha(), 1);

    // Close goes back to the list, the share button fading out with the slide.
    f.beacons.clear();
    EXPECT_TRUE(f.driver.tapIdentifier("closeButton"));
    EXPECT_TRUE(f.popup->atRootLevel());
    EXPECT_FALSE(f.detail().superview());
    EXPECT_EQ(f.popup->severeAlertTableView()->superview(), f.popup->contentView);
    EXPECT_EQ(f.beacons.names(), Strings { "severe:alert:close-pressed" });
    f.env.fastForwardBy(0.15);
    EXPECT_NEAR(f.shareAlpha(), 0.5, 0.05);
    f.env.fastForwardBy(0.3);
    EXPECT_DOUBLE_EQ(f.shareAlpha(), 0);
    EXPECT_EQ(f.root->calls, Strings { "slot weather.severe" });

    // A second close leaves the popup.
    EXPECT_TRUE(f.driver.tapIdentifier("closeButton"));
    EXPECT_EQ(f.beacons.names().back(), "severe:close-pressed");
    EXPECT_EQ(f.root->calls.back(), "dismiss");
}

TEST(SevereAlertViewController, NoAlertShowsAnEmptyDetailAndNothingToShare)
{
    auto location = place({});
    SevereFixture f(location);
    EXPECT_EQ(f.detail().superview(), f.popup->contentView);
    EXPECT_EQ(f.detail().alertDescriptionLocationLabel->text(), "");
    EXPECT_EQ(f.detail().alertTextView->text(), "");
    EXPECT_DOUBLE_EQ(f.popup->shareButton->alpha(), 0);
    // The gold of the mildest severity.
    EXPECT_EQ(f.popup->view()->backgroundColor(), platform::Color::fromBytes(209, 151, 4));
    f.beacons.clear();
    f.popup->shareButtonPressed(nullptr);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.beacons.names().empty());
    EXPECT_FALSE(platform::ActivityViewController::presentedBy(*f.popup));
}

TEST(SevereAlertViewController, TakesTheColourOfTheMostSevereAlert)
{
    struct Case {
        std::vector<int32_t> severities;
        std::optional<platform::Color> color;
    };
    auto red = platform::Color::fromBytes(169, 3, 3);
    auto orange = platform::Color::fromBytes(224, 86, 0);
    auto gold = platform::Color::fromBytes(209, 151, 4);
    for (auto& c : { Case { { 3, 1, 2 }, red }, Case { { 2, 3 }, orange }, Case { { 3, 4, 7 }, gold }, Case { {}, gold },
             Case { { 2, 0 }, std::nullopt },
             // The search stops at the first severity 1.
             Case { { 1, 0 }, red } }) {
        std::vector<std::shared_ptr<NRVSevereWeather>> alerts;
        for (auto severity : c.severities)
            alerts.push_back(alert("Warning", severity));
        EXPECT_EQ(SevereAlertViewController::backgroundColorForAlerts(alerts), c.color) << c.severities.size();
    }
}

TEST(SevereAlertDetailView, SetsLongTitlesSmallerAndKeepsTheTimeOfAnAlertWithoutEnd)
{
    TestEnvironment env;
    auto fitsAt14 = [](const std::string& text) {
        return platform::sizeWithFontConstrainedToSize(text, platform::Font::fontWithNameSize("HelveticaNeue-Bold", 14),
                   { 260, 1.0e9 }, platform::LineBreakMode::WordWrap)
                   .height
            <= 30;
    };
    std::string shortTitle = "Flood Warning for Fulton County";
    std::string longTitle = "Severe Thunderstorm Warning with Destructive Winds and Large Hail for the Northern Half of "
                            "Fulton and DeKalb Counties";
    ASSERT_TRUE(fitsAt14(shortTitle));
    ASSERT_FALSE(fitsAt14(longTitle));
    EXPECT_EQ(SevereAlertDetailView::titleFontForText(shortTitle).pointSize(), 14);
    EXPECT_EQ(SevereAlertDetailView::titleFontForText(longTitle).pointSize(), 12);
    EXPECT_EQ(SevereAlertDetailView::titleFontForText(longTitle).fontName(), "HelveticaNeue-Bold");

    auto detail = NRVView::viewFromNIB<SevereAlertDetailView>();
    ASSERT_TRUE(detail);
    detail->timeLabel->setText("Until 2:00 PM");
    auto withoutEnd = alert("Flood Watch", 3);
    withoutEnd->setAreaName(std::nullopt);
    detail->setCurrentAlert(withoutEnd);
    detail->populateAlertLabels();
    EXPECT_EQ(detail->timeLabel->text(), "Until 2:00 PM");
    EXPECT_EQ(detail->alertDescriptionLocationLabel->text(), "Flood Watch for ");
}

TEST(SevereAlertViewController, SharesTheAlertAndAPictureAndReportsTheActivity)
{
    struct Case {
        std::optional<std::string> activity;
        bool completed;
        Strings after;
    };
    for (auto& c : { Case { platform::ActivityTypePostToFacebook, true, { "share:facebook-severe" } },
             Case { platform::ActivityTypePostToTwitter, true, { "share:twitter-severe" } },
             Case { platform::ActivityTypeMail, false, { "share:email-severe", "share:cancel-pressed" } },
             Case { platform::ActivityTypeMessage, true, { "share:sms-severe" } },
             Case { std::nullopt, false, { "share:cancel-pressed" } } }) {
        SevereFixture f(place({ alert("Tornado Warning", 1) }));
        f.beacons.clear();
        EXPECT_TRUE(f.driver.tapIdentifier("shareButton"));
        f.env.runUntilIdle();
        EXPECT_EQ(f.beacons.names(), Strings { "weather:now:camera-pressed" });
        auto sheet = platform::ActivityViewController::presentedBy(*f.popup);
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->activityItems().size(), 2u);
        EXPECT_EQ(std::get<std::string>(sheet->activityItems()[0]), "Tornado Warning for Fulton County");
        EXPECT_EQ(std::get<std::shared_ptr<platform::Image>>(sheet->activityItems()[1])->size(),
            f.popup->view()->frame().size);
        EXPECT_EQ(sheet->offeredActivityTypes().size(), 4u);
        f.beacons.clear();
        ASSERT_TRUE(c.activity ? sheet->chooseActivity(*c.activity, c.completed) : sheet->cancel());
        f.env.fastForwardBy(1);
        EXPECT_EQ(f.beacons.names(), c.after) << c.activity.value_or("(none)");
    }
}

TEST(SevereAlertViewController, OpensTheStormReadinessPageForThePlace)
{
    struct Case {
        std::optional<std::string> postalCode;
        std::string address;
    };
    for (auto& c : { Case { "30303", "http://sample.norvane.test/safety/kzready-storm?locid=30303" },
             Case { "30301&x=y", "http://sample.norvane.test/safety/kzready-storm?locid=30301%26x%3Dy" },
             Case { std::nullopt, "http://sample.norvane.test/safety/kzready-storm" } }) {
        SevereFixture f(place({ alert("Tornado Warning", 1) }, c.postalCode));
        f.beacons.clear();
        f.root->calls.clear();
        EXPECT_TRUE(f.driver.tapIdentifier("readinessButton"));
        EXPECT_EQ(f.root->calls, Strings { "display ORMMAWebBrowserViewController" }) << c.address;
        auto browser = std::dynamic_pointer_cast<ORMMAWebBrowserViewController>(f.root->popups.back());
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->browserDelegate().get(), static_cast<ORMMAWebBrowserViewControllerDelegate*>(f.popup.get()));
        // The browser loads its address when it comes on screen.
        browser->view();
        browser->viewWillAppear(false);
        f.env.runUntilIdle();
        EXPECT_EQ(browser->webView->requestedURLs(), Strings { c.address });
        EXPECT_EQ(f.beacons.names(), Strings { "severe:alert:weather-ready-pressed" });
        // The browser's done closes it through the popup.
        f.popup->doneWithBrowser();
        EXPECT_EQ(f.root->calls.back(), "dismiss");
        EXPECT_FALSE(f.popup->hasPopupViewOnSceen());
    }
    // Without a place the bare page.
    EXPECT_EQ(
        SevereAlertViewController::stormReadinessAddress(nullptr), "http://sample.norvane.test/safety/kzready-storm");
}

TEST(SevereAlertViewController, SendsScrollBeaconsOfTheListAndOfTheText)
{
    std::vector<std::shared_ptr<NRVSevereWeather>> alerts;
    for (int i = 0; i < 12; ++i)
        alerts.push_back(alert("Warning " + std::to_string(i), 2));
    SevereFixture f(place(alerts));
    f.beacons.clear();
    // Flicks: the list decelerates after each.
    auto& list = f.table();
    list.dragBy({ 0, -120 }, { 0, -400 });
    f.env.fastForwardBy(1);
    list.dragBy({ 0, 40 }, { 0, 200 });
    f.env.fastForwardBy(1);
    EXPECT_EQ(f.beacons.names(), (Strings { "severe:scrolled-down", "severe:scrolled-up" }));

    auto detail = NRVView::viewFromNIB<SevereAlertDetailView>();
    auto text = detail->alertTextView;
    text->setContentSize({ 300, 2000 });
    text->setContentOffset({ 0, 200 });
    detail->scrollViewDidEndDecelerating(*text);
    text->setContentOffset({ 0, 50 });
    detail->scrollViewDidEndDecelerating(*text);
    detail->scrollViewDidEndDecelerating(*text);
    EXPECT_EQ(f.beacons.names(), (Strings { "severe:scrolled-down", "severe:scrolled-up", "severe:alert:scrolled-down",
                                     "severe:alert:scrolled-up" }));
}

TEST(SevereAlertViewController, DrawsTheListAndTheDetail)
{
    {
        SevereFixture f(place(threeAlerts()));
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "SevereList.png"));
        f.driver.tapView(f.table().cellForRowAtIndexPath({ 0, 1 }));
        f.env.fastForwardBy(1);
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "SevereDetail.png"));
    }
    // A single alert opens on its detail, which fills the content view as the popup is laid out; its
    // end is the place's day and hour wherever the phone is.
    auto draw = [](const platform::TimeZone& phone) {
        SevereFixture single(place({ alert("Flood Warning", 2, kEndTime) }), phone);
        single.window->layoutIfNeeded();
        EXPECT_EQ(single.detail().frame(), single.popup->contentView->bounds());
        if (phone.name() == platform::TimeZone::kTestName) {
            EXPECT_TRUE(platform::screenMatchesReference(single.driver, kReferences / "SevereSingleDetail.png"));
        }
        return platform::ScreenRenderer::renderWindowImage(*single.window, 2);
    };
    EXPECT_TRUE(platform::drawsTheSameInEveryPhoneZone("SevereSingleDetail", draw));
}

// The rows' backgrounds are the program's drawn pictures: a faint frost over the popup's colour, so
// the white titles stay readable on every row.
TEST(SevereAlertViewController, DrawsTheSampleAlertsOverTheProgramsRowPictures)
{
    SevereFixture f(std::string("USGA0028"));
    ASSERT_EQ(f.table().numberOfRowsInSection(0), 3);
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "SevereListSamplePlace.png"));
}

} // namespace
