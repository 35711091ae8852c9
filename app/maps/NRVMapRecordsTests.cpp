/*
 * Checks which frames a layer or configuration plays, when a configuration counts as stale, how
 * frame times are shown, and what survives archiving. A test first creates a TestEnvironment, then
 * builds its records with the NRVMapTestSupport helpers and compares frame lists by their
 * `seriesDate` names, such as "d0" for the newest ordinary frame or "f0" for the first forecast
 * frame. The configuration provider, locale and hardware model are global settings, so a test that
 * depends on one sets it before asking for the result.
 */
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapSeries.h"
#include "app/maps/NRVMapTestSupport.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVMapTileData.h"
#include "platform/intl/Device.h"
#include "platform/intl/Locale.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace NRVMapTestSupport;

namespace {

// Archives the record and reads it back as a new object. A failed archive is reported here and
// gives null, so callers assert on the result before they dereference it.
template <typename T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& record)
{
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(record);
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(data);
    return data ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<T>(*data) : nullptr;
}

} // namespace

TEST(NRVMapTileConfig, StaleAfterTwentyWholeMinutesEitherWay)
{
    platform::TestEnvironment env;
    struct Case {
        double createdSecondsAgo;
        bool stale;
    };
    // The age is cut to whole seconds before it is compared: 1200.9 becomes 1200, which does not
    // exceed the limit, while 1201 does. Negative entries are dates in the future and follow the
    // same limit. 1e18 is beyond the 1e15 bound and counts as stale without being converted to an
    // integer.
    for (auto [ago, stale] : { Case { 0, false }, Case { 1200.9, false }, Case { 1201, true }, Case { -1200.5, false },
             Case { -1201, true }, Case { 1e18, true } }) {
        NRVMapTileConfig config;
        // `age()` reads Date::now(), so these cases need it to agree with `env.now()`. If the
        // clock moved on even slightly, the entry 1201 seconds ahead would be cut to 1200 and no
        // longer be stale.
        config.setConfigCreatedDate(platform::Date(env.now() - ago));
        EXPECT_EQ(config.isStale(), stale) << ago;
        // The sign turns round because age runs from now to the creation date. The tolerance grows
        // with the value, since doubles near 1e18 are more than a hundred apart and an absolute
        // 1e-6 could not be met.
        EXPECT_NEAR(config.age(), -ago, 1e-6 * std::max(1.0, std::fabs(ago))) << ago;
    }
}

TEST(NRVMapLayer, AnimationSeriesByLayerFrameCountAndDevice)
{
    platform::TestEnvironment env;
    struct Case {
        const char* layer;
        size_t frameCount;
        const char* model;
        std::vector<std::string> expected;
    };
    // Radar takes every second frame: 25 frames give the 13 from d0 to d24, and the limit of 12
    // cuts d24, or the limit of 8 ends the list at d14. Five radar frames give d0, d2 and d4, so
    // the oldest is kept there. Other layers lose their oldest frame: ten become d0 to d8, and a
    // single one leaves an empty list.
    const Case cases[] = {
        { "radar", 25, "iPhone5,2", { "d0", "d2", "d4", "d6", "d8", "d10", "d12", "d14", "d16", "d18", "d20", "d22" } },
        { "radar", 25, "iPhone2,1", { "d0", "d2", "d4", "d6", "d8", "d10", "d12", "d14" } },
        { "radar", 5, "iPhone2,1", { "d0", "d2", "d4" } },
        { "eurorad", 10, "iPhone5,2", { "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8" } },
        { "sat", 1, "iPhone5,2", {} },
        { "radar", 0, "iPhone5,2", {} },
    };
    for (auto& test : cases) {
        // The model has to be in place before the series is asked for, because it decides between
        // the limits of 12 and 8.
        platform::Device::setHardwareModelForTesting(test.model);
        auto subject = layer(test.layer, frames(test.layer, test.frameCount));
        auto series = subject->animationSeries();
        // An empty list and no list are different answers, but `dates` turns both into an empty
        // vector. This line makes sure that the cases with no frames to play still return a list.
        ASSERT_TRUE(series) << test.layer;
        EXPECT_EQ(dates(series), test.expected) << test.layer << " " << test.frameCount << " " << test.model;
    }
}

TEST(NRVMapLayer, ForecastAnimationReadsTheConfigurationInUse)
{
    platform::TestEnvironment env;
    auto radar = layer("radar", frames("radar", 3));
    // With this flag the layer's own frames d0 to d2 are left aside and the forecast frames come
    // from the configuration in use.
    radar->setFutureSeriesAnimation(true);
    EXPECT_FALSE(radar->animationSeries()) << "no provider";

    // The test keeps its own pointer to the provider, so it can first check a provider without a
    // configuration and then supply one.
    auto provider = std::make_shared<TestConfigurationProvider>();
    NRVMapConfigurationProvider::setCurrent(provider);
    EXPECT_FALSE(radar->animationSeries()) << "no configuration";

    // Of the four forecast frames only f0 is marked past, so three remain until past frames are
    // asked for. Both results are under the limit of eight, so nothing is trimmed.
    provider->config = configuration({ radar, forecastLayer("future_radar_ff", 4, 1) });
    EXPECT_EQ(dates(radar->animationSeries()), (std::vector<std::string> { "f1", "f2", "f3" }));
    radar->setIncludePastSeriesInFuture(true);
    EXPECT_EQ(dates(radar->animationSeries()), (std::vector<std::string> { "f0", "f1", "f2", "f3" }));
}

TEST(NRVMapTileConfig, ForecastFramesDropTheLastAndKeepEightAtMost)
{
    platform::TestEnvironment env;
    // Twelve frames exceed the limit: f11, the last, is dropped and the eight before it, f3 to
    // f10, remain.
    auto twelve = configuration({ forecastLayer("future_radar_ff", 12) });
    EXPECT_EQ(dates(twelve->futureTileSeriesForLayerIncludePastSeries("radar", false)),
        (std::vector<std::string> { "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10" }));

    // Exactly eight is still within the limit, so the list comes back whole, its last frame
    // included. The trimming starts at nine.
    auto eight = configuration({ forecastLayer("future_radar_ff", 8) });
    EXPECT_EQ(dates(eight->futureTileSeriesForLayerIncludePastSeries("radar", false)).size(), 8u);

    // Three past frames left out: nine remain, and the eight before the last are shown.
    auto withPast = configuration({ forecastLayer("future_rain_ff", 12, 3) });
    EXPECT_EQ(dates(withPast->futureTileSeriesForLayerIncludePastSeries("rain", false)),
        (std::vector<std::string> { "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10" }));
    // With the past frames there are twelve instead of nine, but the cut is counted from the end,
    // so the same eight frames result.
    EXPECT_EQ(dates(withPast->futureTileSeriesForLayerIncludePastSeries("rain", true)),
        (std::vector<std::string> { "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10" }));

    // This configuration has neither "future_snow_ff" nor "snow_ff", so there is no forecast layer
    // to read.
    EXPECT_FALSE(twelve->futureTileSeriesForLayerIncludePastSeries("snow", false));
    // Here the forecast layer exists but has no frames, which must also give no list, as there is
    // no newest frame to take the forecast from.
    auto empty = configuration({ layer("future_snow_ff", {}) });
    EXPECT_FALSE(empty->futureTileSeriesForLayerIncludePastSeries("snow", false));
}

TEST(NRVMapTileConfig, SatelliteForecastsAreCloudLayers)
{
    platform::TestEnvironment env;
    // The three layers have 2, 3 and 4 forecast frames, so the size of the result alone tells
    // which layer was read.
    auto futureClouds = forecastLayer("future_clouds_ff", 2);
    auto clouds = forecastLayer("clouds_ff", 3);
    auto futureSat = forecastLayer("future_sat_ff", 4);
    EXPECT_EQ(
        dates(
            configuration({ futureClouds, clouds, futureSat })->futureTileSeriesForLayerIncludePastSeries("sat", false))
            .size(),
        2u);
    // Without "future_clouds_ff" the look-up falls back to "clouds_ff".
    EXPECT_EQ(
        dates(configuration({ clouds, futureSat })->futureTileSeriesForLayerIncludePastSeries("sat", false)).size(),
        3u);
    // A layer named after "sat" itself is not consulted, since the name is replaced by "clouds"
    // before the look-up.
    EXPECT_FALSE(configuration({ futureSat })->futureTileSeriesForLayerIncludePastSeries("sat", false));
}

TEST(NRVMapTileConfig, LayerLookUpsAndDisplayNames)
{
    platform::TestEnvironment env;
    // "uv" is present but has no frames: it is listed among the layers, yet has no latest frame.
    auto config = configuration({ layer("radar", frames("radar", 2)), layer("uv", {}) });
    EXPECT_EQ(config->tileSeriesForLayer("radar")->layerType(), "radar");
    EXPECT_FALSE(config->tileSeriesForLayer("temp"));
    EXPECT_EQ(config->latestSeriesForLayer("radar")->seriesDate(), "d0");
    EXPECT_FALSE(config->latestSeriesForLayer("uv"));
    // The layers are held in a std::map, so the names come back sorted whatever order they were
    // given in.
    EXPECT_EQ(config->allLayers(), (std::vector<std::string> { "radar", "uv" }));

    // The display names come from a fixed table and not from this configuration, hence eight
    // entries although it holds two layers.
    auto names = config->displayableLayers();
    // Checked before the look-ups below, because `operator[]` on a std::map adds an entry for a
    // missing key.
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(names["radar"], "Radar");
    EXPECT_EQ(names["satrad"], "Radar & Satellite");
    EXPECT_EQ(names["uv"], "UV Index");
}

TEST(NRVMapSeries, FrameTimesAddTheConfigurationOffsetAndShowInTheZoneAsked)
{
    platform::TestEnvironment env;
    platform::Locale::setCurrentForTesting("en_US");
    // 2025-06-15 12:00:00 UTC.
    auto series = frame("radar", "202506151200", "1749988800000");
    // No provider is set yet, so the time is the frame's own, without an offset.
    EXPECT_EQ(series->displayDateWithTimeZone(platform::TimeZone::gmt()), "12:00 PM");
    EXPECT_EQ(series->displayDateWithTimeZone(std::nullopt), "8:00 AM") << "US-Eastern summer time";
    EXPECT_EQ(series->displayDate(), "Jun 15, 2025, 8:00 AM");

    auto provider = std::make_shared<TestConfigurationProvider>();
    NRVMapConfigurationProvider::setCurrent(provider);
    provider->config = configuration({});
    // 120000 milliseconds are two minutes, which moves 12:00 to 12:02. The same frame is asked
    // again, so this also shows that the offset is read at each call and not stored in the frame.
    provider->config->setOffset(120000);
    EXPECT_EQ(series->displayDateWithTimeZone(platform::TimeZone::gmt()), "12:02 PM");

    // Text that is no number gives 0 milliseconds, but the offset is still added: the result is
    // two minutes after midnight on 1 January 1970, UTC.
    series->setUnixDate("soon");
    EXPECT_EQ(series->displayDateWithTimeZone(platform::TimeZone::gmt()), "12:02 AM") << "not a number counts as 0";
}

TEST(NRVMapRecords, ArchivesKeepEveryFieldButTheTwoLoopFlags)
{
    platform::TestEnvironment env;
    auto forecast = forecastLayer("future_radar_ff", 2, 1);
    // These values differ from each other and from the default 0, so a field that was lost or
    // stored under another field's key would show up.
    forecast->setMaxZoom(12);
    forecast->setNative(1);
    forecast->setNativeZoom(9);
    forecast->setFutureSeriesAnimation(true);
    forecast->setIncludePastSeriesInFuture(true);
    auto config = configuration({ forecast, layer("radar", frames("radar", 1)) });
    config->setLocalZone("America/New_York");
    // A negative value with a fraction shows that the offset is kept as a double, sign included.
    config->setOffset(-60000.5);

    auto back = roundTrip(config);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->localZone(), "America/New_York");
    EXPECT_EQ(back->offset(), -60000.5);
    EXPECT_EQ(back->configCreatedDate(), config->configCreatedDate());
    EXPECT_EQ(back->allLayers(), config->allLayers());
    auto layerBack = back->tileSeriesForLayer("future_radar_ff");
    ASSERT_TRUE(layerBack);
    EXPECT_EQ(layerBack->maxZoom(), 12u);
    EXPECT_EQ(layerBack->native(), 1u);
    EXPECT_EQ(layerBack->nativeZoom(), 9u);
    // Both flags were set to true above, so false here means that they were not archived and the
    // new object has its defaults.
    EXPECT_FALSE(layerBack->futureSeriesAnimation());
    EXPECT_FALSE(layerBack->includePastSeriesInFuture());
    auto run = layerBack->availableSeries().at(0);
    EXPECT_EQ(run->seriesDate(), "run");
    EXPECT_FALSE(run->masterSeriesDate());
    ASSERT_TRUE(run->ffSeries());
    EXPECT_EQ(dates(run->ffSeries()), (std::vector<std::string> { "f0", "f1" }));
    // One frame is past and the other is not, so both values of the flag go through the archive.
    EXPECT_TRUE(run->ffSeries()->at(0)->isPast());
    EXPECT_FALSE(run->ffSeries()->at(1)->isPast());
    EXPECT_EQ(run->ffSeries()->at(1)->masterSeriesDate(), "run");
    EXPECT_FALSE(back->tileSeriesForLayer("radar")->availableSeries().at(0)->ffSeries()) << "nil stays nil";

    auto tile = std::make_shared<NRVMapTileData>();
    tile->setLayerName("radar");
    tile->setSeriesDate("202506151200");
    tile->setQuadKey("0231");
    tile->setTileImageData(platform::Value::Data { 0x89, 'P', 'N', 'G' });
    // 1.5 and 4096.25 have exact binary forms, so the rectangle can be compared for equality after
    // the round trip.
    tile->setMapRect(NRVMapRectMake(1.5, 2, 4096, 4096.25));
    auto tileBack = roundTrip(tile);
    ASSERT_TRUE(tileBack);
    EXPECT_EQ(tileBack->description(), "tile: layer=radar, series=202506151200, quadKey=0231 (4 bytes)");
    EXPECT_EQ(tileBack->tileImageData(), tile->tileImageData());
    EXPECT_EQ(tileBack->mapRect(), tile->mapRect());
}

TEST(NRVMapRecords, Descriptions)
{
    platform::TestEnvironment env;
    EXPECT_EQ(frame("radar", "d0")->description(), "layer: radar, series: d0");
    // A tile with nothing set prints "(null)" for each missing text and counts missing image data
    // as 0 bytes.
    EXPECT_EQ(NRVMapTileData().description(), "tile: layer=(null), series=(null), quadKey=(null) (0 bytes)");
    auto radar = layer("radar", frames("radar", 1));
    radar->setFutureSeriesAnimation(true);
    auto text = radar->description();
    // Only parts of the text are searched for, so what comes before them and how the frame list is
    // laid out are left open.
    EXPECT_NE(text.find("layerType: radar; maxZoom: 0; native: 0; nativeZoom: 0; futureSeriesAnimation: YES; "
                        "includPastSeriesInFutureSeries: NO; availableSeries: ("),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("layer: radar, series: d0"), std::string::npos) << text;
}
