/*
 * Tests the default pictures of the sponsored backgrounds, through the service and directly on its
 * database. Sets of icon codes are loaded into the table of 48 slots, then looked up by code and
 * time of day. Other cases cover loads with a wrong count, slots not yet filled, and the exact
 * text of each assertion. The file names in the sets tell which set, and which load, answered a
 * look-up.
 */
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/ads/KZSponsoredBackgroundTestSupport.h"
#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using KZSponsoredBackgroundTestSupport::assertionText;
using KZSponsoredBackgroundTestSupport::weatherBackgroundDefaultImages;
using KZSponsoredBackgroundTestSupport::weatherBackgroundSets;
using platform::TestEnvironment;

// Makes a set whose file names start with the prefix: "a" gives a_day.jpg, a_night.jpg and
// a_mask.png. The prefix later shows which load filled a slot.
std::shared_ptr<KZSponsoredBackgroundDefaultImage> set(std::vector<int64_t> codes, const char* prefix)
{
    std::string p(prefix);
    return std::make_shared<KZSponsoredBackgroundDefaultImage>(codes, p + "_day.jpg", p + "_night.jpg", p + "_mask.png");
}

TEST(KZSponsoredBackgroundService, TheWeatherBackgroundSetsServeEveryCodeByDayAndNight)
{
    TestEnvironment env;
    auto service = KZSponsoredBackgroundService::sharedInstance();
    // A second call must return the same object, or the defaults loaded next could end up in
    // another instance.
    EXPECT_EQ(service, KZSponsoredBackgroundService::sharedInstance());
    service->loadDefaultBackgrounds(weatherBackgroundDefaultImages());

    for (auto& expected : weatherBackgroundSets()) {
        for (int64_t code : expected.codes) {
            for (int32_t timeOfDay : { KZSponsoredBackgroundDefaultImageTimeOfDayDay, KZSponsoredBackgroundDefaultImageTimeOfDayNight }) {
                // Suppression is on, so the look-up takes the default branch and the result can be
                // checked against the set.
                auto result = service->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
                    static_cast<int32_t>(code), timeOfDay, true);
                ASSERT_TRUE(result) << code;
                EXPECT_TRUE(result->isDefault());
                EXPECT_EQ(code, result->weatherIcon());
                // The time of day serves as a flag here: day is 0 and night is 1.
                EXPECT_EQ(timeOfDay ? expected.night : expected.day, result->imagePath().value_or("")) << code;
                EXPECT_EQ(expected.mask, result->maskPath().value_or("")) << code;
                // These fields belong to campaign pictures, so a default result leaves them all
                // unset.
                EXPECT_FALSE(result->imageName() || result->imageData() || result->clickURL() || result->beaconURL());
                // The date plays no part in the default branch.
                auto dated = service->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
                    static_cast<int32_t>(code), timeOfDay, true, platform::Date(env.now()));
                EXPECT_EQ(result->imagePath(), dated->imagePath());
            }
        }
    }
    // Suppression is off here, yet the default still answers when no campaign does. Code 47 is in
    // the set that names 8_nightday.jpg for both day and night.
    auto night47 = service->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(47, 1, false);
    EXPECT_EQ("8_nightday.jpg", night47->imagePath().value_or(""));
    EXPECT_EQ("8_mask.png", night47->maskPath().value_or(""));
    // Code 26 is in a set with separate pictures, so night gives 3_night.jpg, not 3_day.jpg.
    auto night26 = service->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(26, 1, true);
    EXPECT_EQ("3_night.jpg", night26->imagePath().value_or(""));
}

TEST(KZSponsoredBackgroundService, SetsThatDoNotNameFortyEightCodesFailAfterFilling)
{
    TestEnvironment env;
    auto database = std::make_shared<KZSponsoredBackgroundDatabase>();
    const char* failure = "Load of default images did not equal 48 conditions";

    std::vector<int64_t> first47;
    // Codes 0 to 46 make 47 entries, one short of the 48 the load demands.
    for (int64_t code = 0; code < 47; ++code)
        first47.push_back(code);
    EXPECT_EQ(failure, assertionText([&] { database->loadDefaultImages(std::vector { set(first47, "a") }); }));
    // The count is checked after the slots are filled, so code 46 is served although the load
    // failed, while slot 47 was never named and stays empty.
    EXPECT_EQ("a_day.jpg", database->defaultImageForIconCode(46)->dayPath());
    EXPECT_FALSE(database->defaultImageForIconCode(47));

    // Code 5 named twice: the later set serves it, and 49 entries fail the count.
    std::vector<int64_t> all48 = first47;
    all48.push_back(47);
    EXPECT_EQ(failure, assertionText([&] { database->loadDefaultImages(std::vector { set(all48, "b"), set({ 5 }, "c") }); }));
    // Sets are stored in list order, so "c" overwrites slot 5 and leaves the other slots to "b".
    EXPECT_EQ("c_night.jpg", database->defaultImageForIconCode(5)->nightPath());
    EXPECT_EQ("b_night.jpg", database->defaultImageForIconCode(47)->nightPath());

    // A code beyond the table is counted and logged, never stored.
    std::vector<int64_t> with99(all48.begin() + 1, all48.end());
    // Leaving out code 0 gives 1 to 47, which is 47 entries, and 99 brings the count back to 48.
    // The load therefore succeeds with slot 0 unnamed: entries are counted, not the slots they
    // fill.
    with99.push_back(99);
    // Cleared so that the message found below can only come from the next load.
    env.log().clear();
    EXPECT_TRUE(database->loadDefaultImages(std::vector { set(with99, "d") }));
    EXPECT_TRUE(env.log().contains("Default background names icon code 99 outside the table"));
    // The table keeps its fixed size, so code 99 has not made it grow.
    EXPECT_EQ(KZSponsoredBackgroundDatabase::kDefaultImageSlots, database->defaultImages().size());

    // The slot left from the first load keeps its set; a second load never clears.
    EXPECT_EQ("b_day.jpg", database->defaultImageForIconCode(0)->dayPath());
}

TEST(KZSponsoredBackgroundService, APlaceholderSlotAnswersNothing)
{
    TestEnvironment env;
    auto service = KZSponsoredBackgroundService::sharedInstance();
    // Code 12 and time 0 are both in range, so the assertions pass. With no defaults loaded the
    // slot has nothing to serve, and the look-up logs this and returns an empty pointer.
    EXPECT_FALSE(service->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(12, 0, true));
    EXPECT_TRUE(env.log().contains("No default background loaded for icon code 12"));
    EXPECT_FALSE(service->imageForName("rain"));
}

TEST(KZSponsoredBackgroundService, WrongArgumentsAreAssertionFailures)
{
    TestEnvironment env;
    auto service = KZSponsoredBackgroundService::sharedInstance();
    service->loadDefaultBackgrounds(weatherBackgroundDefaultImages());
    // The condition as written in the code, with its constants by name. There it is split over two
    // lines, but the message has a single space at the break.
    const std::string timeOfDayText = "Invalid parameter not satisfying: timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay "
                                      "|| timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayNight";
    const std::string iconText = "Invalid parameter not satisfying: iconCode >= 0 && iconCode <= 47";
    struct Case {
        int32_t icon;
        int32_t timeOfDay;
        std::string failure;
    };
    // Each case breaks one argument and keeps the other valid. -1 and 48 lie just outside the icon
    // codes 0 to 47, and 2 and -1 just outside the two times of day, 0 and 1.
    for (auto& c : std::vector<Case> { { -1, 0, iconText }, { 48, 0, iconText }, { 3, 2, timeOfDayText }, { 3, -1, timeOfDayText } }) {
        EXPECT_EQ(c.failure, assertionText([&] {
            service->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(c.icon, c.timeOfDay, true);
        })) << c.icon
            << " " << c.timeOfDay;
    }
    auto database = service->database();
    // Called without the service in between, so this failure comes from the database's own check
    // of the time of day.
    EXPECT_EQ(timeOfDayText, assertionText([&] {
        database->getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(3, 5, true, std::nullopt);
    }));
    EXPECT_EQ("Invalid parameter not satisfying: defaultBackgrounds != nil",
        assertionText([&] { service->loadDefaultBackgrounds(std::nullopt); }));
    // The parameter name in the text tells the layers apart: "defaultImages" here,
    // "defaultBackgrounds" when the service refuses first.
    EXPECT_EQ("Invalid parameter not satisfying: defaultImages != nil",
        assertionText([&] { database->loadDefaultImages(std::nullopt); }));

    using Codes = std::optional<std::vector<int64_t>>;
    using Text = std::optional<std::string>;
    struct SetCase {
        Codes codes;
        Text day, night, mask;
        const char* failure;
    };
    // One valid code list, so that in the cases using it only a path can fail.
    const Codes codes = std::vector<int64_t> { 1 };
    // Each path is tried both missing and empty, because the two fail with different texts. The
    // texts must match the constructor's messages to the letter, including the spacing in
    // "nightPath!= nil".
    const std::vector<SetCase> setCases = {
        { std::nullopt, "d", "n", "m", "iconCodes != nil" },
        { codes, std::nullopt, "n", "m", "dayPath != nil" },
        { codes, "", "n", "m", "dayPath.length > 0" },
        { codes, "d", std::nullopt, "m", "nightPath!= nil" },
        { codes, "d", "", "m", "nightPath.length > 0" },
        { codes, "d", "n", std::nullopt, "maskPath != nil" },
        { codes, "d", "n", "", "maskPath.length > 0" },
        // The checks go in order: the first one that fails speaks.
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt, "iconCodes != nil" },
    };
    for (auto& c : setCases) {
        EXPECT_EQ(std::string("Invalid parameter not satisfying: ") + c.failure,
            assertionText([&] { KZSponsoredBackgroundDefaultImage(c.codes, c.day, c.night, c.mask); }));
    }
}

TEST(KZSponsoredBackgroundImage, CampaignAndDefaultResultsCarryTheirOwnFields)
{
    auto campaign = KZSponsoredBackgroundImage::initCampaignImageWithData(
        { 1, 2, 3 }, std::string("http://127.0.0.1/click"), std::string("http://127.0.0.1/beacon"), std::string("rain"));
    EXPECT_FALSE(campaign->isDefault());
    // A campaign picture belongs to no single icon code. It reports -1, since 0 is a real code.
    EXPECT_EQ(-1, campaign->weatherIcon());
    EXPECT_FALSE(campaign->imagePath() || campaign->maskPath());
    EXPECT_EQ("rain", campaign->imageName().value_or(""));
    EXPECT_EQ(3u, campaign->imageData()->size());
}

} // namespace
