#pragma once

#include "app/screens/browser/ORMMAWebBrowserViewControllerDelegate.h"
#include "app/shell/NRVViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IndividualCreditView;

namespace platform {
class Animation;
class AudioPlayer;
class Button;
class GestureRecognizer;
class Label;
class PinchGestureRecognizer;
class ScrollView;
class SegmentedControl;
}

// The about screen: the application's version, rolling credits with music that a pinch starts,
// two outside links in the in-app browser, and a hidden diagnostic panel that every tenth tap on
// the logo shows or hides. The panel chooses the weather-data server and the ads test mode, and
// copies the push device id.
class AboutViewController : public NRVViewController, public ORMMAWebBrowserViewControllerDelegate {
    PLATFORM_OBJECT(AboutViewController, NRVViewController)
public:
    // Info.plist keys of the two outside pages.
    static constexpr const char* kCreditsMusicURLKey = "NRVCreditsMusicURL";
    static constexpr const char* kBonusLinkURLKey = "NRVAboutBonusLinkURL";
    static constexpr unsigned kLogoTapsPerToggle = 10;
    static constexpr double kPanelFadeDuration = 0.3;
    static constexpr double kCreditsDuration = 43;
    static constexpr double kMusicButtonFadeDuration = 0.25;

    AboutViewController();
    ~AboutViewController() override;

    std::string pageName() override { return "About"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    void logoTapped(); // logoTapped:
    void pv3ServerChanged(); // pv3ServerChanged:
    void adsServerChanged(); // adsServerChanged:
    void copyTokenButtonPressed(); // copyTokenButtonPressed:
    void closeButtonPressed(); // closeButtonPressed:
    void musicPressed(); // musicPressed:
    void bonusLinkPressed(); // bonusLinkPressed:
    void diagnosticButtonPressed() { } // diagnosticButtonPressed:
    void handlePinch(const std::shared_ptr<platform::GestureRecognizer>&); // handlePinch:
    void displayDiagnosticsIfNecessary();
    void doneWithBrowser() override;

    const std::shared_ptr<platform::PinchGestureRecognizer>& pinchRecognizer() const { return m_pinchRecognizer; }
    const std::vector<std::shared_ptr<IndividualCreditView>>& creditViews() const { return m_creditViews; }
    const std::vector<std::shared_ptr<platform::Label>>& creditCaptions() const { return m_creditCaptions; }
    bool creditsRolling() const { return m_creditsRolling; }
    // The animation that rolls the credits, while they roll: every name and caption moves in it,
    // from its begin time on.
    std::shared_ptr<const platform::Animation> creditsRoll() const;
    unsigned logoTapCounter() const { return m_logoTapCounter; }

    // Outlets.
    std::shared_ptr<platform::Button> tokenButton;
    std::shared_ptr<platform::SegmentedControl> adsServer;
    std::shared_ptr<platform::SegmentedControl> pv3Server;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Button> musicButton;
    std::shared_ptr<platform::Button> bonusLinkButton;
    std::shared_ptr<platform::Label> applicationVersion;
    std::shared_ptr<platform::View> diagnosticView;

private:
    void rollCredits();
    void creditsEnded();
    // While the music button is hidden the link button stands alone in the middle; once the music
    // button shows, the two stand side by side, the link mirroring the music button's place.
    void placeBonusLinkButton(bool besideMusicButton);
    // Presents the in-app browser on an http or https address of the Info.plist.
    void openPageOfInfoKey(const char* key);
    static void chooseDatasourceType(int64_t);

    std::shared_ptr<platform::PinchGestureRecognizer> m_pinchRecognizer;
    std::vector<std::shared_ptr<IndividualCreditView>> m_creditViews;
    std::vector<std::shared_ptr<platform::Label>> m_creditCaptions;
    std::shared_ptr<platform::AudioPlayer> m_audioPlayer;
    bool m_creditsRolling { false };
    unsigned m_logoTapCounter { 0 };
};
