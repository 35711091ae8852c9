/*
 * Runs the client against a local HTTP server through the real transport, from the app bundle's
 * settings to decoded pictures and a parsed bulletin. The server and the bundle are prepared
 * first, because the client looks up its server addresses in the bundle at each request. One wait
 * then covers both the pictures and the news.
 */
#include "app/datasource/ImageServerDatasource.h"

#include "app/data/NRVTropicalNews.h"
#include "app/services/NRVMainBundle.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/graphics/Image.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/LoopbackServer.h"
#include "platform/testing/TestEnvironment.h"

#include "app/startup/NRVSampleServiceTestSupport.h"
#include "tools/sampleservice/SampleStormMapRoutes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Storm pictures of both basins and the news feed, over libcurl from the sample pictures and news
// document served on loopback.
TEST(ImageServerDatasourceIntegration, StormPicturesAndTheNewsArriveOverTheNetwork)
{
    platform::TestEnvironment env;
    std::filesystem::path samples = std::string(NRV_SOURCE_DIR) + "/resources/sample-data";
    platform::LoopbackServer server;
    server.serveFolder(samples / "images", "/images/");
    // The storm maps are drawn by the sample service at the size their names give.
    server.setHandler(SampleStormMapRoutes::answerFor);
    std::ifstream newsFile(samples / "tropical-news" / "news.xml");
    std::stringstream news;
    news << newsFile.rdbuf();
    server.setAnswer(ImageServerDatasource::kTropicalNewsPath, { 200, news.str(), "application/xml", {}, 0, false });
    useTransportToSampleService(server.port());
    auto bundle = env.sandbox() / "Norvane.app";
    // A false result means the bundle was made. It is given the sample service's origin, so the
    // client's server settings lead to the loopback server.
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        platform::Value::makeDictionary(), sampleServiceOrigin()));
    NRVMainBundle::setFolder(bundle);

    auto client = ImageServerDatasource::create();
    std::vector<platform::Value> results;
    for (const char* stormId : { "AL022025", "EP052025" }) {
        for (int64_t type = 0; type < ImageServerDatasource::kStormImageTypeCount; ++type)
            client->activeStormImageWithStormIdImageTypeTargetSelector(
                stormId, type, [&](const platform::Value& result) { results.push_back(result); });
    }
    std::shared_ptr<NRVTropicalNews> bulletin;
    client->requestActiveTropicalNewsWithTargetSelector(
        [&](const std::shared_ptr<NRVTropicalNews>& news) { bulletin = news; });
    // Two storms with five picture types each make ten results, and the bulletin comes separately.
    ASSERT_TRUE(env.runUntil([&] { return results.size() == 10 && bulletin; }, 30)) << env.describePendingTasks();

    for (auto& result : results) {
        // A missing picture also counts towards the ten results, so only the presence of bytes
        // shows that it arrived.
        auto bytes = result.optionalData(ImageServerDatasource::kImageDataKey);
        ASSERT_TRUE(bytes) << platform::formatDescription(result);
        // Decodes in full, which goes further than the client's own check of header, size and end.
        EXPECT_TRUE(platform::Image::imageWithData(*bytes));
    }
    EXPECT_EQ(bulletin->headline(), "Hurricane Bret nears the northern Bahamas");
    server.stop();
}
