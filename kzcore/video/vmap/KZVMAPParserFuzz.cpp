/*
 * Feeds arbitrary bytes to the VMAP parser and aborts the process when the result breaks a rule.
 * The entry point parses the bytes without a download and counts the callbacks. A document that
 * parses goes to walk, which reads its breaks, linears, tracking events, impressions and
 * companions and has their addresses checked. Input that fails to parse is an ordinary outcome,
 * provided that one callback reports it.
 */
#include "kzcore/video/vmap/KZVMAPAd.h"
#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPAdSource.h"
#include "kzcore/video/vmap/KZVMAPCompanion.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPInline.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPMediaFile.h"
#include "kzcore/video/vmap/KZVMAPParser.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "kzcore/video/vmap/KZVMAPVastData.h"
#include "platform/base/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Every address the tree took is an http or https address.
void checkAddresses(const std::vector<platform::URL>& addresses)
{
    for (auto& address : addresses) {
        // Aborting makes the fuzzer record a crash and keep the input that caused it.
        if (!address.isHTTP())
            std::abort();
    }
}

// Reads everything the player and the ad timeline read of a document.
void walk(const std::shared_ptr<KZVMAPElement>& document)
{
    if (auto& extension = document->unicornOnce()) {
        // A missing address is accepted, since a refused content address gives no stream.
        if (auto address = extension->getFormattedVideoURL(); address && !address->isHTTP())
            std::abort();
    }
    if (!document->adBreaks())
        return;
    for (auto& adBreak : *document->adBreaks()) {
        // The result is dropped: the call is there to run the time computation on whatever offset
        // the input held.
        adBreak->getStartTime();
        if (auto& events = adBreak->trackingEvents()) {
            for (auto& name : events->getTrackingEvents())
                checkAddresses(events->getTrackingForEventWithString(name));
        }
        for (auto& linear : adBreak->linears()) {
            // A linear ad never lasts a negative time, and ends where it starts plus its duration.
            if (linear->duration() < 0 || linear->skipOffset() < 0)
                std::abort();
            auto start = linear->getStartTime();
            // Compared exactly, without a tolerance, so the end must be the very sum of the two
            // values.
            if (linear->getEndTime() != start + linear->duration())
                std::abort();
            checkAddresses(linear->clickTracking());
            checkAddresses(linear->customClicks());
            for (auto& media : linear->mediaFiles()) {
                if (media->url() && !media->url()->isHTTP())
                    std::abort();
            }
        }
        if (auto& source = adBreak->adSource(); source && source->vastData()) {
            for (auto& ad : source->vastData()->ads()) {
                if (!ad->inlineVal())
                    continue;
                for (auto& [id, addresses] : ad->inlineVal()->impressions())
                    checkAddresses(addresses);
                for (auto& companion : ad->inlineVal()->companionAds()) {
                    if (companion->clickThrough() && !companion->clickThrough()->isHTTP())
                        std::abort();
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One capture serves all inputs; it is emptied after each run so that messages do not pile up.
    static platform::LogCapture quiet;
    auto parser = std::make_shared<KZVMAPParser>();
    int callbacks = 0;
    parser->parseDataWithCallbackParseError(
        std::string(reinterpret_cast<const char*>(data), size),
        [&](const std::shared_ptr<KZVMAPElement>& document) {
            // Counted before the walk, so a completion is included in the check of the total
            // below.
            ++callbacks;
            if (!document)
                std::abort();
            walk(document);
        },
        [&](const KZVMAPParseError&) { ++callbacks; });
    // Exactly one callback per parse.
    if (callbacks != 1)
        std::abort();
    quiet.clear();
    return 0;
}
