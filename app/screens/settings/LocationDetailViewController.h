#pragma once

#include "app/shell/NRVViewController.h"
#include "platform/ui/TextFieldDelegate.h"

#include <memory>
#include <string>

class NRVLocationIdentity;
class NRVLocationManager;

namespace platform {
class Button;
class Label;
class Switch;
class TextField;
}

// One saved place: a switch making it the push place, one making it the home place, and its
// nickname. Nothing in the application opens it.
class LocationDetailViewController : public NRVViewController, public platform::TextFieldDelegate {
    PLATFORM_OBJECT(LocationDetailViewController, NRVViewController)
public:
    // How far the lower controls move up when push alerts are off.
    static constexpr double kPushRowShift = 45;
    static constexpr double kKeyboardAnimation = 0.3;

    LocationDetailViewController();

    int popupMode() const override { return 1; }
    std::string pageName() override { return "Favorite Detail"; }
    void viewDidLoad() override;

    const std::string& cityName() const { return m_cityName; }
    void setCityName(std::string name) { m_cityName = std::move(name); }
    const std::shared_ptr<NRVLocationIdentity>& locationIdentity() const { return m_locationIdentity; }
    void setLocationIdentity(std::shared_ptr<NRVLocationIdentity> place) { m_locationIdentity = std::move(place); }
    const std::shared_ptr<NRVLocationManager>& locManager() const { return m_locManager; }

    void setButtonPressed(); // setButtonPressed:
    void handlePushSwitch(); // handlePushSwitch:
    void handleHomeSwitch(); // handleHomeSwitch:
    void closeButtonPressed(); // closeButtonPressed:

    void textFieldDidBeginEditing(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField&) override;
    bool textFieldShouldReturn(platform::TextField&) override;

    // Outlets.
    std::shared_ptr<platform::Label> cityNameLabel;
    std::shared_ptr<platform::Label> pushLabel;
    std::shared_ptr<platform::Switch> pushSwitch;
    std::shared_ptr<platform::Label> homeLabel;
    std::shared_ptr<platform::Switch> homeSwitch;
    std::shared_ptr<platform::Label> nickNameLabel;
    std::shared_ptr<platform::TextField> nickNameText;
    std::shared_ptr<platform::Button> setButton;

private:
    // Moves the screen's view by dy in the keyboard's animation.
    void shiftView(double dy);

    std::string m_cityName;
    std::shared_ptr<NRVLocationIdentity> m_locationIdentity;
    std::shared_ptr<NRVLocationManager> m_locManager;
};
