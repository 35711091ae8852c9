#pragma once

#include "platform/base/Object.h"
#include "platform/ui/Connectable.h"

#include <memory>

namespace platform {

// A link of the responder chain: views, their controllers and the window. At most one responder
// is first responder at a time (the one that receives typed text).
class Responder : public Object, public Connectable {
    PLATFORM_OBJECT(Responder, Object)
public:
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Answers whether this responder is first responder afterwards.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    static std::shared_ptr<Responder> currentFirstResponder();

protected:
    // Subclasses that give up first responder by force (ending editing) call this.
    void forceResignFirstResponder();
};

} // namespace platform
