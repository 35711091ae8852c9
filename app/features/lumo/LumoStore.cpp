/*
 * Keeps a weak link to whoever can answer the application's object-graph context, and builds such
 * a context over a SQLite file. setContextSource fills one slot shared by the process, and
 * applicationContext reads it at each call, so a source must be set, and kept alive elsewhere,
 * before a context can be had. makeContext does not touch that slot.
 */
#include "app/features/lumo/LumoStore.h"

#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

#include <mutex>

namespace LumoStore {

namespace {

    struct SourceSlot {
        std::mutex lock;
        std::weak_ptr<LumoManagedObjectContextSource> source;
    };

    SourceSlot& sourceSlot()
    {
        // Made on first use and never deleted, so the pointer held by the reset hook stays valid;
        // the hook is registered once.
        static SourceSlot* slot = [] {
            auto* made = new SourceSlot;
            platform::SingletonRegistry::shared().addResetHook([made] {
                std::lock_guard lock(made->lock);
                made->source.reset();
            });
            return made;
        }();
        return *slot;
    }

} // namespace

void setContextSource(std::weak_ptr<LumoManagedObjectContextSource> source)
{
    auto& slot = sourceSlot();
    std::lock_guard lock(slot.lock);
    slot.source = std::move(source);
}

std::shared_ptr<platform::ManagedObjectContext> applicationContext()
{
    std::shared_ptr<LumoManagedObjectContextSource> source;
    {
        // The lock covers only the upgrade to a strong pointer; the source is called after its
        // release, so it may itself call setContextSource without deadlock.
        auto& slot = sourceSlot();
        std::lock_guard lock(slot.lock);
        source = slot.source.lock();
    }
    return source ? source->managedObjectContext() : nullptr;
}

std::shared_ptr<platform::ManagedObjectContext> makeContext(
    const platform::Bundle& bundle, const std::filesystem::path& storePath)
{
    platform::StoreError error;
    auto model = platform::ManagedObjectModel::mergedModelFromBundle(bundle, &error);
    if (!model) {
        platform::logFormat("could not read the object model [%@]", error.description);
        return nullptr;
    }
    auto coordinator = std::make_shared<platform::PersistentStoreCoordinator>(
        std::make_shared<const platform::ManagedObjectModel>(std::move(*model)));
    platform::PersistentStoreOptions options;
    options.migratePersistentStoresAutomatically = true;
    options.inferMappingModelAutomatically = true;
    if (!coordinator->addSQLiteStore(storePath, options, &error))
        platform::logFormat("could not add persistent store type [%@]", error.description);
    return platform::ManagedObjectContext::create(std::move(coordinator));
}

} // namespace LumoStore
