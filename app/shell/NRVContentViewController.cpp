/*
 * Lets a tab screen use the root's background and take its sections from the remote configuration.
 * The dark glass is held by the background, not the tab, so a change made by one tab is seen by
 * the others; without a root, a write is dropped.
 */
#include "app/shell/NRVContentViewController.h"

#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/services/NRVAppRemoteConfigServiceIOS.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"

namespace {

std::shared_ptr<BackgroundView> sharedBackground()
{
    auto root = currentRootScreen();
    return root ? root->backgroundView() : nullptr;
}

} // namespace

bool NRVContentViewController::darkGlass() const
{
    auto background = sharedBackground();
    return background && background->darkGlass();
}

void NRVContentViewController::setDarkGlass(bool darkGlass)
{
    if (auto background = sharedBackground())
        background->setDarkGlass(darkGlass);
}

void NRVContentViewController::updateSegments()
{
    auto configuration = NRVAppRemoteConfigServiceIOS::sharedInstance()->currentConfiguraiton();
    if (!configuration)
        return;
    auto name = tabName();
    // The loop runs on after a match, so of two filled tabs with the same title the later one
    // wins.
    for (const auto& tab : configuration->tabs()) {
        if (tab && tab->title() == name && !tab->sections().empty())
            m_sections = tab->sections();
    }
}
