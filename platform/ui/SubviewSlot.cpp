/*
 * Swaps the view a slot holds. The old view is detached only while the owner is still its parent,
 * as it may have moved elsewhere; a null view just empties the slot.
 */
#include "platform/ui/SubviewSlot.h"

#include "platform/ui/View.h"

namespace platform {

void replaceSubviewInSlot(
    View& owner, std::shared_ptr<View>& slot, std::shared_ptr<View> view, std::optional<size_t> index, bool fillsBounds)
{
    if (slot && slot->superview().get() == &owner)
        slot->removeFromSuperview();
    slot = std::move(view);
    if (!slot)
        return;
    if (index)
        owner.insertSubviewAtIndex(slot, *index);
    else
        owner.addSubview(slot);
    if (fillsBounds)
        slot->setFrame(owner.bounds());
}

} // namespace platform
