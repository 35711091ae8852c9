#pragma once

#include "app/services/NRVGenericServiceDelegate.h"
#include "app/shell/NRVViewController.h"

#include <memory>

class SplashScreenDelegate;

namespace platform {
class ImageView;
class Label;
class Timer;
}

// The window's first screen: the launch image, the version and build, the pre-release labels and
// the privacy-policy notice after an upgrade. It waits for the application services to be ready
// and then tells its delegate, which puts the root screen in its place.
class SplashScreenViewController : public NRVViewController, public NRVGenericServiceDelegate {
    PLATFORM_OBJECT(SplashScreenViewController, NRVViewController)
public:
    static constexpr double kStatusBarHeight = 20;

    SplashScreenViewController();
    ~SplashScreenViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    std::string pageName() override { return {}; }

    void performNormalStartup();
    void serviceIsReady(const std::shared_ptr<NRVGenericService>&) override; // serviceIsReady:

    bool privacyPolicyUpdated() const { return m_privacyPolicyUpdated; }
    void setPrivacyPolicyUpdated(bool updated) { m_privacyPolicyUpdated = updated; } // setPrivacyPolicyUpdated:
    std::shared_ptr<SplashScreenDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SplashScreenDelegate> delegate) { m_delegate = std::move(delegate); }

    // Outlets.
    std::shared_ptr<platform::ImageView> background;
    std::shared_ptr<platform::ImageView> logoImageView;
    std::shared_ptr<platform::Label> versionLabel;
    std::shared_ptr<platform::Label> confidentialLabel;
    std::shared_ptr<platform::Label> notForDistributionLabel;
    std::shared_ptr<platform::Label> privacyPolicyLabel;

private:
    bool m_privacyPolicyUpdated { false };
    std::weak_ptr<SplashScreenDelegate> m_delegate;
    std::shared_ptr<platform::Timer> m_timer;
};
