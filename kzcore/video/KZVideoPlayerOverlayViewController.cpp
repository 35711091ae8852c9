/*
 * Runs the strip laid over a video, which shows either an ad view or a movie view along with the
 * playback controls. Callers push state in: the playback state selects the play or pause button,
 * and the play point and duration fill the labels and the slider. Swapping slides one subview out
 * below the strip and the other in, and m_currentView remembers the last one shown, which is also
 * how the controller knows that an ad is playing. Controls and subviews come from outlets that may
 * be absent, so they are checked before use.
 */
#include "kzcore/video/KZVideoPlayerOverlayViewController.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/video/KZVideoTimeLimit.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

#include <cmath>

KZVideoPlayerOverlayViewController::KZVideoPlayerOverlayViewController()
{
    // The strings are the names under which the layout file refers to these members, so a rename
    // has to be made in both places. They are registered in the constructor, before
    // createWithNibBundle passes on the bundle.
    registerOutlet("adView", m_adView);
    registerOutlet("movieView", m_movieView);
    registerOutlet("countdownLabel", m_countdownLabel);
    registerOutlet("adPlayingLabel", m_adPlayingLabel);
    registerOutlet("skipAdButton", m_skipAdButton);
    registerOutlet("viewSponsorButton", m_viewSponsorButton);
    registerOutlet("playButton", m_playButton);
    registerOutlet("pauseButton", m_pauseButton);
    registerOutlet("stopButton", m_stopButton);
    registerOutlet("movieSlider", m_movieSlider);
    registerOutlet("playpointLabel", m_playpointLabel);
    registerOutlet("totalLengthLabel", m_totalLengthLabel);
    registerOutlet("fullScreenToggleButton", m_fullScreenToggleButton);
}

std::shared_ptr<KZVideoPlayerOverlayViewController> KZVideoPlayerOverlayViewController::createWithNibBundle(
    const std::optional<std::filesystem::path>& bundleFolder)
{
    // Built in two steps: the constructor alone doesn't know the bundle, so a controller meant to
    // load its layout from a given folder should come from here.
    auto controller = std::make_shared<KZVideoPlayerOverlayViewController>();
    controller->initWithNibNameBundle(std::nullopt, bundleFolder);
    return controller;
}

void KZVideoPlayerOverlayViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto ad = adView();
    auto movie = movieView();
    // Both subviews start out below the strip without animation, and m_currentView is not touched,
    // so the first swap to either of them takes effect.
    hideViewWithAnimation(ad, false);
    hideViewWithAnimation(movie, false);
    auto play = playButton();
    auto pause = pauseButton();
    // Play is centred vertically and keeps its horizontal position. Pause then takes over its
    // frame, so the two share one spot; the copy has to follow the move or pause would sit at the
    // old height.
    if (play) {
        if (auto parent = play->superview())
            play->setCenter({ play->center().x, parent->bounds().height() / 2 });
        if (pause)
            pause->setFrame(play->frame());
    }
    showPlayButton();
    // The alpha the strip must have reached before hideOverlayViewWithAnimation acts.
    m_videoControlsOpacity = 1.0f;
    for (auto& subView : { ad, movie }) {
        if (subView)
            subView->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleWidth);
    }
}

// The state is stored whatever its value, but only known ones change the buttons. An interruption
// is just logged, so the button shown before it stays.
void KZVideoPlayerOverlayViewController::setPlaybackState(int state)
{
    m_playbackState = state;
    switch (state) {
    case 0: // stopped
    case 2: // paused
    case 4: // seeking forward
    case 5: // seeking backward
        showPlayButton();
        break;
    case 1: // playing
        showPauseButton();
        break;
    case 3:
        platform::log("interrupted");
        break;
    default:
        break;
    }
}

void KZVideoPlayerOverlayViewController::showPlayButton()
{
    if (auto pause = pauseButton())
        pause->setHidden(true);
    if (auto play = playButton())
        play->setHidden(false);
}

void KZVideoPlayerOverlayViewController::showPauseButton()
{
    if (auto play = playButton())
        play->setHidden(true);
    if (auto pause = pauseButton())
        pause->setHidden(false);
}

void KZVideoPlayerOverlayViewController::setIsFullScreen(bool isFullScreen)
{
    // Setting the same value again does no work, so the picture is looked up and loaded only on a
    // real change.
    if (m_isFullScreen == isFullScreen)
        return;
    m_isFullScreen = isFullScreen;
    platform::logFormat("Fullscreen Toggle:%d", isFullScreen ? 1 : 0);
    // The picture shows what a press will do next: contract while in full screen, expand
    // otherwise.
    std::string name = isFullScreen ? kContractImageName : kExpandImageName;
    auto path = NSBundleKZ::kzCoreBundle()->pathForResourceOfType(name, "png");
    platform::logFormat("Path to expand image: %@", path ? path->string() : std::string("(null)"));
    std::shared_ptr<platform::Image> image;
    // Without a path the image stays null and the button is given that. An unknown screen scale
    // counts as 1.
    if (path)
        image = platform::Image::imageNamedInFolder(name + ".png", path->parent_path(), platform::Screen::scale().value_or(1));
    if (auto button = fullScreenToggleButton())
        button->setImageForState(image, platform::ControlStateNormal);
}

void KZVideoPlayerOverlayViewController::setIsResizeEnabled(bool isResizeEnabled)
{
    m_isResizeEnabled = isResizeEnabled;
    if (auto button = fullScreenToggleButton())
        button->setHidden(!isResizeEnabled);
}

std::optional<platform::Color> KZVideoPlayerOverlayViewController::videoControlsBackgroundColor()
{
    return view()->backgroundColor();
}

void KZVideoPlayerOverlayViewController::setVideoControlsBackgroundColor(std::optional<platform::Color> color)
{
    view()->setBackgroundColor(color);
}

void KZVideoPlayerOverlayViewController::updatePlaybackPointsVideoDuration(double playPoint, double duration)
{
    // Clamped first, so the label and the slider below work from the same limited value.
    playPoint = KZVideoTimeClampedToLimit(playPoint);
    // The length first: a slider clamps its value to its range, so the first point of a clip
    // would otherwise be cut to the range the slider had before. A length past the limit is not
    // believed and leaves the label and the slider as they were, as no length does.
    if (duration > 0 && KZVideoIsTimeWithinLimit(duration)) {
        if (auto slider = movieSlider())
            slider->setMaximumValue(static_cast<float>(duration));
        if (auto label = totalLengthLabel())
            label->setText(formattedStringForDuration(duration));
    }
    // Updated even when the duration was rejected; the slider then holds the point within the
    // range it already had.
    if (auto label = playpointLabel())
        label->setText(formattedStringForDuration(playPoint));
    if (auto slider = movieSlider())
        slider->setValue(static_cast<float>(playPoint));
}

// Gives minutes and two-digit seconds. Hours are not split off: 3725 seconds read "62:05".
std::string KZVideoPlayerOverlayViewController::formattedStringForDuration(double seconds)
{
    // Rounded before the split, so 59.6 s reads "1:00" rather than "0:60"; brought within the limit
    // first, so no time shows as a negative or overflowing number.
    auto whole = static_cast<long long>(KZVideoWholeSeconds(std::round(seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

void KZVideoPlayerOverlayViewController::showOverlayViewWithAnimation(bool animated)
{
    auto strip = view();
    // Any alpha above 0 counts as shown, so a strip that is partly faded is left as it is.
    if (strip->alpha() > 0)
        return;
    // The block refers to the local strip, so it relies on being run before this method returns.
    if (animated)
        platform::View::animateWithDurationAnimations(kSwapDuration, [&] { strip->setAlpha(1.0); });
    else
        strip->setAlpha(1.0);
}

void KZVideoPlayerOverlayViewController::hideOverlayViewWithAnimation(bool animated)
{
    auto strip = view();
    // Hides only a strip that has reached its full opacity. With the value 1 set in viewDidLoad,
    // an alpha of 0.5 or 0 returns here, so a repeated call does nothing.
    if (strip->alpha() < m_videoControlsOpacity)
        return;
    if (animated)
        platform::View::animateWithDurationAnimations(kSwapDuration, [&] { strip->setAlpha(0.0); });
    else
        strip->setAlpha(0.0);
}

void KZVideoPlayerOverlayViewController::displaySubViewWithAnimation(int type, bool animated)
{
    switch (type) {
    case SubViewNone:
        clearViewWithAnimation(animated);
        break;
    case SubViewAd:
        showAdViewWithAnimation(animated);
        break;
    case SubViewVideo:
        showVideoViewWithAnimation(animated);
        break;
    // An unknown type leaves the current view in place.
    default:
        break;
    }
}

void KZVideoPlayerOverlayViewController::clearViewWithAnimation(bool animated)
{
    // The cleared view stays current, so it is shown again only after the other one.
    hideViewWithAnimation(m_currentView, animated);
}

void KZVideoPlayerOverlayViewController::showAdViewWithAnimation(bool animated) { swapToView(adView(), animated); }

void KZVideoPlayerOverlayViewController::showVideoViewWithAnimation(bool animated) { swapToView(movieView(), animated); }

void KZVideoPlayerOverlayViewController::swapToView(const std::shared_ptr<platform::View>& subView, bool animated)
{
    if (m_currentView == subView)
        return;
    // Hiding has to come first: showViewWithAnimation replaces m_currentView, and hiding
    // afterwards would push out the view just shown.
    hideViewWithAnimation(m_currentView, animated);
    showViewWithAnimation(subView, animated);
}

void KZVideoPlayerOverlayViewController::hideViewWithAnimation(const std::shared_ptr<platform::View>& subView, bool animated)
{
    if (!subView)
        return;
    // Just below the visible area, at the left edge and with the size unchanged: in a strip 200
    // high the view moves to y = 200.
    platform::Rect target { { 0, view()->frame().height() }, subView->frame().size };
    if (animated) {
        platform::View::animateWithDurationAnimations(kSwapDuration, [&] {
            subView->setFrame(target);
            subView->setAlpha(0.0);
        });
    } else {
        // Only the position changes here and the alpha stays, which is enough because the view
        // lies outside the strip; showing it sets the alpha to 1 in any case.
        subView->setFrame(target);
    }
}

void KZVideoPlayerOverlayViewController::showViewWithAnimation(const std::shared_ptr<platform::View>& subView, bool animated)
{
    if (!subView || subView == m_currentView)
        return;
    platform::Rect target { { 0, 0 }, view()->frame().size };
    // One block serves both paths, so an animated and an immediate show end in the same frame and
    // alpha.
    auto place = [&] {
        subView->setFrame(target);
        subView->setAlpha(1.0);
    };
    if (animated)
        platform::View::animateWithDurationAnimations(kSwapDuration, place);
    else
        place();
    // Set at once and not when the animation ends, so isAdPlaying gives the new answer while the
    // views are still moving.
    m_currentView = subView;
}

bool KZVideoPlayerOverlayViewController::isAdPlaying() const
{
    auto ad = adView();
    // The null check matters before the first swap: with no ad outlet and no current view,
    // comparing the two nulls alone would report an ad as playing.
    return ad && m_currentView == ad;
}
