#pragma once

#include "app/screens/legal/LegalConsentCapturedProtocol.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class TableView;
class TextView;
}

// The legal card: the licence, the terms of use and the privacy policy as three rows that open
// their pages, with agree and disagree buttons. Disagreeing flips to a card that leads back;
// agreeing stores the consent, flips the card into the icon, tells the delegate and dismisses the
// flow.
class TermsAndConditionsViewController : public NRVViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate {
    PLATFORM_OBJECT(TermsAndConditionsViewController, NRVViewController)
public:
    static constexpr const char* kTermsViewShouldHide = "kTermsViewShouldHide";
    static constexpr const char* kTermsWebViewNibName = "TermsWebView-iPhone";
    static constexpr double kSlideInDuration = 0.6;
    static constexpr double kFlipDuration = 1.0;
    static constexpr double kIconFlipDuration = 0.8;
    static constexpr double kFadeDuration = 0.2;

    TermsAndConditionsViewController();
    ~TermsAndConditionsViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    std::string pageName() override { return "Terms Page"; }

    void agreeButtonPressed(); // agreeButtonPressed:
    void disagreeButtonPressed(); // disagreeButtonPressed:
    void backToLegalButtonPressed(); // backToLegalButtonPressed:
    // Black shadow, offset (10, 10), radius 5, opacity 0.5, rounded corners of 8, no clipping.
    static void addShadowEffectToView(const std::shared_ptr<platform::View>&); // addShadowEffectToView:
    void hideButtons();
    void showButtons();

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    const std::string& eulaURL() const { return m_eulaURL; }
    const std::string& termsURL() const { return m_termsURL; }
    const std::string& privacyURL() const { return m_privacyURL; }
    const std::vector<std::string>& mustDoTitles() const { return m_mustDoTitles; }
    std::shared_ptr<LegalConsentCapturedProtocol> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LegalConsentCapturedProtocol> delegate) { m_delegate = std::move(delegate); } // setDelegate:

    // Outlets.
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Button> exitButton;
    std::shared_ptr<platform::Button> acceptButton;
    std::shared_ptr<platform::TextView> importantText;
    std::shared_ptr<platform::View> termsAndConditionsView;
    std::shared_ptr<platform::View> declinedView;
    std::shared_ptr<platform::View> containerView;
    std::shared_ptr<platform::ImageView> iconImageView;

private:
    // The screen the flow was presented as: the top of this screen's containers.
    std::shared_ptr<platform::ViewController> presentedFlow();

    std::string m_eulaURL;
    std::string m_termsURL;
    std::string m_privacyURL;
    std::vector<std::string> m_mustDoTitles;
    std::weak_ptr<LegalConsentCapturedProtocol> m_delegate;
};
