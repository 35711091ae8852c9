/*
 * Gives the movie player a browser for ad addresses: one from the factory if a factory is set,
 * otherwise a wrapper around the click-through screen. The factory is shared by the whole process
 * and guarded by a lock.
 */
#include "kzcore/video/KZClickthroughAdViewing.h"

#include "kzcore/ads/KZClickthroughAdViewController.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace {

// The advertising screens' browser behind the player's narrow interface.
class ClickthroughBrowser : public KZClickthroughAdViewing {
public:
    void showClickThroughAdWithAnimation(const platform::URL& url, bool animated) override
    {
        // Made at the first ad and kept, so later ads shown through this object reuse the same
        // controller.
        if (!m_controller)
            m_controller = KZClickthroughAdViewController::create();
        m_controller->showClickThroughAdWithAnimation(url.absoluteString(), animated);
    }

private:
    std::shared_ptr<KZClickthroughAdViewController> m_controller;
};

std::mutex s_factoryLock;
KZClickthroughAdViewing::Factory s_factory;

} // namespace

std::shared_ptr<KZClickthroughAdViewing> KZClickthroughAdViewing::make()
{
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls `setFactory` does not deadlock on the non-recursive mutex.
    Factory factory;
    {
        std::lock_guard lock(s_factoryLock);
        factory = s_factory;
    }
    if (factory)
        return factory();
    return std::make_shared<ClickthroughBrowser>();
}

void KZClickthroughAdViewing::setFactory(Factory factory)
{
    // A test's browser goes with the test.
    static const bool s_isResetRegistered = [] {
        // The static initialiser runs once, so repeated calls to `setFactory` add a single hook.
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
