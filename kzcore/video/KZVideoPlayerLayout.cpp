// The view side of the player: the views built on the first play request, the busy indicator, the
// title bar, the control strip's placement, and the expansion over the key window and back.

#include "kzcore/video/KZVideoPlayer.h"

#include "kzcore/video/KZVideoPlayerDelegate.h"
#include "kzcore/video/KZVideoPlayerLog.h"
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"
#include "platform/base/Exception.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/Device.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// For the views that must keep covering the player: they follow its bounds through expansion,
// rotation and collapse without being laid out again.
constexpr uint32_t kFlexibleSize = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;

// The room between the busy spinner's lower edge and its caption's frame.
constexpr double kBusyCaptionGap = 2;

// The size is the player's own, before the transform turns it. In a window of 320 by 480,
// orientation 3 gives 480 by 320, and the quarter turn makes that cover the window exactly.
struct ExpandedLayout {
    platform::AffineTransform transform;
    platform::Size size;
};

// The transform and size of the expanded player for a device orientation; nothing while the
// device lies face down.
std::optional<ExpandedLayout> expandedLayoutFor(int orientation, double width, double height)
{
    // These two values choose no layout of their own, so the status bar's orientation stands in.
    // If that is not 1 to 4 either, the switch still answers nothing.
    if (orientation == 0 || orientation == 5)
        orientation = static_cast<int>(platform::Application::sharedApplication()->statusBarOrientation());
    switch (orientation) {
    case 1:
        return ExpandedLayout { platform::AffineTransform::identity(), { width, height } };
    case 2:
        return ExpandedLayout { platform::AffineTransform::rotation(M_PI), { width, height } };
    case 3:
        return ExpandedLayout { platform::AffineTransform::rotation(M_PI / 2), { height, width } };
    case 4:
        return ExpandedLayout { platform::AffineTransform::rotation(-M_PI / 2), { height, width } };
    default:
        return std::nullopt;
    }
}

} // namespace

// Needs m_moviePlayer and takes all sizes from the current bounds. The order of the addSubview
// calls is the stacking order: the tap view lies over the movie, caption and spinner and takes
// their touches, while the title bar and control strip come later so that their buttons stay
// reachable above it.
void KZVideoPlayer::buildViews()
{
    auto movieView = m_moviePlayer->view();
    movieView->setFrame(bounds());
    movieView->setAutoresizingMask(kFlexibleSize);
    addSubview(movieView);

    m_activityIndicator = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    m_activityIndicator->setHidesWhenStopped(true);
    m_activityIndicator->setAutoresizingMask(kFlexibleSize);
    m_activityIndicator->setBounds({ 0, 0, bounds().width() / 2, bounds().height() / 2 });
    m_activityIndicator->setCenter({ bounds().width() / 2, bounds().height() / 2 });

    m_activityIndicatorLabel = std::make_shared<platform::Label>();
    m_activityIndicatorLabel->setAlpha(0);
    m_activityIndicatorLabel->setTextColor(platform::Color::whiteColor());
    m_activityIndicatorLabel->setShadowColor(platform::Color::blackColor());
    m_activityIndicatorLabel->setBackgroundColor(platform::Color::clearColor());
    m_activityIndicatorLabel->setTextAlignment(platform::TextAlignment::Center);
    m_activityIndicatorLabel->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin
        | platform::AutoresizingFlexibleRightMargin | platform::AutoresizingFlexibleTopMargin
        | platform::AutoresizingFlexibleBottomMargin);
    m_activityIndicatorLabel->setBounds({ 0, 0, 500, 30 });
    // The caption goes under the spinner: at 1.2 times its centre's height where the player is tall
    // enough for that to clear it, else just below its lower edge, never across it.
    auto spinnerCenter = m_activityIndicator->center();
    // Uses the drawn spinner's rectangle, because the indicator's bounds are half the player and
    // would push the caption much too low. With a spinner 36 high and a caption 30 high, a player
    // 400 high gives max(240, 235) = 240, and one 200 high gives max(120, 135) = 135.
    double belowSpinner = spinnerCenter.y + m_activityIndicator->spinnerRect().height() / 2 + kBusyCaptionGap
        + m_activityIndicatorLabel->bounds().height() / 2;
    m_activityIndicatorLabel->setCenter({ spinnerCenter.x, std::max(spinnerCenter.y * 1.2, belowSpinner) });
    addSubview(m_activityIndicatorLabel);
    addSubview(m_activityIndicator);

    m_tapView = std::make_shared<platform::View>(movieView->frame());
    m_tapView->setBackgroundColor(platform::Color::clearColor());
    m_tapView->setAutoresizingMask(kFlexibleSize);
    m_tapView->setAccessibilityIdentifier("videoTapView");
    auto recognizer = std::make_shared<platform::TapGestureRecognizer>();
    recognizer->addTargetAction(weakAs<platform::Object>(), "playerTapped:");
    m_tapView->addGestureRecognizer(recognizer);
    addSubview(m_tapView);
    // The countdown starts from the full duration in seconds. Setting another duration later does
    // not change a countdown that is already running.
    m_showControlCountdown = m_showControlsDuration;

    m_doneTitleBarView = createNavigationView();
    m_doneTitleBarView->setHidden(!titleBarMayShow());
    addSubview(m_doneTitleBarView);

    addOverlayView();
}

// The movie's view can be reached only through m_moviePlayer, so this has to run before the player
// is dropped. The control strip is not included; removeOverlayView takes it out. The pointers are
// cleared so that the busy indicator methods and setTitle see that there are no views.
void KZVideoPlayer::removePlayerViews()
{
    std::shared_ptr<platform::View> views[] = { m_moviePlayer ? m_moviePlayer->view() : nullptr, m_activityIndicator,
        m_activityIndicatorLabel, m_tapView, m_doneTitleBarView };
    for (auto& view : views) {
        if (view)
            view->removeFromSuperview();
    }
    m_activityIndicator = nullptr;
    m_activityIndicatorLabel = nullptr;
    m_tapView = nullptr;
    m_doneTitleBarView = nullptr;
    m_titleLabel = nullptr;
}

void KZVideoPlayer::showBusyIndicator()
{
    // The spinner and its caption are created and forgotten together, so this one test covers
    // both. Without views the call does nothing.
    if (!m_activityIndicator)
        return;
    m_activityIndicator->startAnimating();
    m_activityIndicatorLabel->setAlpha(1.0);
    // The text is set on each showing, so a changed busyLabelText appears the next time the
    // indicator is shown.
    m_activityIndicatorLabel->setText(m_busyLabelText);
}

void KZVideoPlayer::hideBusyIndicator()
{
    if (!m_activityIndicator)
        return;
    m_activityIndicator->stopAnimating();
    // The spinner hides itself when stopped, but the caption has no such behaviour and is made
    // transparent by hand.
    m_activityIndicatorLabel->setAlpha(0.0);
}

// Besides returning the bar, this points m_titleLabel at the new bar's label, which is the one
// setTitle updates from then on. The caller keeps the bar and adds it to the player.
std::shared_ptr<platform::Toolbar> KZVideoPlayer::createNavigationView()
{
    auto app = platform::Application::sharedApplication();
    double top = 0;
    if (!app->isStatusBarHidden()) {
        auto window = app->keyWindow();
        // Converted from the window so that the height is measured in the player's own
        // coordinates; the bar then starts that far below the player's top edge. With a hidden
        // status bar it starts at 0.
        top = convertRectFromView(app->statusBarFrame(), window.get()).height();
    }
    auto bar = std::make_shared<platform::Toolbar>(platform::Rect { 0, top, bounds().width(), 44 });
    bar->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    bar->setBarStyle(platform::BarStyle::Black);
    bar->setAccessibilityIdentifier("videoTitleBar");

    auto done = platform::BarButtonItem::createWithBarButtonSystemItem(
        platform::BarButtonSystemItem::Done, weakAs<platform::Object>(), "doneButtonTapped:");
    done->setItemStyle(platform::BarButtonItemStyle::Done);
    m_titleLabel = std::make_shared<platform::Label>(platform::Rect { 0, 0, 400, 36 });
    m_titleLabel->setText(m_title);
    m_titleLabel->setBackgroundColor(platform::Color::clearColor());
    m_titleLabel->setTextColor(platform::Color::whiteColor());
    m_titleLabel->setTextAlignment(platform::TextAlignment::Center);
    m_titleLabel->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin);
    m_titleLabel->setFont(platform::Font::fontWithNameSize("HelveticaNeue-Bold", 15));
    // An empty view at the right end that offsets the Done button at the left, so that the title
    // between the two flexible spaces sits near the middle.
    auto balance = std::make_shared<platform::View>(platform::Rect { 0, 0, 100, 30 });
    bar->setItems({ done, platform::BarButtonItem::createWithBarButtonSystemItem(platform::BarButtonSystemItem::FlexibleSpace),
        platform::BarButtonItem::createWithCustomView(m_titleLabel),
        platform::BarButtonItem::createWithBarButtonSystemItem(platform::BarButtonSystemItem::FlexibleSpace),
        platform::BarButtonItem::createWithCustomView(balance) });
    return bar;
}

void KZVideoPlayer::setTitle(std::string title)
{
    m_title = std::move(title);
    if (m_titleLabel)
        m_titleLabel->setText(m_title);
}

// With resizing enabled the bar belongs to full screen only: a player asked to show it answers
// false while embedded and true once expanded. With resizing disabled the request alone decides.
bool KZVideoPlayer::titleBarMayShow() const { return m_showTitleBar && (!m_isResizeEnabled || m_isFullScreen); }

// Needs the overlay controller, so addOverlayView must have run. The title bar is touched only
// when it is fully transparent; one that is already visible or partly faded in is left alone.
void KZVideoPlayer::showControls()
{
    m_overlayController->showOverlayViewWithAnimation(true);
    if (!m_doneTitleBarView || m_doneTitleBarView->alpha() != 0)
        return;
    // Unhidden before the fade, since a hidden view would show nothing of it. Where the bar may
    // not show, its alpha stays 0 and it remains invisible.
    m_doneTitleBarView->setHidden(false);
    if (titleBarMayShow()) {
        auto bar = m_doneTitleBarView;
        platform::View::animateWithDurationAnimations(0.3, [bar] { bar->setAlpha(1.0); });
    }
}

void KZVideoPlayer::hideControls()
{
    // The strip is hidden in any case; the title bar follows only if it is visible and allowed to
    // show. Needs the overlay controller, as showControls does.
    m_overlayController->hideOverlayViewWithAnimation(true);
    if (!m_doneTitleBarView || !(m_doneTitleBarView->alpha() > 0) || !titleBarMayShow())
        return;
    // Held weakly so that a pending animation does not keep alive a bar that removePlayerViews has
    // let go.
    std::weak_ptr<platform::Toolbar> bar = m_doneTitleBarView;
    platform::View::animateWithDurationAnimationsCompletion(
        0.3, [bar] { if (auto strong = bar.lock()) strong->setAlpha(0.0); },
        [bar](bool) {
            if (auto strong = bar.lock())
                strong->setHidden(true);
        });
}

void KZVideoPlayer::addOverlayView()
{
    if (!m_moviePlayer)
        return;
    // The controller is created once and reused until removeOverlayView drops it. The steps after
    // this block run on each call, so a reused strip gets the current size, opacity, colour and
    // label text.
    if (!m_overlayController) {
        auto main = platform::Bundle::mainBundle();
        auto bundlePath = main->pathForResourceOfType("KZCore", "bundle");
        PLATFORM_ASSERT(bundlePath, "KZCore.bundle is not found in main bundle.");
        auto library = platform::Bundle::bundleWithPath(*bundlePath);
        PLATFORM_ASSERT(library, "Unable to load KZCore.bundle from main bundle.");
        std::string layoutName = KZVideoPlayerOverlayViewController::staticClassName();
        // The library bundle is named as the layout's place only if the file is really there;
        // otherwise no path is passed to the controller.
        bool inLibrary = std::filesystem::exists(library->bundlePath() / (layoutName + ".layout.json"));
        m_overlayController = KZVideoPlayerOverlayViewController::createWithNibBundle(
            inLibrary ? std::optional(library->bundlePath()) : std::nullopt);
    }
    auto strip = m_overlayController->view();
    strip->setBounds({ 0, 0, bounds().width(), kStripHeight });
    // Measured from the bottom edge: a player 300 high with an offset of 30 puts the centre at
    // 255, so the strip covers 240 to 270. The flexible top margin keeps that distance from the
    // bottom when the player changes height.
    strip->setCenter({ bounds().width() / 2, bounds().height() - kStripHeight / 2 - m_statusBarOffset });
    strip->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    m_overlayController->setVideoControlsOpacity(m_videoControlsOpacity);
    m_overlayController->setVideoControlsBackgroundColor(m_videoControlsBackgroundColor);
    m_overlayController->setIsResizeEnabled(m_isResizeEnabled);
    if (auto label = m_overlayController->adPlayingLabel())
        label->setText(m_adPlayingLabelText);
    wireOverlay(true);
    addSubview(strip);
}

// Needs both the movie player and the controller, so it must be called before the movie player is
// dropped. The actions are disconnected first, while the controller can still hand out its
// controls.
void KZVideoPlayer::removeOverlayView()
{
    if (!m_moviePlayer || !m_overlayController)
        return;
    wireOverlay(false);
    m_overlayController->view()->removeFromSuperview();
    m_overlayController = nullptr;
}

// One table serves both directions, so whatever is connected is later disconnected under the same
// action and event. A control added here needs no second entry for removal. The slider has three
// rows because touching, dragging and releasing it are handled separately.
void KZVideoPlayer::wireOverlay(bool connect)
{
    auto& overlay = *m_overlayController;
    const std::pair<std::shared_ptr<platform::Control>, std::pair<const char*, uint32_t>> wiring[] = {
        { overlay.skipAdButton(), { "skipAd", platform::ControlEventTouchUpInside } },
        { overlay.playButton(), { "playVideo", platform::ControlEventTouchUpInside } },
        { overlay.pauseButton(), { "pauseVideo", platform::ControlEventTouchUpInside } },
        { overlay.stopButton(), { "stopVideo", platform::ControlEventTouchUpInside } },
        { overlay.movieSlider(), { "sliderChanged", platform::ControlEventValueChanged } },
        { overlay.movieSlider(), { "sliderTouchDown", platform::ControlEventTouchDown } },
        { overlay.movieSlider(), { "sliderTouchUpInside", platform::ControlEventTouchUpInside } },
        { overlay.viewSponsorButton(), { "viewSponsor", platform::ControlEventTouchUpInside } },
        { overlay.fullScreenToggleButton(), { "toggleFullscreen", platform::ControlEventTouchUpInside } },
    };
    for (auto& [control, action] : wiring) {
        // The controller may have no control for a row, and that row is then passed over.
        if (!control)
            continue;
        if (connect)
            control->addTargetActionForControlEvents(weakAs<platform::Object>(), action.first, action.second);
        else
            control->removeTargetActionForControlEvents(this, action.first, action.second);
    }
}

void KZVideoPlayer::toggleFullscreen() { setIsFullScreen(!m_isFullScreen); }

// The flag is not assigned here. Expanding and collapsing each return at once if it already has
// their final value, so setting it first would turn both into no-ops.
void KZVideoPlayer::setIsFullScreen(bool isFullScreen)
{
    if (isFullScreen == m_isFullScreen)
        return;
    if (isFullScreen)
        expandFullScreenVideoWithBlockingColor(platform::Color::blackColor());
    else
        collapseFromFullScreenVideo();
    if (m_overlayController)
        m_overlayController->setIsFullScreen(isFullScreen);
}

void KZVideoPlayer::expandFullScreenVideoWithBlockingColor(const platform::Color& color)
{
    if (m_isFullScreen)
        return;
    auto delegate = m_delegate.lock();
    // Compares an optional with false: only an explicit no stops the expansion, while an empty
    // answer lets it go ahead, as having no delegate does.
    if (delegate && delegate->playerWillExpand() == false)
        return;
    auto window = platform::Application::sharedApplication()->keyWindow();
    if (!window)
        return;
    // The frame and, below, the parent are recorded before the player moves into the window,
    // because afterwards both would describe its place there. The collapse relies on them to find
    // the way back.
    m_defaultFrame = frame();
    // A collapse only fades the blocking view, so one from an earlier expansion may still be in
    // the window and is taken out first. The new one is added before the player, which therefore
    // lies above it.
    if (m_blockingView)
        m_blockingView->removeFromSuperview();
    m_blockingView = std::make_shared<platform::View>(window->frame());
    m_blockingView->setBackgroundColor(color);
    m_blockingView->setAlpha(0);
    window->addSubview(m_blockingView);
    m_originalParentView = superview();
    auto weakSelf = weakAs<KZVideoPlayer>();
    drawExpandedWithCallback([weakSelf] {
        if (auto self = weakSelf.lock()) {
            if (auto delegate = self->m_delegate.lock())
                delegate->playerDidExpand();
        }
    });
    // Set only after the layout call, which reads false as the first layout of an expansion and
    // true as a new layout for a turned device.
    m_isFullScreen = true;
}

// Serves two cases, told apart by m_isFullScreen: the first layout moves the player into the
// window and sets the transform at once, while a later one leaves it there and animates the turn
// too. Without a key window or a layout for the orientation nothing changes and the callback is
// not called.
void KZVideoPlayer::drawExpandedWithCallback(std::function<void()> callback)
{
    auto window = platform::Application::sharedApplication()->keyWindow();
    if (!window)
        return;
    double width = window->bounds().width();
    double height = window->bounds().height();
    auto layout = expandedLayoutFor(static_cast<int>(platform::Device::orientation()), width, height);
    if (!layout)
        return;
    auto self = sharedAs<KZVideoPlayer>();
    if (!m_isFullScreen) {
        // The first layout of an expansion: the player moves into the window where it already was
        // on screen, then grows from there.
        auto parent = superview();
        // Taken while the player is still in its old parent, since the point is in that parent's
        // coordinates.
        platform::Point centre = parent ? parent->convertPointToView(center(), window.get()) : center();
        window->addSubview(self);
        setTransform(layout->transform);
        setCenter(centre);
    }
    // Tests the request alone rather than titleBarMayShow, which would still answer false here on
    // a first layout with resizing enabled, because the full screen flag is not set yet.
    if (m_showTitleBar && m_doneTitleBarView)
        m_doneTitleBarView->setHidden(false);
    setContentMode(platform::ContentMode::Redraw);
    bool isRelayout = m_isFullScreen;
    auto blocking = m_blockingView;
    auto bar = m_showTitleBar ? m_doneTitleBarView : nullptr;
    std::weak_ptr<KZVideoPlayer> weakSelf = self;
    platform::View::animateWithDurationAnimationsCompletion(
        kAnimationDuration,
        [&] {
            setCenter({ width / 2, height / 2 });
            setBounds({ { 0, 0 }, layout->size });
            if (blocking)
                blocking->setAlpha(1.0);
            if (bar)
                bar->setAlpha(1.0);
            if (isRelayout)
                setTransform(layout->transform);
        },
        [callback = std::move(callback)](bool) {
            if (callback)
                callback();
        });
}

// The player shrinks while still a child of the window, and the completion then puts it back into
// its parent. The flag is cleared without waiting for the animation, so a device turn during the
// collapse no longer starts an expanded layout.
void KZVideoPlayer::collapseFromFullScreenVideo()
{
    if (!m_isFullScreen)
        return;
    auto window = platform::Application::sharedApplication()->keyWindow();
    auto parent = m_originalParentView.lock();
    platform::Rect target = m_defaultFrame;
    if (auto delegate = m_delegate.lock()) {
        if (auto answer = delegate->playerWillCollapse())
            target = *answer;
    }
    platform::Point centre = target.center();
    // The target is in the parent's coordinates but the animation runs in the window's. With a
    // parent whose origin is at (0, 100) in the window, a target centre of (110, 70) becomes (110,
    // 170).
    if (parent && window)
        centre = parent->convertPointToView(centre, window.get());
    setContentMode(platform::ContentMode::Redraw);
    auto blocking = m_blockingView;
    auto bar = m_showTitleBar ? m_doneTitleBarView : nullptr;
    std::weak_ptr<KZVideoPlayer> weakSelf = sharedAs<KZVideoPlayer>();
    platform::View::animateWithDurationAnimationsCompletion(
        kAnimationDuration,
        [&] {
            setCenter(centre);
            setBounds({ { 0, 0 }, target.size });
            if (blocking)
                blocking->setAlpha(0.0);
            if (bar)
                bar->setAlpha(0.0);
        },
        [weakSelf, target](bool) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The transform is reset before the frame is set, because a frame is only meaningful
            // on a view without a rotation. The frame comes after the move because it is in the
            // parent's coordinates.
            self->setTransform(platform::AffineTransform::identity());
            // The parent is held weakly and may be gone by now; the player then keeps its present
            // superview.
            if (auto parent = self->m_originalParentView.lock())
                parent->addSubview(self);
            self->setFrame(target);
            // Hidden only now, so that the fade of the bar could be seen during the animation.
            if (self->m_showTitleBar && self->m_doneTitleBarView)
                self->m_doneTitleBarView->setHidden(true);
            if (auto delegate = self->m_delegate.lock())
                delegate->playerDidCollapse();
        });
    m_isFullScreen = false;
}

void KZVideoPlayer::deviceOrientationDidChange()
{
    // An embedded player is left to its parent's layout. No callback is passed, so turning the
    // device does not report playerDidExpand again.
    if (m_isFullScreen)
        drawExpandedWithCallback(nullptr);
}
