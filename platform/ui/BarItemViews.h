#pragma once

#include <memory>

namespace platform {

class BarButtonItem;
class View;

// The view a bar shows for a bar button item: its custom view, else a button that taps the item.
std::shared_ptr<View> makeViewForBarButtonItem(const std::shared_ptr<BarButtonItem>&);

} // namespace platform
