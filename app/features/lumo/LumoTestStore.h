#pragma once

// For tests only: the application's store in the test's sandbox.

#include "app/features/lumo/LumoStore.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/store/ManagedObjectContext.h"

#include <memory>

// "Lumo.sqlite" in the test's sandbox with the model of the main bundle, answered as the
// application's context while the object lives.
class LumoTestStore : public LumoManagedObjectContextSource {
public:
    static std::shared_ptr<LumoTestStore> install()
    {
        auto store = std::make_shared<LumoTestStore>();
        store->m_context = store->reopen();
        LumoStore::setContextSource(store);
        return store;
    }
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext() override { return m_context; }
    // A context of its own on the same file, as after a relaunch.
    std::shared_ptr<platform::ManagedObjectContext> reopen()
    {
        platform::Bundle bundle(NRVMainBundle::folder());
        return LumoStore::makeContext(bundle, platform::Sandbox::documents() / LumoStore::kStoreFileName);
    }

private:
    std::shared_ptr<platform::ManagedObjectContext> m_context;
};
