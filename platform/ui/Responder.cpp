/*
 * Keeps the first responder in one process-wide slot and passes it on by asking the current holder
 * to resign before the new one is stored.
 */
#include "platform/ui/Responder.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace platform {

namespace {

    struct FirstResponderSlot {
        // Held weakly, so a destroyed responder reads as none.
        std::weak_ptr<Responder> responder;
    };

    FirstResponderSlot& slot()
    {
        static FirstResponderSlot* made = [] {
            auto* created = new FirstResponderSlot;
            SingletonRegistry::shared().addResetHook([created] { created->responder.reset(); });
            return created;
        }();
        return *made;
    }

} // namespace

std::shared_ptr<Responder> Responder::currentFirstResponder() { return slot().responder.lock(); }

bool Responder::isFirstResponder() const { return currentFirstResponder().get() == this; }

bool Responder::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // A holder that refuses keeps the slot, and the newcomer gets false.
    if (auto current = currentFirstResponder(); current && !current->resignFirstResponder())
        return false;
    slot().responder = sharedAs<Responder>();
    return true;
}

bool Responder::resignFirstResponder()
{
    // Not holding the slot counts as success.
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder())
        return false;
    slot().responder.reset();
    return true;
}

void Responder::forceResignFirstResponder()
{
    // Skips canResignFirstResponder, but still leaves another responder's slot alone.
    if (isFirstResponder())
        slot().responder.reset();
}

} // namespace platform
