// The photo service's list answers as the photo reader turns each item into a picture record of the
// store: any answer is read without crashing.

#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LumoStore.h"
#include "app/features/lumo/PV3DataSource.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/testing/FuzzFolder.h"
#include "platform/values/JSON.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The store in a home of this process's own; the records of a few hundred runs share one context,
// then a fresh one takes its place between runs (objects do not keep their context alive, as in
// the application), so memory stays flat.
class FuzzStore : public LumoManagedObjectContextSource {
public:
    FuzzStore()
    {
        platform::Sandbox::setHome(platform::fuzzing::processFolder());
        NRVMainBundle::setFolder(std::filesystem::path(NRV_TESTDATA_DIR) / ".." / ".." / ".." / "resources");
    }
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext() override { return m_context; }
    void beginRun()
    {
        if (m_context && ++m_runs < 256)
            return;
        platform::Bundle bundle(NRVMainBundle::folder());
        m_context = LumoStore::makeContext(bundle, platform::Sandbox::documents() / LumoStore::kStoreFileName);
        m_runs = 0;
    }

private:
    std::shared_ptr<platform::ManagedObjectContext> m_context;
    int m_runs { 0 };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    static auto* store = new std::shared_ptr<FuzzStore>(std::make_shared<FuzzStore>());
    static auto* source = new std::shared_ptr<PV3DataSource>(std::make_shared<PV3DataSource>());
    LumoStore::setContextSource(*store);
    (*store)->beginRun();
    auto answer = platform::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!answer || !answer->array())
        return 0;
    for (auto& item : *answer->array())
        (*source)->parseLumoDictionary(item);
    quiet.clear();
    return 0;
}
