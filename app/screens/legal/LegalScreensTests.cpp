/*
 * Drives the legal consent flow in a test window: the language of the pages, the card's rows, the
 * disagree and agree paths, and the plain web page screen on its own. LegalFixture presents the
 * flow and lets the card slide in; the tests then tap through a ScreenDriver and move the test
 * clock by the card's own durations. RecordingConsent takes the delegate's place and notes whether
 * the consent was already stored when it was told. The locale must be set before the card's view
 * loads, because the card builds its addresses only then.
 */
#include "app/screens/legal/LegalConsentCapturedProtocol.h"
#include "app/screens/legal/NRVLegalPages.h"
#include "app/screens/legal/TermsAndConditionsViewController.h"
#include "app/screens/legal/TermsNavigationController.h"
#include "app/screens/legal/TermsWebViewController.h"
#include "app/screens/legal/WebViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/intl/Locale.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/legal/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

class RecordingConsent : public LegalConsentCapturedProtocol {
public:
    void legalConsentComplete() override
    {
        // Reading the default during the call turns the order of the two effects into text that a
        // test can compare; the number of entries tells how often the delegate was called.
        calls.push_back(platform::UserDefaults::standardUserDefaults()->boolForKey(
                            TermsAndConditionsViewController::kTermsViewShouldHide)
                ? "consent after the default"
                : "consent before the default");
    }
    Strings calls;
};

// The device's language and region; the region changes with each call, so the locale is read again.
void useLocale(const std::string& identifier)
{
    // "fr_FR" gives the language "fr"; an identifier without an underscore is used whole, because
    // find then returns npos.
    platform::Locale::setPreferredLanguagesForTesting({ identifier.substr(0, identifier.find('_')) });
    platform::Locale::setCurrentForTesting(identifier);
}

struct LegalFixture {
    explicit LegalFixture(const char* locale = "en_US")
    {
        useLocale(locale);
        root = NRVFakeAppDelegate::install();
        // Must come before the flow's view loads: viewDidLoad hands the delegate to the card once,
        // so one set later would not reach the card.
        flow->setDelegate(consent);
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        presenter->presentViewControllerAnimatedCompletion(flow, false);
        env.runUntilIdle();
        // The card slides in.
        env.fastForwardBy(TermsAndConditionsViewController::kSlideInDuration);
    }

    std::shared_ptr<TermsAndConditionsViewController> card() const
    {
        // The card is the root of the stack, so front() still finds it while a legal page lies on
        // top. The flow's view must have loaded, or there is no stack to ask.
        return std::dynamic_pointer_cast<TermsAndConditionsViewController>(
            flow->navController()->viewControllers().front());
    }

    // Declared first so that it is built before the screens and destroyed after them.
    TestEnvironment env;
    std::shared_ptr<NRVFakeRootScreen> root;
    // The flow and the card hold their delegate weakly, so the fixture has to own it.
    std::shared_ptr<RecordingConsent> consent = std::make_shared<RecordingConsent>();
    std::shared_ptr<TermsNavigationController> flow = NRVBaseViewController::viewControllerFromNib<TermsNavigationController>();
    std::shared_ptr<platform::ViewController> presenter = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

TEST(NRVLegalPages, ChoosesTheLanguageOfThePagesFromTheLocale)
{
    TestEnvironment env;
    struct Case {
        const char* locale;
        const char* language;
    };
    // The region plays no part: "pt_BR" gives "pt" and "de_AT" gives "de". Japanese and Italian
    // are not among the page languages and fall back to "en".
    for (auto [locale, language] : { Case { "en_US", "en" }, Case { "fr_FR", "fr" }, Case { "ja_JP", "en" },
             Case { "zh_CN", "zh" }, Case { "pt_BR", "pt" }, Case { "de_AT", "de" }, Case { "es_MX", "es" },
             Case { "it_IT", "en" } }) {
        useLocale(locale);
        EXPECT_EQ(NRVLegalPages::languageCode(), language) << locale;
    }
    useLocale("fr_CA");
    EXPECT_EQ(NRVLegalPages::addressForPathFormat(NRVLegalPages::kPrivacyPathFormat),
        "http://sample.norvane.test/legal/fr/Privacy.html");
}

TEST(TermsAndConditionsViewController, ListsThreePagesInTheDeviceLanguageAndOpensThemUnderTheBar)
{
    LegalFixture f("fr_FR");
    auto card = f.card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->eulaURL(), "http://sample.norvane.test/legal/fr/EULA-iOS.html");
    EXPECT_EQ(card->termsURL(), "http://sample.norvane.test/legal/fr/Terms.html");
    EXPECT_EQ(card->privacyURL(), "http://sample.norvane.test/legal/fr/Privacy.html");
    EXPECT_EQ(card->title(), "Legal");
    EXPECT_EQ(card->pageName(), "Terms Page");
    // The card starts at x = -320, so an origin of 0 shows that the slide has ended.
    EXPECT_EQ(card->termsAndConditionsView->frame(), platform::Rect(0, 0, 278, 278));
    EXPECT_DOUBLE_EQ(card->termsAndConditionsView->layer()->shadowRadius(), 5);
    EXPECT_EQ(card->tableView->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(f.flow->navController()->isNavigationBarHidden());

    // The third row, index 2, which must open the privacy address and not one of its neighbours.
    ASSERT_TRUE(f.driver.tapText("Privacy Policy"));
    f.env.fastForwardBy(1);
    auto page = std::dynamic_pointer_cast<TermsWebViewController>(f.flow->navController()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "Privacy Policy");
    EXPECT_EQ(page->pageURL(), card->privacyURL());
    EXPECT_EQ(page->webView->requestedURLs(), Strings { card->privacyURL() });
    EXPECT_FALSE(f.flow->navController()->isNavigationBarHidden());

    // Going back shows the card again, which hides the bar and brings its rows within reach of the
    // next tap.
    f.flow->navController()->popViewControllerAnimated(false);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.flow->navController()->isNavigationBarHidden());
    ASSERT_TRUE(f.driver.tapText("Terms of Use"));
    f.env.fastForwardBy(1);
    page = std::dynamic_pointer_cast<TermsWebViewController>(f.flow->navController()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageURL(), card->termsURL());
}

TEST(TermsAndConditionsViewController, DisagreeingFlipsToTheDeclinedCardAndBackLeadsToTheCard)
{
    LegalFixture f;
    auto card = f.card();
    auto container = card->containerView;
    ASSERT_TRUE(f.driver.tapIdentifier("termsDisagree"));
    // Checked before the clock moves: the two cards change places in the container when the flip
    // starts, while the picture is compared only after the full flip.
    EXPECT_EQ(card->declinedView->superview(), container);
    EXPECT_FALSE(card->termsAndConditionsView->superview());
    EXPECT_EQ(card->declinedView->frame(), platform::Rect(0, 0, 278, 278));
    f.env.fastForwardBy(TermsAndConditionsViewController::kFlipDuration);
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "DeclinedCard.png"));

    ASSERT_TRUE(f.driver.tapIdentifier("termsBackToLegal"));
    f.env.fastForwardBy(TermsAndConditionsViewController::kFlipDuration);
    EXPECT_EQ(card->termsAndConditionsView->superview(), container);
    EXPECT_FALSE(card->declinedView->superview());
    // Declining and coming back must leave no trace: no call to the delegate and no stored
    // consent.
    EXPECT_TRUE(f.consent->calls.empty());
    // The key is spelled out instead of taken from the constant, so changing the stored name makes
    // this test fail.
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->boolForKey("kTermsViewShouldHide"));
    EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "LegalCard.png"));
}

TEST(TermsAndConditionsViewController, AgreeingStoresTheConsentThenFlipsTellsTheDelegateFadesAndDismisses)
{
    LegalFixture f;
    auto card = f.card();
    ASSERT_TRUE(f.driver.tapIdentifier("termsAgree"));
    // No time has passed since the tap: the consent is stored and the container takes the icon's
    // size at once, before the flip has played.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey("kTermsViewShouldHide"));
    EXPECT_EQ(card->containerView->frame(), platform::Rect(93, 43, 151, 137));
    EXPECT_EQ(card->iconImageView->superview(), card->containerView);
    EXPECT_EQ(card->iconImageView->frame(), platform::Rect(0, 0, 151, 137));
    EXPECT_FALSE(card->termsAndConditionsView->superview());

    // 0.8 - 0.05 = 0.75 seconds into the flip, so the delegate has heard nothing; the next 0.1
    // leads to 0.85, just past its end.
    f.env.fastForwardBy(TermsAndConditionsViewController::kIconFlipDuration - 0.05);
    EXPECT_TRUE(f.consent->calls.empty());
    f.env.fastForwardBy(0.1);
    EXPECT_EQ(f.consent->calls, Strings { "consent after the default" });
    // The alpha reads 0 as soon as the fade begins, though it takes another 0.2 seconds to play;
    // the flow therefore still counts as presented.
    EXPECT_DOUBLE_EQ(card->view()->alpha(), 0);
    EXPECT_EQ(f.presenter->presentedViewController(), f.flow);
    // Time for the rest of the fade and then for the dismissal, which starts only when the fade is
    // over.
    f.env.fastForwardBy(TermsAndConditionsViewController::kFadeDuration + platform::ViewController::kTransitionDuration);
    EXPECT_FALSE(f.presenter->presentedViewController());
    EXPECT_EQ(f.consent->calls.size(), 1u);
}

TEST(WebViewController, LoadsItsPageWhenItsViewLoadsAndFollowsItsSuperviewsSize)
{
    TestEnvironment env;
    auto screen = std::make_shared<WebViewController>(std::string("TermsWebView-iPhone"), NRVMainBundle::folder());
    screen->view();
    // Without an address the view loads but requests nothing.
    EXPECT_TRUE(screen->webView->requestedURLs().empty());
    screen = std::make_shared<WebViewController>(std::string("TermsWebView-iPhone"), NRVMainBundle::folder());
    // The address has to be there before view() is called, since the page is requested while the
    // view loads.
    screen->setPageURL("http://sample.norvane.test/about/bonus.html");
    screen->view();
    EXPECT_EQ(screen->webView->requestedURLs(), Strings { "http://sample.norvane.test/about/bonus.html" });
    EXPECT_EQ(screen->view()->autoresizingMask(),
        uint32_t(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight));
}

} // namespace
