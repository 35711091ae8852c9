/*
 * Holds one reader function for the whole process; setReader replaces it, and gpsLocation calls
 * whichever is current at each query, so no fix is cached here.
 */
#include "app/ads/AdGPSLocationSource.h"

#include "platform/intl/SettableFact.h"

namespace AdGPSLocationSource {

namespace {

    platform::SettableFact<Reader>& readerSetting()
    {
        static auto* setting = new platform::SettableFact<Reader>([] { return Reader(); });
        return *setting;
    }

} // namespace

void setReader(Reader reader) { readerSetting().set(std::move(reader)); }

std::optional<Coordinate> gpsLocation()
{
    auto reader = readerSetting().get();
    return reader ? reader() : std::nullopt;
}

} // namespace AdGPSLocationSource
