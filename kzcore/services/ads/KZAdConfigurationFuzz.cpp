#include "kzcore/foundation/KZTokenDatasource.h"
#include "kzcore/foundation/KZTokenizedString.h"
#include "kzcore/services/ads/KZAdConfiguration.h"
#include "kzcore/services/ads/KZAdSlot.h"
#include "platform/base/Log.h"
#include "platform/values/JSON.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A value that would change an address if it went in unescaped.
struct HostileValues : KZTokenDatasource {
    std::string valueForToken(const std::string&) override { return "a&b=c#d e"; }
};

} // namespace

// Any document builds a configuration or none without failing; every slot has an ad unit, the
// timers stay within their bounds and no filled value can add to the video-ad address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    auto document = platform::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    auto configuration = KZAdConfiguration::adConfigurationWithJSON(*document);
    if (!configuration)
        return 0;
    if (configuration->autoRefreshInterval() < 10 || configuration->autoRefreshInterval() > 300)
        std::abort();
    HostileValues values;
    for (auto& [name, slot] : configuration->adSlots()) {
        if (!slot || slot->adUnit().empty())
            std::abort();
        slot->parametersWithDataSource(&values);
    }
    // The template's own text is all that can bring these characters into the address.
    auto address = configuration->gptURIUsingDatasource(&values);
    auto staticText = configuration->gptURI() ? configuration->gptURI()->staticText() : std::string();
    for (char character : std::string("&=# ")) {
        if (std::count(address.begin(), address.end(), character)
            != std::count(staticText.begin(), staticText.end(), character))
            std::abort();
    }
    quiet.clear();
    return 0;
}
