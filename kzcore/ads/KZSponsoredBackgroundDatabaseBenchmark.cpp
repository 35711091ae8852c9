// Run: build the benchmark program in a tree without sanitizers (`cmake -S . -B build-rel -G Ninja
// -DCMAKE_BUILD_TYPE=Release -DNRV_TESTS=OFF -DNRV_BENCHMARKS=ON`, then `cmake --build build-rel
// --target kzcore_benchmark`) and start it. The pair reloads the same campaign document over the
// same stored pictures in the same run: the store's reload, one transaction for the whole document,
// against the same rows written a transaction each (the store's own loads of one campaign, each of
// whose rows commits on its own), as a document load once did.
#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "platform/base/Format.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <benchmark/benchmark.h>

namespace {

using platform::Value;

constexpr int kPicturesPerCampaign = 30;

// Campaigns for every locale, current on the test's day, whose pictures are all stored already.
struct StoredDocument {
    platform::TestEnvironment env;
    std::shared_ptr<KZSponsoredBackgroundDatabase> store = std::make_shared<KZSponsoredBackgroundDatabase>();
    KZSponsoredBackgroundDatabase::Campaigns campaigns;
    std::unique_ptr<platform::SQLiteDatabase> other = platform::SQLiteDatabase::open(
        KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);

    explicit StoredDocument(int rows)
    {
        platform::SQLiteTransaction transaction(*other);
        for (int first = 0; first < rows; first += kPicturesPerCampaign) {
            std::string images;
            for (int index = first; index < std::min(rows, first + kPicturesPerCampaign); ++index) {
                auto imageId = platform::format("picture-%d", index);
                other->execute(
                    KZSponsoredBackgroundDatabase::kInsertImage, { Value(imageId), Value(Value::Data(2048, 0xd8)) });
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

} // namespace
