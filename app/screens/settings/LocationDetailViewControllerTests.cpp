/*
 * Drives the place detail screen in a window and checks it against the location manager and the
 * emitted beacons. One test covers the initial display and both switches, the other the set button
 * with and without a navigation controller.
 */
#include "app/screens/settings/LocationDetailViewController.h"
#include "app/screens/settings/SettingsTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

class PlaceDetailTest : public SettingsScreenTest {
protected:
    void openDetail(const std::shared_ptr<NRVLocationIdentity>& place)
    {
        detail = NRVBaseViewController::viewControllerFromNib<LocationDetailViewController>();
        // The name and identity go in before the window shows the screen, because viewDidLoad
        // reads them once and later changes would not reach the controls.
        detail->setCityName("Atlanta, GA");
        detail->setLocationIdentity(place);
        window->setRootViewController(detail);
        window->makeKeyAndVisible();
        m_env.runUntilIdle();
    }
    std::shared_ptr<LocationDetailViewController> detail;
};

TEST_F(PlaceDetailTest, ShowsThePlaceAndItsSwitchesChangeTheManager)
{
    auto place = savePlace("USGA0028", "Atlanta");
    place->setNickname("Home");
    // Made the home place before opening, so the home switch starts on and the later tap turns it
    // off.
    manager()->setHomeLocation(place);
    openDetail(place);
    EXPECT_EQ(detail->pageName(), "Favorite Detail");
    EXPECT_EQ(detail->cityNameLabel->text(), "Atlanta, GA");
    EXPECT_EQ(detail->nickNameText->text(), "Home");
    // Push alerts are on: nothing is hidden or moved.
    EXPECT_FALSE(detail->pushSwitch->isHidden());
    // With the push row hidden this would be 100, 45 less.
    EXPECT_DOUBLE_EQ(detail->homeLabel->frame().origin.y, 145);
    EXPECT_FALSE(detail->pushSwitch->isOn());
    EXPECT_TRUE(detail->homeSwitch->isOn());
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("PlaceDetail.png")));

    ASSERT_TRUE(driver.tapView(detail->pushSwitch));
    EXPECT_TRUE(manager()->pushLocationsContainsLocation(place));
    EXPECT_EQ(beacons.names().back(), "push-alert-location-on");
    ASSERT_TRUE(driver.tapView(detail->homeSwitch));
    EXPECT_FALSE(manager()->homeLocationsContainsLocation(place));
    EXPECT_EQ(beacons.names().back(), "home-location-off");
}

TEST_F(PlaceDetailTest, TheSetButtonStoresANonEmptyNicknameOnly)
{
    auto place = savePlace("USGA0028", "Atlanta");
    openDetail(place);
    // Counting the beacons shows that pressing set on an empty field emits none.
    auto beaconsBefore = beacons.names().size();
    detail->setButtonPressed();
    EXPECT_FALSE(manager()->favoriteLocations().front()->nickname());
    EXPECT_EQ(beacons.names().size(), beaconsBefore);

    // Without a navigation controller nothing is popped; the nickname is stored all the same.
    ASSERT_TRUE(driver.typeIntoTextField(detail->nickNameText, "Mom"));
    // The return key only ends editing; the nickname reaches the manager through the press that
    // follows.
    detail->nickNameText->pressReturnKey();
    detail->setButtonPressed();
    EXPECT_EQ(manager()->favoriteLocations().front()->nickname(), "Mom");
    EXPECT_EQ(beacons.names().back(), "location-nickname-set");

    // Inside a navigation controller the screen pops itself.
    auto first = std::make_shared<platform::ViewController>();
    auto navigation = platform::NavigationController::createWithRootViewController(first);
    // The stack now holds two screens, so the pop must leave one. The field still says "Mom", so
    // this press stores it again first.
    navigation->pushViewControllerAnimated(detail, false);
    detail->setButtonPressed();
    m_env.runUntilIdle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

} // namespace
