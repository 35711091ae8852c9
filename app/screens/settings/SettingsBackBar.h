#pragma once

#include <memory>

namespace platform {
class NavigationBar;
class NavigationBarDelegate;
class NavigationItem;
}

// The bar of a screen that opens from settings: a back item labelled with the settings title below
// the screen's own item; the screen hears the back item and leaves instead of popping it.
namespace SettingsBackBar {
void install(platform::NavigationBar&, const std::shared_ptr<platform::NavigationItem>& screenItem,
    const std::shared_ptr<platform::NavigationBarDelegate>& screen);
}
