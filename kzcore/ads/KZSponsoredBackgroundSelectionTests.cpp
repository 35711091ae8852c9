/*
 * Checks how the campaign store picks a picture for an icon code and a moment. Each test writes
 * rows into the store's database file, then asks the store through lookUp or shown, with the time
 * counted in seconds from midnight on 15 June 2025 GMT. The cases cover the code's condition key,
 * the date and time windows, targeting, and the rule that a campaign shows only when exactly one
 * row is left; otherwise the default picture does.
 */
#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using platform::Value;

// 2025-06-15 in GMT, the device's zone in these tests.
constexpr double kMidnight = TestEnvironment::kStartDate - 12 * 3600;

// The bytes every stored row's picture holds: the store shows only whole pictures.
const Value::Data& storedPicture()
{
    static const Value::Data bytes = platform::encodePNG(platform::PixelBuffer(4, 6));
    return bytes;
}

// Left at its defaults a row can win by itself: it runs through June 2025, all day, and targets
// nobody. The text "nil" means no target and is a real string, unlike an unset optional, which is
// stored as null.
struct Row {
    const char* imageId;
    const char* condition;
    std::optional<std::string> startDate { "20250601000000" };
    std::optional<std::string> endDate { "20250630000000" };
    std::optional<std::string> startTime { "000000" };
    std::optional<std::string> endTime { "235959" };
    const char* gender { "nil" };
    const char* geoCountry { "nil" };
    const char* geoValues { "nil" };
};

struct Fixture {
    TestEnvironment env;
    std::shared_ptr<KZSponsoredBackgroundDatabase> store;
    Fixture()
    {
        // The windows are compared in the device's zone, so it is set before the store is made or
        // asked anything.
        platform::TimeZone::setDeviceForTesting(platform::TimeZone::gmt());
        store = std::make_shared<KZSponsoredBackgroundDatabase>();
        store->loadDefaultImages(KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages());
    }
    // Rows written straight into the file, as the campaign loads would leave them.
    void fill(const std::vector<Row>& rows)
    {
        auto file = platform::SQLiteDatabase::open(
            KZSponsoredBackgroundDatabase::databasePath(), platform::SQLiteDatabase::Mode::ReadWriteCreate);
        auto text = [](const std::optional<std::string>& value) { return value ? Value(*value) : Value(); };
        for (auto& row : rows) {
            file->execute(KZSponsoredBackgroundDatabase::kInsertImage, { Value(row.imageId), Value(storedPicture()) });
            // A failed assertion here leaves only this helper: the test is marked as failed but
            // carries on with the rows written so far.
            ASSERT_TRUE(file->execute(KZSponsoredBackgroundDatabase::kInsertCampaign,
                { Value(row.imageId), text(row.startDate), text(row.endDate), text(row.startTime), text(row.endTime),
                    Value(row.condition), Value(std::string("http://127.0.0.1/click/") + row.imageId),
                    Value("http://127.0.0.1/beacon"), Value(row.gender), Value("nil"), Value("nil"), Value("nil"),
                    Value(row.geoCountry), Value(row.geoValues) }));
        }
    }
    std::shared_ptr<KZSponsoredBackgroundImage> lookUp(int32_t code, double secondsAfterMidnight, int32_t timeOfDay = 0, bool suppress = false)
    {
        return store->getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
            code, timeOfDay, suppress, platform::Date(kMidnight + secondsAfterMidnight));
    }
    std::string shown(int32_t code, double secondsAfterMidnight)
    {
        auto result = lookUp(code, secondsAfterMidnight);
        // The "?" keeps a campaign picture without a name from passing as a default one.
        return result->isDefault() ? "default" : result->imageName().value_or("?");
    }
};

TEST(KZSponsoredBackgroundSelection, EveryIconCodeHasItsConditionKey)
{
    const std::vector<std::pair<const char*, std::vector<int64_t>>> table = {
        { "thdr", { 0, 3, 4, 17, 35, 37, 38, 47 } },
        { "rain", { 1, 2, 5, 6, 9, 11, 12, 39, 40, 45 } },
        { "ice", { 7, 8, 10, 18 } },
        { "snow", { 13, 14, 15, 16, 41, 42, 43, 46 } },
        { "cld", { 26, 27, 28, 29, 30 } },
        { "clr", { 31, 33 } },
        { "sun", { 32, 34, 36 } },
        { "nl", { 19, 20, 21, 22, 23, 24, 25, 44, -1, 48, 99 } },
    };
    size_t counted = 0;
    for (auto& [key, codes] : table) {
        for (auto code : codes) {
            EXPECT_EQ(key, KZSponsoredBackgroundDatabase::conditionText(code)) << code;
            // Adds 1 for each code from 0 to 47 and nothing for -1, 48 and 99. The first seven
            // keys hold 40 such codes and "nl" holds 8, which makes the 48 expected below.
            counted += code >= 0 && code <= 47;
        }
    }
    EXPECT_EQ(48u, counted);

    platform::TestEnvironment env;
    // The rules run from narrow to wide: "en_US", then "en_*", then "*".
    auto rules = KZSponsoredBackgroundDatabase::localeRules();
    ASSERT_EQ(3u, rules.size());
    EXPECT_EQ("region and language", rules[0]->name());
    EXPECT_EQ("locale = ?", rules[0]->sqlStatement());
    EXPECT_EQ(std::vector<Value> { Value("en_US") }, rules[0]->sqlArguments());
    EXPECT_EQ(std::vector<Value> { Value("en_*") }, rules[1]->sqlArguments());
    EXPECT_EQ("all regions and languages", rules[2]->name());
    EXPECT_EQ(std::vector<Value> { Value("*") }, rules[2]->sqlArguments());
}

TEST(KZSponsoredBackgroundSelection, OnlyOneUntargetedRowInItsWindowsWins)
{
    Fixture f;
    f.fill({
        { "clr-day", "clr", "20250601000000", "20250630000000", "060000", "180000" },
        { "late-start", "cld", "20250615120000", "20250630000000" },
        { "no-times", "thdr", "20250601000000", "20250630000000", std::nullopt, std::nullopt },
        { "rain-a", "rain" },
        { "rain-b", "rain" },
    });
    // Both ends of a time window belong to it: 18:00:00 is "180000" and still matches, one second
    // later is "180001" and does not, and 05:59:59 comes before "060000".
    EXPECT_EQ("clr-day", f.shown(31, 18 * 3600));
    EXPECT_EQ("default", f.shown(31, 18 * 3600 + 1));
    EXPECT_EQ("default", f.shown(31, 6 * 3600 - 1));
    // The date text always ends in six zeros, so a start carrying a time misses its first day.
    EXPECT_EQ("default", f.shown(26, 13 * 3600));
    // The row's times are null, and a comparison with null is never true in SQL, so the row drops
    // out despite its valid dates.
    EXPECT_EQ("default", f.shown(0, 12 * 3600));
    EXPECT_TRUE(f.env.log().contains("Zero sponsored backgrounds found."));
    // Code 19 asks for "nl", which no row serves.
    EXPECT_EQ("default", f.shown(19, 12 * 3600));

    // Emptied so that the count below covers the next look-up alone, in which two "rain" rows
    // match and neither is chosen.
    f.env.log().clear();
    EXPECT_EQ("default", f.shown(11, 12 * 3600));
    EXPECT_EQ(1u, f.env.log().count("***MULTIPLE SPONSORED BACKGROUNDS MEET CRITERIA!!!***"));
}

TEST(KZSponsoredBackgroundSelection, TargetedRowsInTheirWindowsGiveWayToTheUntargetedOne)
{
    // Every row of a case holds its windows at noon, and the first one after noon as well, so the
    // targeting rules alone decide: the untargeted control row shows what the windows let through.
    const Row windows { "", "" };
    struct Case {
        const char* imageId;
        const char* gender;
        const char* geoCountry;
        const char* geoValues;
        const char* atNoon;
        const char* afterNoon;
    };
    const std::vector<Case> cases = {
        { "control", "nil", "nil", "nil", "default", "control" },
        { "men", "m", "nil", "nil", "ice-all", "default" },
        { "no-gender", "", "nil", "nil", "ice-all", "default" },
        { "country", "nil", "US", "nil", "ice-all", "default" },
        { "places", "nil", "nil", "501", "ice-all", "default" },
    };
    for (auto& c : cases) {
        // A new fixture for each case keeps the rows of the case before out of the look-up.
        Fixture f;
        // The "ice-all" row ends at "120000". At noon the control makes two untargeted matches,
        // hence the default, and a second later it is alone and wins. A targeted row never counts,
        // so "ice-all" wins at noon and nothing is left a second later.
        f.fill({ { c.imageId, "ice", windows.startDate, windows.endDate, windows.startTime, windows.endTime, c.gender,
                     c.geoCountry, c.geoValues },
            { "ice-all", "ice", windows.startDate, windows.endDate, "000000", "120000" } });
        EXPECT_EQ(c.atNoon, f.shown(7, 12 * 3600)) << c.imageId;
        EXPECT_EQ(c.afterNoon, f.shown(7, 12 * 3600 + 1)) << c.imageId;
    }
}

TEST(KZSponsoredBackgroundSelection, ACampaignResultCarriesTheConditionsMaskByNightAndDay)
{
    Fixture f;
    f.fill({ { "rain-a", "rain" } });
    auto night = f.lookUp(11, 23 * 3600, 1);
    ASSERT_FALSE(night->isDefault());
    // The icon is the campaign marker, not the 11 asked for, while the mask still comes from the
    // default set for that code.
    EXPECT_EQ(-1, night->weatherIcon());
    EXPECT_EQ("rain-a", night->imageName().value_or(""));
    EXPECT_EQ("6_mask.png", night->maskPath().value_or(""));
    EXPECT_EQ("http://127.0.0.1/click/rain-a", night->clickURL().value_or(""));
    EXPECT_EQ(storedPicture(), night->imageData().value_or(Value::Data {}));
    // The same row serves both times of day, with the same bytes.
    auto day = f.lookUp(11, 9 * 3600, 0);
    EXPECT_EQ(night->imageData(), day->imageData());
    EXPECT_FALSE(day->imagePath());

    // A suppressed look-up reads nothing from the file.
    auto before = f.store->statementCount();
    EXPECT_TRUE(f.lookUp(11, 9 * 3600, 0, true)->isDefault());
    EXPECT_EQ(before, f.store->statementCount());
}

} // namespace
