/*
 * Feeds arbitrary bytes to the configuration reader and aborts when a document it accepted leaves
 * a base address or variable without text, or a beacon name without a beacon.
 */
#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconServiceParserDelegate.h"
#include "platform/base/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A document read whole leaves no entry open: every base address and variable has its text.
void checkNoOpenEntry(const platform::Value& dictionary)
{
    for (auto& [key, value] : *dictionary.dictionary()) {
        if (!value.isString())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one capture takes the reader's log lines across inputs instead of being set up
    // for each.
    static platform::LogCapture quiet;
    auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    platform::XMLParseError error;
    if (!reader->parseDocument(std::string(reinterpret_cast<const char*>(data), size), &error))
        return 0;
    checkNoOpenEntry(reader->baseURLs());
    for (auto& [name, beacon] : reader->beacons()) {
        if (!beacon)
            std::abort();
        checkNoOpenEntry(beacon->setBefore());
        checkNoOpenEntry(beacon->setAfter());
    }
    quiet.clear();
    return 0;
}
