/*
 * Runs documents through the builder and checks the configuration that comes out: which layers are
 * filed, which frames and forecast frames they take, and which documents give nothing. Each test
 * first creates a TestEnvironment, then parses through one helper. A complete sample covers the
 * ordinary shape; short inline documents cover odd spelling, nesting and broken input; generated
 * ones cover depth and overlong text.
 */
#include "app/maps/MapSeriesBuilder.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapTestSupport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using NRVMapTestSupport::dates;

namespace {

// Returns a shared pointer of its own, so the configuration outlives the builder, which ends with
// this call.
std::shared_ptr<NRVMapTileConfig> build(const std::string& document)
{
    MapSeriesBuilder builder;
    builder.buildWithXML(document);
    return builder.tileConfig();
}

// Holds the ordinary shape plus values that must read as defaults: "nine" is no number and "TRUE"
// is not "true". The two radar frames differ in form, one self-closed and one with an end tag, and
// must read alike.
constexpr const char* kSeriesList = R"(<?xml version="1.0"?>
<tiles localZone="America/New_York" offset="60000">
  <seriesInfo>
    <radar maxZoom="12" native="1" nativeZoom="nine">
      <series date="202506151200" unixDate="1749988800000"/>
      <series date="202506151155" unixDate="1749988500000"></series>
    </radar>
    <future_radar_ff maxZoom="10">
      <series date="202506151100" unixDate="1749985200000">
        <ff date="202506151100f000" unixDate="1749985200000" isPast="true"/>
        <ff date="202506151100f015" unixDate="1749986100000" isPast="TRUE"/>
        <ff date="202506151100f030" unixDate="1749987000000"/>
      </series>
    </future_radar_ff>
  </seriesInfo>
</tiles>)";

} // namespace

TEST(MapSeriesBuilder, ReadsLayersFramesAndForecastFrames)
{
    platform::TestEnvironment env;
    // Moves the clock before the build, so the created date is compared with the moved time and
    // not the starting one.
    env.advanceClock(42);
    auto config = build(kSeriesList);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->localZone(), "America/New_York");
    EXPECT_EQ(config->offset(), 60000);
    EXPECT_EQ(config->configCreatedDate(), platform::Date(env.now())) << "the time of parsing";
    // The names come back sorted, not in document order: "radar" stands first in the sample.
    EXPECT_EQ(config->allLayers(), (std::vector<std::string> { "future_radar_ff", "radar" }));

    auto radar = config->tileSeriesForLayer("radar");
    EXPECT_EQ(radar->maxZoom(), 12u);
    EXPECT_EQ(radar->native(), 1u);
    EXPECT_EQ(radar->nativeZoom(), 0u) << "not a number";
    ASSERT_EQ(radar->availableSeries().size(), 2u);
    auto latest = radar->availableSeries()[0];
    EXPECT_EQ(latest->layerName(), "radar");
    EXPECT_EQ(latest->seriesDate(), "202506151200");
    EXPECT_EQ(latest->unixDate(), "1749988800000");
    EXPECT_FALSE(latest->ffSeries()) << "no forecast frames: nil, not empty";
    EXPECT_FALSE(latest->masterSeriesDate());

    auto run = config->latestSeriesForLayer("future_radar_ff");
    ASSERT_TRUE(run && run->ffSeries());
    EXPECT_EQ(dates(run->ffSeries()),
        (std::vector<std::string> { "202506151100f000", "202506151100f015", "202506151100f030" }));
    auto& forecast = *run->ffSeries();
    EXPECT_TRUE(forecast[0]->isPast());
    EXPECT_FALSE(forecast[1]->isPast()) << "only exactly \"true\"";
    EXPECT_FALSE(forecast[2]->isPast());
    // The master date is the "date" of the enclosing frame, which was current when the "ff"
    // element started.
    EXPECT_EQ(forecast[2]->masterSeriesDate(), "202506151100");
    EXPECT_EQ(forecast[2]->layerName(), "future_radar_ff");
}

TEST(MapSeriesBuilder, RootSpellingCaseAndPlacementOfElements)
{
    platform::TestEnvironment env;
    struct Case {
        const char* name;
        const char* document;
        // Nothing: no configuration.
        std::optional<std::vector<std::string>> layers;
    };
    // std::nullopt means there is no configuration, while an empty vector means there is one
    // without layers. In the last case "radar" starts and ends, but no "seriesInfo" has made a
    // list to file it in.
    const Case cases[] = {
        { "root with capitals", "<Tiles><seriesInfo><radar/></seriesInfo></Tiles>", std::nullopt },
        { "wrapped root", "<answer><tiles><seriesInfo><radar/></seriesInfo></tiles></answer>", std::nullopt },
        { "inner names in any case",
            "<tiles><SeriesInfo><radar><SERIES date=\"a\"><Ff date=\"b\"/></SERIES></radar></SeriesInfo></tiles>",
            std::vector<std::string> { "radar" } },
        { "layer with capitals is never filed",
            "<tiles><seriesInfo><Radar><series date=\"a\"/></Radar><sat/></seriesInfo></tiles>",
            std::vector<std::string> { "sat" } },
        { "later layer of one name wins",
            "<tiles><seriesInfo><sat><series date=\"a\"/></sat><sat><series date=\"b\"/></sat></seriesInfo></tiles>",
            std::vector<std::string> { "sat" } },
        { "no seriesInfo", "<tiles><radar><series date=\"a\"/></radar></tiles>", std::vector<std::string> {} },
    };
    for (auto& test : cases) {
        auto config = build(test.document);
        EXPECT_EQ(config ? std::optional(config->allLayers()) : std::nullopt, test.layers) << test.name;
    }
    // A layer in capitals is not filed under its lower-case name either: the end tag is lowered to
    // "sat" and compared with the stored "SAT", which does not match.
    auto config
        = build("<tiles><seriesInfo><SAT><series date=\"a\"><Ff date=\"b\"/></series></SAT></seriesInfo></tiles>");
    EXPECT_FALSE(config->tileSeriesForLayer("sat"));
    auto mixed = build(
        "<tiles><seriesInfo><sat><series date=\"a\"/></sat><sat><series date=\"b\"/></sat></seriesInfo></tiles>");
    // The second "sat" replaces the first and its frames are not merged, since a starting layer
    // clears m_seriesList.
    EXPECT_EQ(dates(mixed->tileSeriesForLayer("sat")->availableSeries()), (std::vector<std::string> { "b" }));
    EXPECT_FALSE(build("<tiles/>")->mapLayers()) << "no seriesInfo leaves the layers nil";
    auto inner
        = build("<tiles><seriesInfo><radar><series date=\"a\"><ff date=\"b\"/></series></radar></seriesInfo></tiles>");
    EXPECT_EQ(dates(inner->latestSeriesForLayer("radar")->ffSeries()), (std::vector<std::string> { "b" }));
}

TEST(MapSeriesBuilder, AnElementInsideAFrameStartsANewLayer)
{
    platform::TestEnvironment env;
    auto config = build("<tiles><seriesInfo><radar><series date=\"a\"><legend/></series>"
                        "<series date=\"b\"/></radar></seriesInfo></tiles>");
    ASSERT_TRUE(config);
    // "legend" replaced the current layer, so "radar" is never closed and the frames after it are
    // the new layer's; "legend" closed at once with no frames.
    EXPECT_EQ(config->allLayers(), (std::vector<std::string> { "legend" }));
    // The frame count was taken at the end tag of "legend", when the list was empty. Frames "a"
    // and "b" entered the list later, so the first 0 entries are still what the layer gets.
    EXPECT_TRUE(config->tileSeriesForLayer("legend")->availableSeries().empty());
}

// Some of these break after "tiles" has opened, so a configuration already begun has to be dropped
// on the error.
TEST(MapSeriesBuilder, BrokenDocumentsGiveNoConfiguration)
{
    platform::TestEnvironment env;
    for (const char* document : { "", "<html><body>Service Unavailable", "<tiles><seriesInfo><radar>",
             "<tiles><seriesInfo></tiles>", "not xml at all" })
        EXPECT_FALSE(build(document)) << document;
    // One byte over the limit: buildWithXML returns on the size alone, before it makes a parser.
    EXPECT_FALSE(build(std::string(MapSeriesBuilder::kMaximumDocumentSize + 1, ' ')));
}

TEST(MapSeriesBuilder, ARecordKeepsItsListAsItStoodAtItsLastEndTag)
{
    platform::TestEnvironment env;
    // A forecast frame after its frame's end is not the frame's.
    auto late = build("<tiles><seriesInfo><radar><series date=\"a\"><ff date=\"x\"/></series><ff date=\"y\"/>"
                      "</radar></seriesInfo></tiles>");
    // The count was 1 when the frame closed. "y" joins the same list as its second entry, beyond
    // what the frame takes.
    EXPECT_EQ(dates(late->latestSeriesForLayer("radar")->ffSeries()), (std::vector<std::string> { "x" }));
    // A layer closed twice takes the frames added between, and a layer filed after its
    // "seriesInfo" closed is not in the configuration.
    auto twice = build("<tiles><seriesInfo><radar><radar><series date=\"a\"/></radar><series date=\"b\"/></radar>"
                       "</seriesInfo><sat/></tiles>");
    // The log ends with three entries, "radar" twice and then "sat", but the snapshot taken at the
    // end of "seriesInfo" counts two.
    EXPECT_EQ(twice->allLayers(), (std::vector<std::string> { "radar" }));
    // The inner end tag records one frame and the outer one records two; the later count stands.
    EXPECT_EQ(dates(twice->tileSeriesForLayer("radar")->availableSeries()), (std::vector<std::string> { "a", "b" }));
    // Each inner "seriesInfo" starts its dictionary anew; the last one closed is the configuration's.
    auto nested = build("<tiles><seriesInfo><seriesInfo><sat/></seriesInfo><radar/></seriesInfo></tiles>");
    // The outer end tag finds the inner list still current, now holding "sat" and "radar", so its
    // snapshot counts both.
    EXPECT_EQ(nested->allLayers(), (std::vector<std::string> { "radar", "sat" }));
    auto restarted = build("<tiles><seriesInfo><sat/><seriesInfo><radar/></seriesInfo></seriesInfo></tiles>");
    // "sat" went into the outer list, which the inner "seriesInfo" replaced, so no snapshot refers
    // to it.
    EXPECT_EQ(restarted->allLayers(), (std::vector<std::string> { "radar" }));
}

TEST(MapSeriesBuilder, DeeplyNestedListsReadWhole)
{
    platform::TestEnvironment env;
    constexpr size_t count = 20000;
    auto repeated = [](const std::string& piece, size_t times) {
        std::string text;
        for (size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // Layers inside many "seriesInfo", one more filed before each closes.
    std::string layers;
    // Each turn files one layer and closes one "seriesInfo", so the snapshots count 1, 2 and so on
    // up to 20000. Copying the layers at each close would take about 200 million entries in total.
    for (size_t i = 0; i < count; ++i)
        layers += "<l" + std::to_string(i) + "/></seriesInfo>";
    auto config = build("<tiles>" + repeated("<seriesInfo>", count) + layers + "</tiles>");
    ASSERT_TRUE(config && config->mapLayers());
    EXPECT_EQ(config->mapLayers()->size(), count);

    // Frames inside many layers of one name, and forecast frames inside many frames.
    auto frames = build("<tiles><seriesInfo>" + repeated("<radar>", count) + repeated("<series date=\"a\"/>", count)
        + repeated("<series date=\"b\">", count) + repeated("<ff date=\"c\"/></series>", count)
        + repeated("</radar>", count) + "</seriesInfo></tiles>");
    ASSERT_TRUE(frames);
    auto radar = frames->tileSeriesForLayer("radar");
    ASSERT_TRUE(radar);
    // 20000 "a" frames, then the innermost "b" frame 20000 times: no new frame starts between the
    // closing tags, so each of them adds the same record again.
    ASSERT_EQ(radar->availableSeries().size(), 2 * count);
    EXPECT_EQ(radar->availableSeries().front()->seriesDate(), "a");
    auto& last = radar->availableSeries().back();
    ASSERT_TRUE(last->ffSeries());
    // That one record gained a forecast frame before each closing tag, and the last count covers
    // them all.
    EXPECT_EQ(last->ffSeries()->size(), count);
}

TEST(MapSeriesBuilder, OverlongDatesAndLayerNamesReadAsMissing)
{
    platform::TestEnvironment env;
    auto repeated = [](const std::string& piece, size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // A long date on a frame of many forecast frames: the date is missing, not copied to each.
    constexpr size_t forecastFrames = 400000;
    auto longDate = build(R"(<tiles><seriesInfo><radar><series date=")" + std::string(2000000, 'x')
        + R"(" unixDate="1"><ff date="f"/>)" + repeated("<ff/>", forecastFrames - 1)
        + "</series></radar></seriesInfo></tiles>");
    // The document is about 4,000,000 bytes, below the 4,194,304 limit, so it is the date check
    // that is tested here. Copying the date to each forecast frame would take some 800 GB.
    ASSERT_TRUE(longDate);
    auto frame = longDate->latestSeriesForLayer("radar");
    ASSERT_TRUE(frame && frame->ffSeries());
    EXPECT_FALSE(frame->seriesDate());
    EXPECT_EQ(frame->unixDate(), "1");
    ASSERT_EQ(frame->ffSeries()->size(), forecastFrames);
    // Copied from the enclosing frame, whose own date reads as missing.
    EXPECT_FALSE(frame->ffSeries()->front()->masterSeriesDate());
    EXPECT_EQ(frame->ffSeries()->front()->seriesDate(), "f");

    // A layer of a long name, holding many frames, is left out; the layers around it are kept.
    constexpr size_t frames = 150000;
    // The name appears in both tags, which with 150000 frames makes about 3,950,000 bytes, still
    // within the size limit.
    auto name = std::string(1300000, 'l');
    auto longName = build("<tiles><seriesInfo><radar><series date=\"a\"/></radar><" + name + ">"
        + repeated("<series/>", frames) + "</" + name + "><sat><series date=\"b\"/></sat></seriesInfo></tiles>");
    ASSERT_TRUE(longName);
    EXPECT_EQ(longName->allLayers(), (std::vector<std::string> { "radar", "sat" }));
    // The frames of the left-out layer were gathered in the shared list, which the start of "sat"
    // clears.
    EXPECT_EQ(dates(longName->tileSeriesForLayer("sat")->availableSeries()), (std::vector<std::string> { "b" }));

    // Names and dates of ordinary lengths are kept whole.
    auto longest = std::string(256, 'd');
    // 256 is the greatest length kept, as the checks refuse only longer text.
    auto layer = std::string(256, 'r');
    auto kept = build("<tiles><seriesInfo><" + layer + "><series date=\"" + longest + "\"><ff/></series></" + layer
        + "></seriesInfo></tiles>");
    ASSERT_TRUE(kept && kept->latestSeriesForLayer(layer));
    EXPECT_EQ(kept->latestSeriesForLayer(layer)->seriesDate(), longest);
    EXPECT_EQ(kept->latestSeriesForLayer(layer)->ffSeries()->front()->masterSeriesDate(), longest);
}
