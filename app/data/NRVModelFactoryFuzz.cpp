// Every reader of the weather-data service's documents, and the tropical news builder, over the
// same bytes: none may crash, and none may let a partial record out.

#include "app/data/NRVModelFactory.h"
#include "app/data/NRVTropicalNewsBuilder.h"
#include "platform/base/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    std::string document(reinterpret_cast<const char*>(data), size);
    auto factory = NRVModelFactory::sharedInstance();

    factory->modelUsingJSON(document);
    factory->singleLocationFromJSON(document);
    for (auto& place : factory->typeAheadLocationsUsingJSON(document)) {
        if (!place)
            std::abort();
    }
    for (auto& point : factory->pointOfInterestUsingJSON(document)) {
        if (!point)
            std::abort();
    }
    if (auto storms = factory->tropicalStormDataUsingJSON(document)) {
        for (auto& storm : *storms) {
            if (!storm)
                std::abort();
        }
    }
    factory->fluActivityForecastFromJSON(document);
    factory->beachAndBoatForecastFromJSON(document);
    if (auto posts = factory->tweetsUsingJSON(document)) {
        for (auto& post : *posts) {
            if (!post)
                std::abort();
        }
    }
    factory->configurationUsingJSONNamedTimeToLive(document, "", 60);

    NRVTropicalNewsBuilder builder;
    builder.buildWithXML(document);
    quiet.clear();
    return 0;
}
