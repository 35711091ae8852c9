#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

class View;

// Puts `view` in the place of the one kept in `slot` as a subview of `owner`: the old one leaves
// (when it is still the owner's), the new one goes in at `index` (on top without one) and, with
// `fillsBounds`, takes the owner's bounds. Backgrounds, accessories and table headers use it.
void replaceSubviewInSlot(View& owner, std::shared_ptr<View>& slot, std::shared_ptr<View> view,
    std::optional<size_t> index, bool fillsBounds);

} // namespace platform
