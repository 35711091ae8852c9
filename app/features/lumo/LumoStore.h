#pragma once

#include <filesystem>
#include <memory>

namespace platform {
class Bundle;
class ManagedObjectContext;
} // namespace platform

// What the photo feature needs of the application: its one object-graph context. The application
// delegate answers it; tests give a store of their own in the sandbox.
class LumoManagedObjectContextSource {
public:
    virtual ~LumoManagedObjectContextSource() = default;
    virtual std::shared_ptr<platform::ManagedObjectContext> managedObjectContext() = 0;
};

namespace LumoStore {

inline constexpr const char* kStoreFileName = "Lumo.sqlite";

// Not kept alive here; forgotten when the singletons are reset.
void setContextSource(std::weak_ptr<LumoManagedObjectContextSource>);
// The application's context, or nothing while no source answers one.
std::shared_ptr<platform::ManagedObjectContext> applicationContext();

// The application's store as launch builds it: the model merged from every model file of the
// bundle, one SQLite store at `storePath` that migrates automatically with an inferred mapping,
// and a context on it. A store that cannot be added is logged and the context has none; nothing
// when the bundle's models cannot be read.
std::shared_ptr<platform::ManagedObjectContext> makeContext(
    const platform::Bundle&, const std::filesystem::path& storePath);

} // namespace LumoStore
