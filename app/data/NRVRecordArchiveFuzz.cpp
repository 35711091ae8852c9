// The decoders of the records the program stores and reads back: a place with its weather, a map
// tile's points, a place identity (the current place in the user defaults) and a cached picture's
// record. A damaged file decodes to nothing or to fields of their zero value, never a crash; what
// decodes archives again.

#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVModelFactory.h"
#include "app/data/NRVPOIList.h"
#include "app/images/CachedImage.h"
#include "platform/base/Log.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

template <typename Record> void decodeAndArchiveAgain(const platform::Value::Data& bytes)
{
    auto record = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<Record>(bytes);
    if (!record)
        return;
    // A record read from a file can always be stored again.
    platform::KeyedArchiver::archivedDataWithRootObject(record);
}

std::string sampleDocument(const std::string& name)
{
    std::ifstream file(std::filesystem::path(NRV_TESTDATA_DIR) / "../../../resources/sample-data" / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeSeed(const std::filesystem::path& folder, const char* name, const std::shared_ptr<platform::Object>& record)
{
    auto bytes = platform::KeyedArchiver::archivedDataWithRootObject(record);
    if (!bytes)
        std::abort();
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// One record of each kind as the program stores it, made from the sample documents.
void writeSeeds(const std::filesystem::path& folder)
{
    auto factory = NRVModelFactory::sharedInstance();
    writeSeed(folder, "place.archive", factory->modelUsingJSON(sampleDocument("aggregate/USGA0028.json")));
    auto points = std::make_shared<NRVPOIList>();
    points->setType(1);
    points->setQuadKey(std::string("0320"));
    points->setCreatedDate(platform::Date(1749988800));
    points->setPoiLocations(factory->pointOfInterestUsingJSON(sampleDocument("poi/points.json")));
    writeSeed(folder, "points.archive", points);
    auto identity = std::make_shared<NRVLocationIdentity>();
    identity->setType(1);
    identity->setKey(std::string("USGA0028"));
    identity->setCountryCode(std::string("US"));
    identity->setNickname(std::string("Home"));
    writeSeed(folder, "identity.archive", identity);
    auto image = std::make_shared<CachedImage>();
    image->setSetName("Maps");
    image->setImageName("radar");
    image->setImageTypeString(std::string("png"));
    image->setSortOrder(3);
    image->setDateCreated(platform::Date(1749988800));
    image->setImageURL(std::string("http://127.0.0.1:8080/sets/radar.png"));
    image->setStoredImageDataURL(std::string("Library/Caches/images/radar.png"));
    writeSeed(folder, "cached-image.archive", image);
}

} // namespace

// NRV_WRITE_RECORD_SEEDS=<folder> writes the seed records into the folder first.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("NRV_WRITE_RECORD_SEEDS"))
        writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    platform::Value::Data bytes(data, data + size);
    decodeAndArchiveAgain<NRVLocation>(bytes);
    decodeAndArchiveAgain<NRVPOIList>(bytes);
    decodeAndArchiveAgain<NRVLocationIdentity>(bytes);
    decodeAndArchiveAgain<CachedImage>(bytes);
    quiet.clear();
    return 0;
}
