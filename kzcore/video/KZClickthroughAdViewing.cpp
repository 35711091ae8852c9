#include "kzcore/video/KZClickthroughAdViewing.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace {

std::mutex s_factoryLock;
KZClickthroughAdViewing::Factory s_factory;

} // namespace

std::shared_ptr<KZClickthroughAdViewing> KZClickthroughAdViewing::make()
{
    Factory factory;
    {
        std::lock_guard lock(s_factoryLock);
        factory = s_factory;
    }
    if (factory)
        return factory();
    return std::make_shared<KZClickthroughAdRecorder>();
}

void KZClickthroughAdViewing::setFactory(Factory factory)
{
    // A test's browser goes with the test.
    static const bool s_isResetRegistered = [] {
        platform::SingletonRegistry::shared().addResetHook([] {
            std::lock_guard lock(s_factoryLock);
            s_factory = nullptr;
        });
        return true;
    }();
    (void)s_isResetRegistered;
    std::lock_guard lock(s_factoryLock);
    s_factory = std::move(factory);
}
