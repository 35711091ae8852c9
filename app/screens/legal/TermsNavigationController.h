#pragma once

#include "app/screens/legal/LegalConsentCapturedProtocol.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/NavigationController.h"

#include <memory>

// The legal consent flow: a navigation stack whose root is the legal card. The navigation bar
// shows only on the legal pages pushed from the card.
class TermsNavigationController : public NRVViewController, public platform::NavigationControllerDelegate {
    PLATFORM_OBJECT(TermsNavigationController, NRVViewController)
public:
    using NRVViewController::NRVViewController;

    void viewDidLoad() override;
    void viewDidUnload() override;
    std::string pageName() override { return "Terms and Conditions"; }

    void navigationControllerWillShowViewControllerAnimated(platform::NavigationController&,
        platform::ViewController&, bool animated) override; // navigationController:willShowViewController:animated:

    const std::shared_ptr<platform::NavigationController>& navController() const { return m_navController; }
    void setNavController(std::shared_ptr<platform::NavigationController> controller)
    {
        m_navController = std::move(controller);
    } // setNavController:
    std::shared_ptr<LegalConsentCapturedProtocol> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LegalConsentCapturedProtocol> delegate) { m_delegate = std::move(delegate); } // setDelegate:

private:
    std::shared_ptr<platform::NavigationController> m_navController;
    std::weak_ptr<LegalConsentCapturedProtocol> m_delegate;
};
