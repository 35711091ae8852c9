/*
 * Shows the splash view and holds the application there until its services are ready. Loading the
 * view fills in the version and decides which notices are visible; once it has appeared, the
 * controller registers with the master service. That service's answer arrives in serviceIsReady,
 * which tells the splash delegate to go on. Outlets may be null, so each is checked before use.
 */
#include "app/shell/SplashScreenViewController.h"

#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/SplashScreenDelegate.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"
#include "platform/graphics/Image.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Made before any weather view needs the colour themes.
std::shared_ptr<NRVWeatherThemeServiceIOS> s_themeService;

} // namespace

SplashScreenViewController::SplashScreenViewController()
{
    // The file-level pointer keeps the theme service alive after this controller is gone.
    s_themeService = NRVWeatherThemeServiceIOS::sharedInstance();
    registerOutlet("background", background);
    registerOutlet("logoImageView", logoImageView);
    registerOutlet("versionLabel", versionLabel);
    registerOutlet("confidentialLabel", confidentialLabel);
    registerOutlet("notForDistributionLabel", notForDistributionLabel);
    registerOutlet("privacyPolicyLabel", privacyPolicyLabel);
}

SplashScreenViewController::~SplashScreenViewController()
{
    if (m_timer)
        m_timer->invalidate();
}

void SplashScreenViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    if (!background)
        return;
    background->setImage(platform::Image::imageNamed(UIDeviceKZ::imageNameForDevice("Default")));
    if (!UIDeviceKZ::has16x9AspectRatio()) {
        auto bounds = background->bounds();
        background->setFrame({ 0, 0, bounds.size.width, bounds.size.height - kStatusBarHeight });
    }
}

void SplashScreenViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    auto settings = NRVSettingsService::sharedInstance();
    // Only a production application hides these two notices; otherwise they stay as the layout has
    // them.
    if (settings->productionApplication()) {
        if (confidentialLabel)
            confidentialLabel->setHidden(true);
        if (notForDistributionLabel)
            notForDistributionLabel->setHidden(true);
    }
    if (versionLabel) {
        // The localized format must take the version number first and the build number second.
        versionLabel->setText(platform::format(NRVMainBundle::localizedStringForKey("common.version.format"),
            settings->currentVersionNumber(), settings->currentBuildNumber()));
    }
    // The flag is read as the view loads, so it has to be set before then to count here.
    if (privacyPolicyLabel)
        privacyPolicyLabel->setHidden(!m_privacyPolicyUpdated);
}

void SplashScreenViewController::viewDidUnload()
{
    // Letting go of the outlets frees the old views and makes the null checks above hold until a
    // new load.
    background = nullptr;
    logoImageView = nullptr;
    versionLabel = confidentialLabel = notForDistributionLabel = privacyPolicyLabel = nullptr;
    NRVViewController::viewDidUnload();
}

void SplashScreenViewController::viewDidAppear(bool animated)
{
    NRVViewController::viewDidAppear(animated);
    // Registering only now means that this request cannot complete the splash before it has been
    // on screen.
    performNormalStartup();
}

void SplashScreenViewController::performNormalStartup()
{
    m_timer = nullptr;
    NRVMasterService::sharedInstance()->notifyWhenAllServicesAreReady(
        std::static_pointer_cast<NRVGenericServiceDelegate>(sharedAs<SplashScreenViewController>()));
}

// The service passed in is ignored, because the notice already stands for all of them. If the
// delegate is gone, nothing happens.
void SplashScreenViewController::serviceIsReady(const std::shared_ptr<NRVGenericService>&)
{
    if (auto delegate = m_delegate.lock())
        delegate->splashScreenComplete();
}
