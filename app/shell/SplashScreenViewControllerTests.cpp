/*
 * Checks the launch screen through its outlets and its delegate, with no window. Each test makes a
 * `TestEnvironment` before it touches the bundle, the screen or the controller, then builds the
 * controller from its nib and calls the view callbacks by hand. The label test first swaps in a
 * bundle of its own, because the production flag is read from the info dictionary.
 */
#include "app/services/NRVMainBundle.h"
#include "app/shell/SplashScreenDelegate.h"
#include "app/shell/SplashScreenViewController.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::TestEnvironment;

// Counts calls instead of noting that one came, so a second completion would fail the test too.
struct CountingDelegate : SplashScreenDelegate {
    void splashScreenComplete() override { ++completions; }
    int completions { 0 };
};

// The application's bundle with "NRVProductionApp" set as given.
void useBundleWithProductionFlag(const TestEnvironment& env, bool production)
{
    // Read before `setFolder` below changes the folder, since the layout and strings are copied
    // from here.
    auto original = NRVMainBundle::folder();
    auto info = NRVMainBundle::infoDictionary();
    info.set(platform::Value("NRVProductionApp"), platform::Value(production));
    auto folder = env.sandbox() / "Bundle";
    std::filesystem::create_directories(folder);
    auto bytes = platform::PropertyList::write(info, platform::PropertyList::Format::XML);
    // The stream is a temporary: it closes at the end of this statement, so the list is fully
    // written before the bundle is used.
    std::ofstream(folder / "Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Without an overwrite option the copy throws on a file that already exists, so each sandbox
    // can take this bundle only once.
    for (const char* file : { "SplashScreenViewController-iPhone.layout.json", "en.lproj" })
        std::filesystem::copy(original / file, folder / file, std::filesystem::copy_options::recursive);
    NRVMainBundle::setFolder(folder);
}

TEST(SplashScreenViewController, LabelsFollowTheBuildAndTheUpgrade)
{
    for (bool production : { true, false }) {
        for (bool upgraded : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "production " << production << ", upgraded " << upgraded);
            TestEnvironment env;
            useBundleWithProductionFlag(env, production);
            auto splash = NRVBaseViewController::viewControllerFromNib<SplashScreenViewController>();
            ASSERT_TRUE(splash);
            splash->setPrivacyPolicyUpdated(upgraded);
            splash->view();
            EXPECT_EQ(splash->confidentialLabel->isHidden(), production);
            EXPECT_EQ(splash->notForDistributionLabel->isHidden(), production);
            EXPECT_EQ(splash->privacyPolicyLabel->isHidden(), !upgraded);
            EXPECT_EQ(splash->versionLabel->text(), "Version 4.2.1 (4210)");
        }
    }
}

TEST(SplashScreenViewController, TallPhonesShowTheTallLaunchImageOthersAShorterOne)
{
    struct Case {
        platform::ScreenSize screen;
        const char* image;
        double height;
    };
    // The second case expects a background 548 high on a screen 480 high: the height does not
    // simply follow the screen.
    for (const auto& c : { Case { { 320, 568 }, "Default-568h", 568 }, Case { { 320, 480 }, "Default", 548 } }) {
        SCOPED_TRACE(c.image);
        TestEnvironment env;
        platform::Screen::setBoundsForTesting(c.screen);
        auto splash = NRVBaseViewController::viewControllerFromNib<SplashScreenViewController>();
        splash->view();
        splash->viewWillAppear(false);
        // Stops here on a missing image, which could otherwise equal a failed lookup by name.
        ASSERT_TRUE(splash->background->image());
        EXPECT_EQ(splash->background->image(), platform::Image::imageNamed(c.image));
        EXPECT_DOUBLE_EQ(splash->background->frame().size.height, c.height);
    }
}

TEST(SplashScreenViewController, TellsItsDelegateOnceTheServicesAreReady)
{
    TestEnvironment env;
    auto splash = NRVBaseViewController::viewControllerFromNib<SplashScreenViewController>();
    auto delegate = std::make_shared<CountingDelegate>();
    // The controller keeps only a weak pointer, so the local `delegate` must live until the last
    // check.
    splash->setDelegate(delegate);
    splash->viewDidAppear(false);
    EXPECT_EQ(delegate->completions, 0) << "never inline";
    env.runUntilIdle();
    EXPECT_EQ(delegate->completions, 1);
}

} // namespace
