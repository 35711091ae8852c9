#pragma once

namespace platform {

// The device's mail capability: whether a mail account is set up to send from. Tests and the
// command line set it; a device answers yes until told otherwise.
class MailComposer {
public:
    static bool canSendMail();
    static void setCanSendMail(bool);
};

} // namespace platform
