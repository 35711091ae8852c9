// The campaign document as the sponsored-background service reads it: any document gives a list of
// campaigns or none without failing, and every campaign kept is whole (its images know it).

#include "kzcore/ads/KZSponsoredBackgroundCampaign.h"
#include "kzcore/ads/KZSponsoredBackgroundCampaignImage.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "platform/base/Log.h"
#include "platform/values/JSON.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    static auto* service = new KZSponsoredBackgroundService();
    auto document = platform::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    auto campaigns = service->processSponsoredBackgroundsFromJSON(*document);
    if (campaigns) {
        for (auto& campaign : *campaigns) {
            if (!campaign)
                std::abort();
            for (auto& image : campaign->images()) {
                if (!image || image->parentCampaign() != campaign)
                    std::abort();
            }
        }
    }
    quiet.clear();
    return 0;
}
