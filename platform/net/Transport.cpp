/*
 * Keeps one replaceable transport for the whole process behind a lock, and falls back to the
 * libcurl one while the slot is empty. A hook in the singleton registry empties the slot on reset.
 */
#include "platform/net/Transport.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/net/CurlTransport.h"

#include <mutex>

namespace platform {

namespace {

    struct Installed {
        std::mutex lock;
        std::shared_ptr<Transport> transport;
    };

    Installed& installed()
    {
        // Made once and never freed, so the pointer held by the reset hook stays valid.
        static Installed* slot = [] {
            auto* slot = new Installed;
            SingletonRegistry::shared().addResetHook([slot] {
                // Declared before the lock, so the old transport is released after unlocking;
                // `setShared` uses the same order.
                std::shared_ptr<Transport> old;
                std::lock_guard lock(slot->lock);
                old.swap(slot->transport);
            });
            return slot;
        }();
        return *slot;
    }

} // namespace

std::shared_ptr<Transport> Transport::shared()
{
    auto& slot = installed();
    {
        std::lock_guard lock(slot.lock);
        if (slot.transport)
            return slot.transport;
    }
    return CurlTransport::shared();
}

void Transport::setShared(std::shared_ptr<Transport> transport)
{
    auto& slot = installed();
    std::shared_ptr<Transport> old;
    std::lock_guard lock(slot.lock);
    old.swap(slot.transport);
    slot.transport = std::move(transport);
}

} // namespace platform
