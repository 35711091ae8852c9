/*
 * Shows one saved place from the city name and identity handed over before the view loads, and
 * writes the user's changes to the shared NRVLocationManager. The constructor ties outlets and
 * actions to the names the layout uses; viewDidLoad then fetches the manager and fills the
 * controls. A switch takes effect as soon as it is flipped, while a typed nickname waits for
 * setButtonPressed. Editing the nickname slides the whole view up, and ending the edit slides it
 * back.
 */
#include "app/screens/settings/LocationDetailViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVLocationManager.h"
#include "app/services/NRVSettingsService.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

LocationDetailViewController::LocationDetailViewController()
{
    registerOutlet("cityNameLabel", cityNameLabel);
    registerOutlet("pushLabel", pushLabel);
    registerOutlet("pushSwitch", pushSwitch);
    registerOutlet("homeLabel", homeLabel);
    registerOutlet("homeSwitch", homeSwitch);
    registerOutlet("nickNameLabel", nickNameLabel);
    registerOutlet("nickNameText", nickNameText);
    registerOutlet("setButton", setButton);
    // The actions hold a bare this, so they are valid only while the controller lives. They drop
    // the sender; the handlers read the outlets instead.
    registerAction("setButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { setButtonPressed(); });
    registerAction("handlePushSwitch:", [this](const std::shared_ptr<platform::Object>&) { handlePushSwitch(); });
    registerAction("handleHomeSwitch:", [this](const std::shared_ptr<platform::Object>&) { handleHomeSwitch(); });
    registerAction("closeButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { closeButtonPressed(); });
}

void LocationDetailViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    if (!NRVSettingsService::sharedInstance()->arePushAlertsEnabled()) {
        if (pushLabel)
            pushLabel->setHidden(true);
        if (pushSwitch)
            pushSwitch->setHidden(true);
        // Closes the gap left by the hidden push row: with a shift of 45, a label at y 145 ends up
        // at 100. The shift is relative to the current frame, so running it twice would move the
        // controls by 90.
        for (const std::shared_ptr<platform::View>& view : std::initializer_list<std::shared_ptr<platform::View>> {
                 homeLabel, homeSwitch, nickNameLabel, nickNameText, setButton }) {
            if (!view)
                continue;
            auto frame = view->frame();
            frame.origin.y -= kPushRowShift;
            view->setFrame(frame);
        }
    }
    if (cityNameLabel)
        cityNameLabel->setText(m_cityName);
    if (nickNameText) {
        // Without this delegate the view would not slide for the keyboard and the return key would
        // not end editing.
        nickNameText->setDelegate(sharedAs<LocationDetailViewController>());
        nickNameText->setReturnKeyType(platform::ReturnKeyType::Done);
        nickNameText->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    }
    m_locManager = NRVLocationManager::sharedInstance();
    // Both switches start from what the manager holds, and stay off when no identity was set.
    if (pushSwitch)
        pushSwitch->setOn(m_locationIdentity && m_locManager->pushLocationsContainsLocation(m_locationIdentity));
    if (homeSwitch)
        homeSwitch->setOn(m_locationIdentity && m_locManager->homeLocationsContainsLocation(m_locationIdentity));
    if (nickNameText && m_locationIdentity && m_locationIdentity->nickname()
        && !m_locationIdentity->nickname()->empty())
        nickNameText->setText(*m_locationIdentity->nickname());
}

// An empty field keeps the nickname stored before, so this button cannot clear one; the screen is
// popped either way.
void LocationDetailViewController::setButtonPressed()
{
    if (nickNameText && !nickNameText->text().empty() && m_locManager) {
        m_locManager->setNicknameForFavoriteLocation(nickNameText->text(), m_locationIdentity);
        NRVBeaconService::sharedInstance()->emitBeacon("location-nickname-set");
    }
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void LocationDetailViewController::handlePushSwitch()
{
    if (!pushSwitch || !m_locManager || !m_locationIdentity)
        return;
    // The switch has already flipped when its action arrives, so isOn() is the state the user
    // wants.
    if (pushSwitch->isOn()) {
        m_locManager->setPushLocation(m_locationIdentity);
        NRVBeaconService::sharedInstance()->emitBeacon("push-alert-location-on");
    } else {
        m_locManager->removePushLocation(m_locationIdentity);
        NRVBeaconService::sharedInstance()->emitBeacon("push-alert-location-off");
    }
}

void LocationDetailViewController::handleHomeSwitch()
{
    if (!homeSwitch || !m_locManager || !m_locationIdentity)
        return;
    if (homeSwitch->isOn()) {
        m_locManager->setHomeLocation(m_locationIdentity);
        NRVBeaconService::sharedInstance()->emitBeacon("home-location-on");
    } else {
        m_locManager->removeHomeLocation(m_locationIdentity);
        NRVBeaconService::sharedInstance()->emitBeacon("home-location-off");
    }
}

// Leaves without storing a typed nickname; switch changes have already reached the manager.
void LocationDetailViewController::closeButtonPressed() { dismissPopupView(); }

// Moves relative to the present frame, so each shift needs its opposite later or the view stays
// displaced.
void LocationDetailViewController::shiftView(double dy)
{
    auto view = this->view();
    if (!view)
        return;
    // The animation holds the view weakly, so it neither keeps a closed screen's view alive nor
    // touches one that is gone.
    std::weak_ptr<platform::View> weakView = view;
    platform::View::animateWithDurationDelayOptionsAnimationsCompletion(kKeyboardAnimation, 0,
        platform::ViewAnimationOptionBeginFromCurrentState,
        [weakView, dy] {
            if (auto shown = weakView.lock()) {
                auto frame = shown->frame();
                frame.origin.y += dy;
                shown->setFrame(frame);
            }
        },
        {});
}

void LocationDetailViewController::textFieldDidBeginEditing(platform::TextField& field)
{
    shiftView(-2 * field.frame().size.height);
}

// Undoes the shift made when editing began: a field 30 high gives -60, then +60. The two cancel
// only while the field's height stays the same.
void LocationDetailViewController::textFieldDidEndEditing(platform::TextField& field)
{
    shiftView(2 * field.frame().size.height);
}

// Giving up the keyboard ends editing, which slides the view back; nothing is stored here.
bool LocationDetailViewController::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    return true;
}
