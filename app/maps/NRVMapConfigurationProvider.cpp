/*
 * Keeps one process-wide weak reference to the configuration provider behind a mutex, so readers
 * get a strong pointer or nothing and never extend the provider's life beyond their own use.
 */
#include "app/maps/NRVMapConfigurationProvider.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace {

struct ProviderSlot {
    std::mutex lock;
    std::weak_ptr<NRVMapConfigurationProvider> provider;
};

ProviderSlot& slot()
{
    // Allocated once and not freed, so the reset hook's pointer to it stays valid.
    static ProviderSlot* slot = [] {
        auto* made = new ProviderSlot;
        platform::SingletonRegistry::shared().addResetHook([made] {
            std::lock_guard lock(made->lock);
            made->provider.reset();
        });
        return made;
    }();
    return *slot;
}

} // namespace

std::shared_ptr<NRVMapConfigurationProvider> NRVMapConfigurationProvider::current()
{
    auto& providerSlot = slot();
    std::lock_guard lock(providerSlot.lock);
    return providerSlot.provider.lock();
}

void NRVMapConfigurationProvider::setCurrent(const std::shared_ptr<NRVMapConfigurationProvider>& provider)
{
    auto& providerSlot = slot();
    std::lock_guard lock(providerSlot.lock);
    providerSlot.provider = provider;
}
