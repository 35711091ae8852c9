#include "kzcore/ads/KZSponsoredBackgroundCampaign.h"
#include "platform/base/Log.h"
#include "platform/values/JSON.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Any campaign element builds a campaign or none without failing; every image kept knows its
// campaign and every geo target kept has a type.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    auto document = platform::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    auto campaign = KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(*document);
    if (!campaign)
        return 0;
    for (auto& image : campaign->images()) {
        if (image->parentCampaign() != campaign)
            std::abort();
    }
    for (auto& target : campaign->geotargets()) {
        if (!target->targetType())
            std::abort();
    }
    return 0;
}
