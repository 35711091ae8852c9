/*
 * Runs the about screen: version text, a hidden diagnostics panel, links to web pages and the
 * rolling credits. Repeated logo taps toggle diagnostic mode, which shows the panel whose segments
 * choose the data source and the ads server. A finished pinch starts the credits; while they roll,
 * a flag blocks closing and a second roll, and the end of the animation clears it. Outlets are
 * checked for null before use, as unloading the view drops them.
 */
#include "app/screens/about/AboutViewController.h"

#include "app/ads/NRVAdConfigService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/datasource/NRVDatasource.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/screens/about/AboutCredits.h"
#include "app/screens/about/IndividualCreditView.h"
#include "app/screens/browser/ORMMAWebBrowserViewController.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVPushRegister.h"
#include "app/services/NRVSettingsService.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"

namespace {

// Asked from the factory at each use, so the screen holds no data source of its own.
std::shared_ptr<NRVDatasource> datasource() { return NRVDatasourceFactory::sharedInstance()->datasource(); }

void removeAllStoredLocations()
{
    // The factory may have no cache, and then there is nothing to remove.
    if (auto& cache = ApplicationCacheFactory::sharedInstance()->cache())
        cache->removeAllLocations();
}

} // namespace

AboutViewController::AboutViewController()
{
    registerOutlet("tokenButton", tokenButton);
    registerOutlet("adsServer", adsServer);
    registerOutlet("pv3Server", pv3Server);
    registerOutlet("scrollView", scrollView);
    registerOutlet("musicButton", musicButton);
    registerOutlet("bonusLinkButton", bonusLinkButton);
    registerOutlet("applicationVersion", applicationVersion);
    registerOutlet("diagnosticView", diagnosticView);
    using Sender = std::shared_ptr<platform::Object>;
    registerAction("logoTapped:", [this](const Sender&) { logoTapped(); });
    registerAction("pv3ServerChanged:", [this](const Sender&) { pv3ServerChanged(); });
    registerAction("adsServerChanged:", [this](const Sender&) { adsServerChanged(); });
    registerAction("copyTokenButtonPressed:", [this](const Sender&) { copyTokenButtonPressed(); });
    registerAction("closeButtonPressed:", [this](const Sender&) { closeButtonPressed(); });
    registerAction("musicPressed:", [this](const Sender&) { musicPressed(); });
    registerAction("bonusLinkPressed:", [this](const Sender&) { bonusLinkPressed(); });
    registerAction("diagnosticButtonPressed:", [this](const Sender&) { diagnosticButtonPressed(); });
    // The only action that needs its sender. A sender of another kind becomes null in the cast,
    // and handlePinch ignores null.
    registerAction("handlePinch:", [this](const Sender& sender) {
        handlePinch(std::dynamic_pointer_cast<platform::GestureRecognizer>(sender));
    });
}

AboutViewController::~AboutViewController() = default;

void AboutViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    if (applicationVersion) {
        // A version key missing from the bundle shows as empty text.
        applicationVersion->setText(platform::format(NRVMainBundle::localizedStringForKey("common.version.format"),
            NRVMainBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or(""),
            NRVMainBundle::stringForInfoDictionaryKey("CFBundleVersion").value_or("")));
    }
    displayDiagnosticsIfNecessary();
    if (adsServer)
        adsServer->setSelectedSegmentIndex(NRVAdConfigService::sharedInstance()->isInTestMode() ? 1 : 0);
    if (pv3Server) {
        auto type = datasource()->datasourceType();
        // A type without a segment is shown as segment 0: with two segments, type 2 selects the
        // first. Only the display falls back; the data source keeps its type.
        pv3Server->setSelectedSegmentIndex(type >= 0 && type < pv3Server->numberOfSegments() ? int(type) : 0);
    }
}

void AboutViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    // Made anew at each appearance and taken off again in viewWillDisappear, so the view does not
    // collect recognizers as the screen comes and goes.
    m_pinchRecognizer = std::make_shared<platform::PinchGestureRecognizer>();
    m_pinchRecognizer->addTargetAction(weakAs<platform::Object>(), "handlePinch:");
    view()->addGestureRecognizer(m_pinchRecognizer);
    // The music button stays invisible until the credits have ended, so the bonus link stands
    // alone in the middle for now.
    if (musicButton)
        musicButton->setAlpha(0);
    placeBonusLinkButton(false);
}

// Moves the link only sideways. Beside the music button it takes the mirrored place: in a parent
// 320 wide with the music button centred at 100, the link goes to 320 - 100 = 220; alone it goes
// to 160.
void AboutViewController::placeBonusLinkButton(bool besideMusicButton)
{
    auto parent = bonusLinkButton ? bonusLinkButton->superview() : nullptr;
    if (!parent || !musicButton)
        return;
    double middle = parent->bounds().width() / 2;
    auto center = bonusLinkButton->center();
    center.x = besideMusicButton ? 2 * middle - musicButton->center().x : middle;
    bonusLinkButton->setCenter(center);
}

void AboutViewController::viewWillDisappear(bool animated)
{
    NRVViewController::viewWillDisappear(animated);
    if (m_pinchRecognizer)
        view()->removeGestureRecognizer(m_pinchRecognizer);
    m_pinchRecognizer = nullptr;
}

// Lets go of the outlets so that the unloaded view's controls are not kept alive by this
// controller.
void AboutViewController::viewDidUnload()
{
    NRVViewController::viewDidUnload();
    tokenButton = nullptr;
    adsServer = nullptr;
    pv3Server = nullptr;
    scrollView = nullptr;
    musicButton = nullptr;
    bonusLinkButton = nullptr;
    applicationVersion = nullptr;
    diagnosticView = nullptr;
    m_pinchRecognizer = nullptr;
}

// Sets the panel's alpha without animating by itself: loading calls it directly for an instant
// change, while logoTapped calls it inside an animation for a fade.
void AboutViewController::displayDiagnosticsIfNecessary()
{
    if (diagnosticView)
        diagnosticView->setAlpha(NRVMasterService::sharedInstance()->diagnosticModeEnabled() ? 1 : 0);
}

void AboutViewController::logoTapped()
{
    ++m_logoTapCounter;
    // The counter runs on without a reset, so each further kLogoTapsPerToggle taps toggle the mode
    // again.
    if (m_logoTapCounter % kLogoTapsPerToggle)
        return;
    auto master = NRVMasterService::sharedInstance();
    master->setDiagnosticModeEnabled(!master->diagnosticModeEnabled());
    auto manager = KZServiceManager::sharedInstance();
    manager->setDiagnosticModeEnabled(!manager->diagnosticModeEnabled());
    // Leaving diagnostic mode hides the panel, so choices made there are put back to data source 0
    // and live ads. Each is compared first: choosing a data source removes the stored locations,
    // which must not happen when the type is 0 already.
    if (!master->diagnosticModeEnabled()) {
        if (datasource()->datasourceType() != 0) {
            chooseDatasourceType(0);
            // The segment is set by hand because the change came from code and not from the
            // control.
            if (pv3Server)
                pv3Server->setSelectedSegmentIndex(0);
        }
        auto ads = NRVAdConfigService::sharedInstance();
        if (ads->isInTestMode()) {
            ads->setTestMode(false);
            if (adsServer)
                adsServer->setSelectedSegmentIndex(0);
        }
    }
    // The animation block gets a weak pointer, so it does not keep a closed screen alive.
    std::weak_ptr<AboutViewController> weakSelf = sharedAs<AboutViewController>();
    platform::View::animateWithDurationAnimations(kPanelFadeDuration, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->displayDiagnosticsIfNecessary();
    });
}

// Choosing a source also removes the stored locations. There is no check for an unchanged type
// here, so callers that want to keep the locations must compare first.
void AboutViewController::chooseDatasourceType(int64_t type)
{
    datasource()->setDatasourceType(type);
    removeAllStoredLocations();
}

void AboutViewController::pv3ServerChanged()
{
    int segment = pv3Server ? pv3Server->selectedSegmentIndex() : 0;
    // Whatever is not segment 1 or 2, including a negative index for no selection, means type 0.
    chooseDatasourceType(segment == 2 ? 2 : segment == 1 ? 1 : 0);
}

void AboutViewController::adsServerChanged()
{
    int segment = adsServer ? adsServer->selectedSegmentIndex() : 0;
    NRVAdConfigService::sharedInstance()->setTestMode(segment != 0);
    // This service takes the segment number as its mode, where the ad configuration takes only on
    // or off. The mode is unsigned, so a negative segment becomes 0 first; cast directly, -1 would
    // turn into a huge number.
    KZSponsoredBackgroundService::sharedInstance()->setCurrentMode(segment > 0 ? unsigned(segment) : 0);
}

void AboutViewController::copyTokenButtonPressed()
{
    auto token = NRVSettingsService::sharedInstance()->apnDeviceToken();
    // Without a push token the pasteboard keeps what it held.
    if (!token)
        return;
    // The device id goes to the pasteboard only, never to the log.
    if (auto deviceId = NRVPushRegister::transformDeviceId(token))
        platform::Pasteboard::generalPasteboard()->setString(*deviceId);
}

void AboutViewController::closeButtonPressed()
{
    // The button does nothing during the roll; creditsEnded makes it work again.
    if (m_creditsRolling)
        return;
    dismissPopupView();
}

void AboutViewController::musicPressed() { openPageOfInfoKey(kCreditsMusicURLKey); }

void AboutViewController::bonusLinkPressed() { openPageOfInfoKey(kBonusLinkURLKey); }

// Opens the page whose address is stored in the bundle's information under the key. A missing
// address and one that is not a web address end the same way, with a log line that names the key
// but not the address.
void AboutViewController::openPageOfInfoKey(const char* key)
{
    auto address = NRVMainBundle::stringForInfoDictionaryKey(key);
    if (!address || !ORMMAWebBrowserViewController::isWebAddress(*address)) {
        platform::logFormat("The about screen opens only http and https pages; %@ is not one", key);
        return;
    }
    auto browser = ORMMAWebBrowserViewController::ormmaWebBrowserViewController();
    // Set before the browser is shown, so that its closing comes back to doneWithBrowser, which
    // dismisses it.
    browser->setBrowserDelegate(std::static_pointer_cast<ORMMAWebBrowserViewControllerDelegate>(
        sharedAs<AboutViewController>()));
    browser->setURL(*address);
    presentViewControllerAnimatedCompletion(browser, true);
}

void AboutViewController::doneWithBrowser() { dismissViewControllerAnimatedCompletion(true); }

void AboutViewController::handlePinch(const std::shared_ptr<platform::GestureRecognizer>& recognizer)
{
    auto pinch = std::dynamic_pointer_cast<platform::PinchGestureRecognizer>(recognizer);
    // Only the end of a pinch counts, whether the fingers moved together or apart, since any
    // positive scale will do. The rolling check keeps a second pinch from rebuilding the lists
    // while their views still move.
    if (!pinch || pinch->state() != platform::GestureRecognizer::State::Ended || pinch->scale() <= 0 || m_creditsRolling)
        return;
    rollCredits();
}

// Stacks the credits and two captions above the top edge, then slides the whole column down in one
// animation. The flag is raised first and is lowered only in creditsEnded.
void AboutViewController::rollCredits()
{
    m_creditsRolling = true;
    m_creditViews.clear();
    auto screen = view();
    const auto& entries = AboutCredits::entries();
    // Starts at the top edge and goes negative: with views 100 high the first lies at -100 and the
    // second at -200. The first entry is therefore the lowest and comes into sight first.
    double top = 0;
    double columnHeight = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto credit = NRVView::viewFromNIB<IndividualCreditView>();
        // An entry whose view cannot be loaded is left out and takes no room in the column.
        if (!credit)
            continue;
        // Even entries get mode 0 and odd ones mode 1, so neighbours alternate.
        credit->setMode(int(i % 2));
        if (credit->nameLabel)
            credit->nameLabel->setText(entries[i].name);
        if (credit->titleLabel)
            credit->titleLabel->setText(entries[i].role);
        if (credit->picture)
            credit->picture->setImage(platform::Image::imageNamed(entries[i].picture));
        auto size = credit->frame().size;
        top -= size.height;
        columnHeight += size.height;
        credit->setFrame({ { 0, top }, size });
        m_creditViews.push_back(credit);
        screen->addSubview(credit);
    }

    m_creditCaptions.clear();
    // Both captions are 30 high and sit directly on the last credit: the source caption from 30
    // above it down to its top, the music caption on the 30 above that. They come into sight after
    // all the names.
    for (auto [key, above] : { std::pair { "about.credits.caption.music", 60.0 }, { "about.credits.caption.source", 30.0 } }) {
        auto caption = std::make_shared<platform::Label>(platform::Rect { 10, top - above, 300, 30 });
        caption->setText(NRVMainBundle::localizedStringForKey(key));
        caption->setTextColor(platform::Color::whiteColor());
        caption->setTextAlignment(platform::TextAlignment::Center);
        caption->setBackgroundColor(platform::Color::colorWithRedGreenBlueAlpha(0, 0.5, 0, 0.2));
        m_creditCaptions.push_back(caption);
        screen->addSubview(caption);
    }

    // Without the sound file or a player the credits roll in silence. The player is held in a
    // member, as a local one would be released when this method returns.
    if (auto path = platform::Bundle(NRVMainBundle::folder()).pathForResourceOfType("Credits", "mp3")) {
        m_audioPlayer = platform::AudioPlayer::createWithContentsOfURL(*path);
        if (m_audioPlayer)
            m_audioPlayer->play();
    }

    // Takes the highest caption from -(columnHeight + 60) to exactly 480. With a column of 2500
    // the distance is 3040 and that caption goes from -2560 to 480; everything else ends further
    // down.
    double distance = 480 + columnHeight + 60;
    // The animation block holds its own list of the views, so it does not depend on the member
    // lists staying filled.
    std::vector<std::shared_ptr<platform::View>> moving(m_creditViews.begin(), m_creditViews.end());
    moving.insert(moving.end(), m_creditCaptions.begin(), m_creditCaptions.end());
    std::weak_ptr<AboutViewController> weakSelf = sharedAs<AboutViewController>();
    platform::View::animateWithDurationDelayOptionsAnimationsCompletion(kCreditsDuration, 0,
        platform::ViewAnimationOptionAllowUserInteraction,
        [moving, distance] {
            // Every view moves by the same distance, so the column keeps its spacing.
            for (auto& view : moving) {
                auto frame = view->frame();
                frame.origin.y += distance;
                view->setFrame(frame);
            }
        },
        [weakSelf](bool) {
            // Runs whether or not the animation finished, as the flag is ignored; if the
            // controller is gone there is nothing left to tidy.
            if (auto self = weakSelf.lock())
                self->creditsEnded();
        });
}

// The views all move together in one animation, so the first credit's animation stands for the
// whole roll. The result is null when nothing rolls or when no credit view could be loaded.
std::shared_ptr<const platform::Animation> AboutViewController::creditsRoll() const
{
    if (!m_creditsRolling || m_creditViews.empty())
        return nullptr;
    // Until the roll's end has removed it, however far the clock has gone: a picture may hold it.
    return m_creditViews.front()->layer()->keptAnimationForKey("position");
}

// Takes the credits and captions off the screen and drops them, then lowers the flag, which lets
// the close button and the pinch work again.
void AboutViewController::creditsEnded()
{
    for (auto credit = m_creditViews.rbegin(); credit != m_creditViews.rend(); ++credit)
        (*credit)->removeFromSuperview();
    m_creditViews.clear();
    for (auto& caption : m_creditCaptions)
        caption->removeFromSuperview();
    m_creditCaptions.clear();
    m_creditsRolling = false;
    // The block holds the button itself but the controller only weakly, so the fade can run on
    // without keeping the screen alive.
    if (auto button = musicButton)
        platform::View::animateWithDurationAnimations(
            kMusicButtonFadeDuration, [button, weakSelf = weakAs<AboutViewController>()] {
                // Both changes belong to one animation: the bonus link slides out of the middle
                // while the music button appears.
                button->setAlpha(1);
                if (auto self = weakSelf.lock())
                    self->placeBonusLinkButton(true);
            });
}
