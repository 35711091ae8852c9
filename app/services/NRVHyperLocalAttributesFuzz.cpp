// The location-attributes reader: the same bytes as the service's answer (JSON) and as the stored
// attributes file (a property list), then the three texts built from them. None may crash, and
// the texts for addresses hold no character an address cannot carry.

#include "app/services/NRVHyperLocalService.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/FuzzFolder.h"
#include "platform/values/JSON.h"
#include "platform/values/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::shared_ptr<NRVHyperLocalService> service()
{
    static auto made = [] {
        platform::Sandbox::setHome(platform::fuzzing::processFolder());
        return std::make_shared<NRVHyperLocalService>();
    }();
    return made;
}

void readAttributes(platform::Value attributes)
{
    auto hyperLocal = service();
    hyperLocal->setIntelligence(std::move(attributes));
    auto forBeacons = hyperLocal->intelligenceParameterStringForBeacons();
    if (forBeacons.find_first_of(" \r\n#?") != std::string::npos)
        std::abort();
    hyperLocal->intelligenceParameterDictionary();
    hyperLocal->intelligenceParameterString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto answer = platform::JSON::parse(bytes))
        readAttributes(std::move(*answer));
    if (auto stored = platform::PropertyList::parse(bytes))
        readAttributes(std::move(*stored));
    quiet.clear();
    return 0;
}
