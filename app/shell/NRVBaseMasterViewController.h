/*
 * Gives the root screen its list of tab screens and its place among the cache's listeners. Loading
 * and unloading the view must come in pairs, since the unload both ends the listening and empties
 * the list. A subclass overrides locationDataChanged to react to new data, which is ignored here.
 */
#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/shell/NRVViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The base of the root view controller: it listens for the current place's data while its view is
// loaded and keeps the tab screens it lays into `contentView`.
class NRVBaseMasterViewController : public NRVViewController, public ApplicationCacheLocationChangedDelegate {
    PLATFORM_OBJECT(NRVBaseMasterViewController, NRVViewController)
public:
    using NRVViewController::NRVViewController;

    // With false, a subclass has to pass appearance and rotation calls on to its tab screens
    // itself.
    bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const override { return false; }
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) override
    {
        return orientation == platform::InterfaceOrientation::Portrait;
    }

    void viewDidLoad() override;
    void viewDidUnload() override;

    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override { }

    const std::optional<std::string>& currentCountryCode() const { return m_currentCountryCode; }
    void setCurrentCountryCode(std::optional<std::string> code) { m_currentCountryCode = std::move(code); }
    const std::shared_ptr<platform::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<platform::View> view) { m_contentView = std::move(view); }
    // Handed out by reference, so a subclass edits the list in place.
    std::vector<std::shared_ptr<platform::ViewController>>& viewControllers() { return m_viewControllers; }

private:
    // Start and stop both get their pointer here, so the cache is given the same object each time.
    std::shared_ptr<ApplicationCacheLocationChangedDelegate> asListener();

    std::optional<std::string> m_currentCountryCode;
    std::shared_ptr<platform::View> m_contentView;
    std::vector<std::shared_ptr<platform::ViewController>> m_viewControllers;
};
