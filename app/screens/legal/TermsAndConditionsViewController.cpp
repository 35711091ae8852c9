/*
 * Runs the legal card from its slide-in to the end of the flow. Loading the view fills the titles
 * and addresses that the table callbacks then read by row number. Disagreeing and going back swap
 * two cards of equal frame inside one container. Agreeing stores the consent first, then chains
 * its steps through completion handlers: flip to the icon, tell the delegate, fade out, dismiss.
 * The handlers hold the screen weakly, so the chain stops if the screen goes away.
 */
#include "app/screens/legal/TermsAndConditionsViewController.h"

#include "app/screens/legal/NRVLegalPages.h"
#include "app/screens/legal/TermsItemCell.h"
#include "app/screens/legal/TermsWebViewController.h"
#include "app/services/NRVMainBundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

TermsAndConditionsViewController::TermsAndConditionsViewController()
{
    registerOutlet("tableView", tableView);
    registerOutlet("exitButton", exitButton);
    registerOutlet("acceptButton", acceptButton);
    registerOutlet("importantText", importantText);
    registerOutlet("termsAndConditionsView", termsAndConditionsView);
    registerOutlet("declinedView", declinedView);
    registerOutlet("containerView", containerView);
    registerOutlet("iconImageView", iconImageView);
    registerAction("agreeButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { agreeButtonPressed(); });
    registerAction(
        "disagreeButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { disagreeButtonPressed(); });
    registerAction(
        "backToLegalButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { backToLegalButtonPressed(); });
}

TermsAndConditionsViewController::~TermsAndConditionsViewController()
{
    // The table may outlive this screen if something else holds it, so it is told to stop calling
    // back. After viewDidUnload the outlet is null and there is nothing to detach.
    if (tableView) {
        tableView->setDataSource({});
        tableView->setDelegate({});
    }
}

void TermsAndConditionsViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    addShadowEffectToView(declinedView);
    addShadowEffectToView(termsAndConditionsView);
    // Puts the card 320 points to the left, out of a 320-point-wide container; the animation at
    // the end of this method brings it in.
    if (termsAndConditionsView)
        termsAndConditionsView->setFrame({ -320, 0, 278, 278 });

    // The order here is the order of the rows, and tableViewDidSelectRowAtIndexPath relies on it:
    // 0 is the licence, 1 the terms, 2 the privacy policy. A new title needs an address there too.
    m_mustDoTitles = { NRVMainBundle::localizedStringForKey("legal.eula.title"),
        NRVMainBundle::localizedStringForKey("legal.terms.title"),
        NRVMainBundle::localizedStringForKey("legal.privacy.title") };
    setTitle(NRVMainBundle::localizedStringForKey("legal.title"));
    // A back button takes its title from the screen it returns to, so it is set here and not on
    // the pages pushed from the card.
    navigationItem()->setBackBarButtonItem(platform::BarButtonItem::createWithTitle(
        NRVMainBundle::localizedStringForKey("legal.button.back"), platform::BarButtonItemStyle::Plain));

    // Worked out once per view load; a later change of locale does not alter them until the view
    // loads again.
    m_eulaURL = NRVLegalPages::addressForPathFormat(NRVLegalPages::kEULAPathFormat);
    m_termsURL = NRVLegalPages::addressForPathFormat(NRVLegalPages::kTermsPathFormat);
    m_privacyURL = NRVLegalPages::addressForPathFormat(NRVLegalPages::kPrivacyPathFormat);

    if (tableView) {
        auto self = sharedAs<TermsAndConditionsViewController>();
        tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        // Comes after the titles are filled, since their number is the row count.
        tableView->reloadData();
    }

    if (auto card = termsAndConditionsView) {
        // Only x changes, from -320 to 0. The block holds the card itself, so it does not depend
        // on the outlet staying set.
        platform::View::animateWithDurationAnimations(kSlideInDuration, [card] {
            auto frame = card->frame();
            frame.origin.x = 0;
            card->setFrame(frame);
        });
    }
}

// Lets go of the views only. The delegate stays, and viewDidLoad fills the titles and addresses
// anew if the view is loaded again.
void TermsAndConditionsViewController::viewDidUnload()
{
    NRVViewController::viewDidUnload();
    tableView = nullptr;
    exitButton = nullptr;
    acceptButton = nullptr;
    importantText = nullptr;
    termsAndConditionsView = nullptr;
    declinedView = nullptr;
    containerView = nullptr;
    iconImageView = nullptr;
}

void TermsAndConditionsViewController::addShadowEffectToView(const std::shared_ptr<platform::View>& view)
{
    // Either card may be absent from the nib; viewDidLoad passes both on unchecked.
    if (!view)
        return;
    auto& layer = *view->layer();
    layer.setShadowColor(platform::Color::blackColor());
    layer.setShadowOffset({ 10, 10 });
    layer.setShadowRadius(5);
    layer.setShadowOpacity(0.5);
    layer.setCornerRadius(8);
    // The shadow falls outside the view's bounds, so clipping would cut it off.
    view->setClipsToBounds(false);
}

void TermsAndConditionsViewController::hideButtons()
{
    if (acceptButton)
        acceptButton->setHidden(true);
    if (exitButton)
        exitButton->setHidden(true);
}

void TermsAndConditionsViewController::showButtons()
{
    if (acceptButton)
        acceptButton->setHidden(false);
    if (exitButton)
        exitButton->setHidden(false);
}

int TermsAndConditionsViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return int(m_mustDoTitles.size());
}

std::shared_ptr<platform::TableViewCell> TermsAndConditionsViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = NRVTableViewCell::cellFromTableView<TermsItemCell>(&table);
    // The table still gets a cell, though a blank one, when the row's own cell cannot be made.
    if (!cell)
        return std::make_shared<platform::TableViewCell>();
    if (cell->titleText && indexPath.row >= 0 && size_t(indexPath.row) < m_mustDoTitles.size()) {
        cell->titleText->setText(m_mustDoTitles[size_t(indexPath.row)]);
        cell->titleText->setTextColor(platform::Color::whiteColor());
    }
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

void TermsAndConditionsViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.section != 0)
        return;
    auto page = std::make_shared<TermsWebViewController>(std::string(kTermsWebViewNibName), NRVMainBundle::folder());
    // Row 2 gives the privacy address, row 1 the terms, and any other row the licence. It must be
    // set before the push, because the page requests its address when its view loads.
    page->setPageURL(indexPath.row == 1 ? m_termsURL : indexPath.row == 2 ? m_privacyURL : m_eulaURL);
    if (indexPath.row >= 0 && size_t(indexPath.row) < m_mustDoTitles.size())
        page->setTitle(m_mustDoTitles[size_t(indexPath.row)]);
    if (auto navigation = navigationController())
        navigation->pushViewControllerAnimated(page, true);
}

void TermsAndConditionsViewController::disagreeButtonPressed()
{
    if (!declinedView || !termsAndConditionsView)
        return;
    // The declined card takes over the place of the card it replaces, whatever frame it had in the
    // nib, so both sides of the flip line up.
    declinedView->setFrame(termsAndConditionsView->frame());
    platform::View::transitionFromViewToViewDurationOptionsCompletion(termsAndConditionsView, declinedView,
        kFlipDuration, platform::ViewAnimationOptionTransitionFlipFromLeft, nullptr);
}

void TermsAndConditionsViewController::backToLegalButtonPressed()
{
    if (!declinedView || !termsAndConditionsView)
        return;
    // The same step in reverse: the frame travels back with the flip.
    termsAndConditionsView->setFrame(declinedView->frame());
    platform::View::transitionFromViewToViewDurationOptionsCompletion(declinedView, termsAndConditionsView,
        kFlipDuration, platform::ViewAnimationOptionTransitionFlipFromLeft, nullptr);
}

void TermsAndConditionsViewController::agreeButtonPressed()
{
    // Stored before any animation, so the consent is kept even if the screen goes away midway, and
    // the delegate already finds it set.
    platform::UserDefaults::standardUserDefaults()->setBoolForKey(true, kTermsViewShouldHide);
    if (!containerView)
        return;
    // In the container's coordinates: the origin is 0 and the size equals the container's new 151
    // by 137, so the icon fills it exactly.
    if (iconImageView)
        iconImageView->setFrame({ 0, 0, 151, 137 });
    // The animation block gets its own shared pointers, so the views stay alive even if
    // viewDidUnload clears the outlets meanwhile.
    auto container = containerView;
    auto card = termsAndConditionsView;
    auto icon = iconImageView;
    // Held weakly so that a running animation does not keep the screen alive.
    std::weak_ptr<TermsAndConditionsViewController> weakSelf = sharedAs<TermsAndConditionsViewController>();
    platform::View::transitionWithViewDurationOptionsAnimationsCompletion(
        container, kIconFlipDuration, platform::ViewAnimationOptionTransitionFlipFromLeft,
        [container, card, icon] {
            // Card out, container shrunk, icon in: done together inside the block, so the flip
            // goes from the whole card to the icon alone.
            if (card)
                card->removeFromSuperview();
            container->setFrame({ 93, 43, 151, 137 });
            if (icon)
                container->addSubview(icon);
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Told after the 0.8-second flip and before the fade. The delegate is held weakly too;
            // if it is gone, the fade and the dismissal still follow.
            if (auto delegate = self->delegate())
                delegate->legalConsentComplete();
            auto screen = self->view();
            platform::View::animateWithDurationAnimationsCompletion(
                kFadeDuration, [screen] { screen->setAlpha(0); }, [weakSelf](bool) {
                    // Locked afresh, since the screen may have been released during the fade. The
                    // dismissal starts about 0.8 + 0.2 = 1 second after the tap.
                    if (auto self = weakSelf.lock()) {
                        if (auto flow = self->presentedFlow())
                            flow->dismissViewControllerAnimatedCompletion(true);
                    }
                });
        });
}

std::shared_ptr<platform::ViewController> TermsAndConditionsViewController::presentedFlow()
{
    // Climbs from the card to its navigation controller and on to the TermsNavigationController
    // that contains it, stopping where there is no parent. A screen without a parent is returned
    // itself.
    std::shared_ptr<platform::ViewController> top = sharedAs<platform::ViewController>();
    while (auto parent = top->parentViewController())
        top = parent;
    return top;
}
