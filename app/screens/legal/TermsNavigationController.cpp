/*
 * Builds the consent flow around the legal card: it creates the card, passes on the delegate, and
 * embeds a navigation controller with the card at its root. As that controller's delegate, it then
 * switches the bar with each screen shown.
 */
#include "app/screens/legal/TermsNavigationController.h"

#include "app/screens/legal/TermsAndConditionsViewController.h"
#include "platform/ui/View.h"

void TermsNavigationController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    auto terms = viewControllerFromNib<TermsAndConditionsViewController>();
    if (!terms)
        return;
    // Passed on once, so the flow's own delegate must be set before its view loads.
    terms->setDelegate(m_delegate);
    auto navigation = platform::NavigationController::createWithRootViewController(terms);
    // A child, so the card finds its stack and hears its appearance calls.
    addChildViewController(navigation);
    navigation->view()->setFrame(view()->frame());
    navigation->setDelegate(std::static_pointer_cast<platform::NavigationControllerDelegate>(
        sharedAs<TermsNavigationController>()));
    m_navController = navigation;
    // The card is the first screen and shows no bar.
    navigation->setNavigationBarHidden(true);
    view()->addSubview(navigation->view());
    navigation->didMoveToParentViewController(this);
}

void TermsNavigationController::viewDidUnload()
{
    if (m_navController)
        m_navController->removeFromParentViewController();
    m_navController = nullptr;
    NRVViewController::viewDidUnload();
}

void TermsNavigationController::navigationControllerWillShowViewControllerAnimated(
    platform::NavigationController& navigation, platform::ViewController& shown, bool)
{
    // True for the card, which hides the bar; false for a legal page, which needs it for the way
    // back.
    navigation.setNavigationBarHiddenAnimated(dynamic_cast<TermsAndConditionsViewController*>(&shown) != nullptr, false);
}
