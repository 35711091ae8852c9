#include "app/ads/NRVAdConfig.h"
#include "app/ads/NRVAdSlot.h"
#include "app/ads/NRVAdUnitPrefix.h"
#include "platform/base/Log.h"
#include "platform/values/JSON.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// A downloaded ad configuration, however it is made, builds records without failing, and every
// ad-unit identifier is a prefix entry's text followed by a slot's suffix, or the empty text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    auto document = platform::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    auto config = NRVAdConfig::instanceFromDictionary(*document);
    auto prefix = config->adUnitPrefixForLocale(nullptr);
    for (auto& slot : config->adSlots()) {
        if (!slot || !slot->slotName())
            continue;
        auto identifier = config->adUnitIDForLocaleAndSlotName(nullptr, *slot->slotName());
        auto found = config->adSlotForSlotName(*slot->slotName());
        std::string expected
            = prefix && found ? prefix->adUnitPrefix().value_or("") + found->adUnitSuffix().value_or("") : "";
        if (identifier != expected)
            std::abort();
    }
    quiet.clear();
    return 0;
}
