#pragma once

#include "platform/ui/ViewController.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class NRVView;

// The base of every screen: the layout named "<class>-iPhone" or "<class>-iPad" in the main bundle,
// and portrait only on a phone.
class NRVBaseViewController : public platform::ViewController {
    PLATFORM_OBJECT(NRVBaseViewController, platform::ViewController)
public:
    NRVBaseViewController();
    NRVBaseViewController(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder); // initWithNibName:bundle:

    // "<class>-iPhone", or "<class>-iPad" on a tablet; no other layout is looked for.
    static std::string nibNameForClassName(const std::string& className);
    // A new screen of the named class, made through the class registry, with its device layout from
    // the main bundle (loaded when its view is first used). Nothing when the class is unknown or is
    // no screen of ours.
    static std::shared_ptr<NRVBaseViewController> viewControllerFromNibForClassName(const std::string& className);
    // viewControllerFromNib, sent to the class T: a T (or nothing when T is not registered).
    template <typename T> static std::shared_ptr<T> viewControllerFromNib()
    {
        return std::dynamic_pointer_cast<T>(viewControllerFromNibForClassName(T::staticClassName()));
    }

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) override;
    bool shouldAutorotate() override { return false; }
    uint32_t supportedInterfaceOrientations() override { return platform::InterfaceOrientationMaskPortrait; }

    // Abstract: a screen that names itself answers a fixed text.
    virtual std::string pageName();

    const std::shared_ptr<NRVView>& defaultView() const { return m_defaultView; }
    void setDefaultView(std::shared_ptr<NRVView> view) { m_defaultView = std::move(view); } // setDefaultView:

private:
    std::shared_ptr<NRVView> m_defaultView;
};
