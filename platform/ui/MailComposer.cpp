/*
 * Keeps one process-wide atomic flag, true from its first use, which the setter overwrites, the
 * getter reads and a registry reset hook puts back to true.
 */
#include "platform/ui/MailComposer.h"

#include "platform/base/SingletonRegistry.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool>& canSendMailFlag()
{
    static std::atomic<bool> flag { true };
    static bool hooked = [] {
        SingletonRegistry::shared().addResetHook([] { flag = true; });
        return true;
    }();
    (void)hooked;
    return flag;
}

} // namespace

bool MailComposer::canSendMail() { return canSendMailFlag(); }

void MailComposer::setCanSendMail(bool canSend) { canSendMailFlag() = canSend; }

} // namespace platform
