/*
 * Builds the bar's item stack for a settings screen and makes that screen the bar's delegate.
 */
#include "app/screens/settings/SettingsBackBar.h"

#include "app/services/NRVMainBundle.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <vector>

namespace SettingsBackBar {

void install(platform::NavigationBar& bar, const std::shared_ptr<platform::NavigationItem>& screenItem,
    const std::shared_ptr<platform::NavigationBarDelegate>& screen)
{
    auto settingsItem = std::make_shared<platform::NavigationItem>();
    settingsItem->setTitle(NRVMainBundle::localizedStringForKey("settings.header.settings"));
    std::vector<std::shared_ptr<platform::NavigationItem>> items { settingsItem };
    // The last item is the one on top, so the screen's own goes after the settings item, which
    // then supplies the back button.
    if (screenItem)
        items.push_back(screenItem);
    bar.setItems(std::move(items));
    bar.setDelegate(screen);
}

} // namespace SettingsBackBar
