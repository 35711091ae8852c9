#include "app/ads/NRVAdConfig.h"
#include "app/ads/NRVAdSlot.h"
#include "app/ads/NRVAdUnitPrefix.h"
#include "platform/base/Log.h"
#include "platform/values/JSON.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Each look-up by name walks every slot, so the names looked up are a bounded number spread over
// the list: the check's own work then grows with the slots as the reader's does, and a time-out
// is the reader's.
constexpr size_t kNamesLookedUp = 16;

std::shared_ptr<NRVAdSlot> firstSlotNamed(const NRVAdConfig& config, const std::string& name)
{
    for (auto& slot : config.adSlots()) {
        if (slot && slot->slotName() == name)
            return slot;
    }
    return nullptr;
}

} // namespace

// A downloaded ad configuration, however it is made, builds records without failing; a name finds
// the first slot of that name, and every ad-unit identifier is a prefix entry's text followed by
// that slot's suffix, or the empty text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    auto document = platform::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    auto config = NRVAdConfig::instanceFromDictionary(*document);
    auto prefix = config->adUnitPrefixForLocale(nullptr);
    auto& slots = config->adSlots();
    size_t count = std::min(slots.size(), kNamesLookedUp);
    size_t longestName = 0;
    for (auto& slot : slots) {
        if (slot && slot->slotName())
            longestName = std::max(longestName, slot->slotName()->size());
    }
    for (size_t number = 0; number < count; ++number) {
        // Spread from the first slot to the last, so a name that only the end of a long list holds
        // is looked up too.
        size_t index = count == 1 ? 0 : number * (slots.size() - 1) / (count - 1);
        auto& slot = slots[index];
        if (!slot || !slot->slotName())
            continue;
        auto identifier = config->adUnitIDForLocaleAndSlotName(nullptr, *slot->slotName());
        auto found = config->adSlotForSlotName(*slot->slotName());
        if (found != firstSlotNamed(*config, *slot->slotName()))
            std::abort();
        std::string expected
            = prefix && found ? prefix->adUnitPrefix().value_or("") + found->adUnitSuffix().value_or("") : "";
        if (identifier != expected)
            std::abort();
    }
    // A name longer than every slot's finds nothing and gives the empty identifier.
    std::string absent(longestName + 1, 'x');
    if (config->adSlotForSlotName(absent) || !config->adUnitIDForLocaleAndSlotName(nullptr, absent).empty())
        std::abort();
    quiet.clear();
    return 0;
}
