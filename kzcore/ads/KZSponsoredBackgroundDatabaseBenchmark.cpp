// Run: build the benchmark program in a tree without sanitizers (`cmake -S . -B build-rel -G Ninja
// -DCMAKE_BUILD_TYPE=Release -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON`, then `cmake --build build-rel
// --target kzcore_benchmark`) and start it. The pair reloads the same campaign document over the
// same stored pictures in the same run: the store's reload, one transaction for the whole document,
// against the same rows written a transaction each (the store's own loads of one campaign, each of
// whose rows commits on its own), as a document load once did.
//
// ReloadOneCampaignOfPictures/N reloads one campaign of N stored pictures, and
// ReloadCampaignsOfThirtyPictures/N the same N pictures in campaigns of thirty, in the same run: the
// ratio of the two stays near 1 at every N when the store finds each picture of a campaign in time
// that does not grow with the campaign, and each tenfold of N costs about ten times as much.
#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "platform/base/Format.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <benchmark/benchmark.h>

namespace {

using platform::Value;

constexpr int kPicturesPerCampaign = 30;

// Campaigns for every locale, current on the test's day, whose pictures are all stored already.
// The stored bytes are never decoded by a load, so their size only makes the file larger.
struct StoredDocument {
    platform::TestEnvironment env;
    std::shared_ptr<KZSponsoredBackgroundDatabase> store = std::make_shared<KZSponsoredBackgroundDatabase>();
    KZSponsoredBackgroundDatabase::Campaigns campaigns;
    std::unique_ptr<platform::SQLiteDatabase> other = platform::SQLiteDatabase::open(
        KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);

    explicit StoredDocument(int rows, int picturesPerCampaign = kPicturesPerCampaign, size_t imageBytes = 2048)
    {
        platform::SQLiteTransaction transaction(*other);
        for (int first = 0; first < rows; first += picturesPerCampaign) {
            std::string images;
            for (int index = first; index < std::min(rows, first + picturesPerCampaign); ++index) {
                auto imageId = platform::format("picture-%d", index);
                other->execute(KZSponsoredBackgroundDatabase::kInsertImage,
                    { Value(imageId), Value(Value::Data(imageBytes, 0xd8)) });
                images += platform::format(R"(%@{"id":"%@","cnd":"rain","startTime":"000000","endTime":"235959",)"
                                           R"("imageUrlLg":"http://127.0.0.1/lg/%@.jpg"})",
                    images.empty() ? "" : ",", imageId, imageId);
            }
            auto campaign
                = platform::format(R"({"campaignId":"c%d","startDate":"20250601000000","endDate":"20250630000000",)"
                                   R"("onClickUrl":"http://127.0.0.1/click","beaconUrl":"http://127.0.0.1/beacon",)"
                                   R"("locale":"*","images":[%@]})",
                    first, images);
            campaigns.push_back(
                KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(*platform::JSON::parse(campaign)));
        }
        transaction.commit();
    }
    void count(benchmark::State& state)
    {
        auto rows = other->query("select count(*) as rows from CampaignBackgrounds");
        state.counters["rows"] = static_cast<double>(rows ? rows->front().optionalInt64("rows").value_or(0) : 0);
    }
};

void ReloadStoredPicturesInOneTransaction(benchmark::State& state)
{
    StoredDocument document(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.store->loadCampaigns(document.campaigns));
    document.count(state);
}
BENCHMARK(ReloadStoredPicturesInOneTransaction)->Arg(40)->Arg(3000)->Unit(benchmark::kMillisecond);

void ReloadStoredPicturesARowATransaction(benchmark::State& state)
{
    StoredDocument document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        document.other->execute(KZSponsoredBackgroundDatabase::kDeleteCampaigns);
        for (auto& campaign : document.campaigns)
            benchmark::DoNotOptimize(document.store->loadCampaign(campaign));
    }
    document.count(state);
}
BENCHMARK(ReloadStoredPicturesARowATransaction)->Arg(40)->Arg(3000)->Unit(benchmark::kMillisecond);

void reloadStoredPictures(benchmark::State& state, int picturesPerCampaign)
{
    StoredDocument document(static_cast<int>(state.range(0)), picturesPerCampaign, 64);
    // The first load writes the rows; those measured find them in place, as every start does.
    document.store->loadCampaigns(document.campaigns);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.store->loadCampaigns(document.campaigns));
    document.count(state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void ReloadOneCampaignOfPictures(benchmark::State& state)
{
    reloadStoredPictures(state, static_cast<int>(state.range(0)));
}
BENCHMARK(ReloadOneCampaignOfPictures)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void ReloadCampaignsOfThirtyPictures(benchmark::State& state) { reloadStoredPictures(state, kPicturesPerCampaign); }
BENCHMARK(ReloadCampaignsOfThirtyPictures)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
