/*
 * Checks how campaign JSON is read and how images are found by id. The first test reads a full
 * document with faulty elements among good ones, the second gives wrong types at each level, and
 * the third follows the id index through a load, a replaced list and a renamed image.
 */
#include "kzcore/ads/KZSponsoredBackgroundCampaign.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

// The parse result is dereferenced unchecked, so callers must pass well-formed JSON.
platform::Value json(std::string_view text) { return *platform::JSON::parse(text); }

// Shows an absent text as a visible word, so it cannot pass for an empty one.
std::string text(const std::optional<std::string>& value) { return value.value_or("(none)"); }

TEST(KZSponsoredBackgroundCampaign, ReadsTheDocumentLeniently)
{
    platform::TestEnvironment env;
    // The spaces around c1, the number as an id and the text among the images are deliberate: each
    // tests one leniency of the reader.
    auto campaign = KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(json(R"({
        "campaignId": " c1 ", "startDate": "20250601000000", "endDate": "20250630000000",
        "onClickUrl": "http://127.0.0.1/click", "beaconUrl": "http://127.0.0.1/beacon", "locale": "en_*",
        "images": [ {"id": 42, "cnd": "rain", "startTime": "000000", "endTime": "235959",
                     "imageUrlSm": "http://127.0.0.1/s.jpg", "imageUrlMe": "http://127.0.0.1/m.jpg",
                     "imageUrlLg": "http://127.0.0.1/l.jpg"},
                    "not an image", {"id": "clr1", "cnd": "clr"} ],
        "geotargets": [ {"dma": " US , 501 , extra "}, {"state": "US,NY", "country": "CA"},
                        {"homedma": "nil"}, {"other": "x"}, {"country": ""} ],
        "demographics": [ {"agerange": "18-34"}, {"gender": "m", "maritalstatus": "s"} ]
    })"));
    ASSERT_TRUE(campaign);
    EXPECT_EQ("c1", text(campaign->campaignId()));
    EXPECT_EQ("en_*", text(campaign->locale()));

    // Three elements, two images: the plain text is dropped. The assertion stops the test before a
    // missing image is indexed.
    ASSERT_EQ(2u, campaign->images().size());
    auto& image = campaign->images()[0];
    EXPECT_EQ("42", text(image->imageId())); // a number becomes its text
    EXPECT_EQ("rain", text(image->condition()));
    EXPECT_EQ("http://127.0.0.1/l.jpg", text(image->largeImageUrl()));
    // Holds because the factory creates the campaign under a shared pointer before filling it.
    EXPECT_EQ(campaign, image->parentCampaign());
    EXPECT_EQ(image, campaign->imageWithId("42"));

    struct Target {
        const char* type;
        const char* country;
        const char* value;
    };
    // "homedma": "nil" and an object naming no target key are dropped; the key order, not the
    // document's, decides; an empty value counts as present.
    const std::vector<Target> targets = { { "dma", "US", "501" }, { "country", "CA", "(none)" }, { "country", "(none)", "(none)" } };
    // Five elements leave three targets. " US , 501 , extra " gives country US and value 501, its
    // third part ignored; the second element goes by its country although state is written first.
    ASSERT_EQ(targets.size(), campaign->geotargets().size());
    for (size_t index = 0; index < targets.size(); ++index) {
        auto& target = campaign->geotargets()[index];
        EXPECT_EQ(targets[index].type, text(target->targetType())) << index;
        EXPECT_EQ(targets[index].country, text(target->country())) << index;
        EXPECT_EQ(targets[index].value, text(target->targetValue())) << index;
    }

    ASSERT_EQ(2u, campaign->demographics().size());
    EXPECT_EQ("18-34", text(campaign->demographics()[0]->ageRange()));
    // Keys missing from the element leave the optionals empty rather than holding empty texts.
    EXPECT_FALSE(campaign->demographics()[0]->genders() || campaign->demographics()[0]->maritalStatuses());
    EXPECT_EQ("m", text(campaign->demographics()[1]->genders()));
}

TEST(KZSponsoredBackgroundCampaign, MalformedMembersGiveEmptyListsAndNonObjectsNothing)
{
    platform::TestEnvironment env;
    // An array is refused like the plain values, even an empty one.
    for (const char* element : { R"("campaign")", "7", "[]", "null" })
        EXPECT_FALSE(KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(json(element))) << element;
    EXPECT_FALSE(KZSponsoredBackgroundCampaignImage::sponsoredBackgroundCampaignImageWithJSON(json("1")));
    // Unlike an image or demographics entry, a geo target can be refused although it is an object.
    EXPECT_FALSE(KZSponsoredBackgroundGeoTarget::sponsoredBackgroundGeoTargetWithJSON(json(R"({"homedma":"nil"})")));
    EXPECT_FALSE(KZSponsoredBackgroundCampaignDemographics::sponsoredBackgroundCampaignDemographicsWithJSON(json("[]")));

    // An object and a text stand where arrays belong; both give empty lists, just as the empty
    // array does, and the campaign is still built.
    auto campaign = KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(
        json(R"({"images": {"id": "x"}, "geotargets": "US", "demographics": []})"));
    ASSERT_TRUE(campaign);
    EXPECT_TRUE(campaign->images().empty());
    EXPECT_TRUE(campaign->geotargets().empty());
    EXPECT_TRUE(campaign->demographics().empty());
    EXPECT_FALSE(campaign->campaignId() || campaign->endDate() || campaign->locale());
    // The wrong type is reported in the log by member name, though the load succeeds.
    EXPECT_TRUE(env.log().contains("Expected images to be an array"));
}

// The store looks up each picture of a campaign by its id: the first image of an id answers, as the
// document lists them, and the images the campaign takes later replace those it had.
TEST(KZSponsoredBackgroundCampaign, FindsTheFirstImageOfAnIdAmongThoseItTookLast)
{
    platform::TestEnvironment env;
    // The ids are a, none, b, a, so the index holds a at 0 and b at 2, and the image without an id
    // has no entry.
    auto campaign = KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(json(R"({"images": [
        {"id": "a", "cnd": "rain"}, {"cnd": "snow"}, {"id": "b", "cnd": "clr"}, {"id": "a", "cnd": "fog"}]})"));
    ASSERT_TRUE(campaign);
    ASSERT_EQ(4u, campaign->images().size());
    EXPECT_EQ(campaign->images()[0], campaign->imageWithId("a"));
    EXPECT_EQ(campaign->images()[2], campaign->imageWithId("b"));
    // Look-up is exact: case and trailing spaces count, and an empty id does not match the image
    // that has none.
    for (const char* absent : { "", "c", "A", "a " })
        EXPECT_FALSE(campaign->imageWithId(absent)) << absent;

    auto image = [](const char* imageId) {
        auto made = std::make_shared<KZSponsoredBackgroundCampaignImage>();
        made->setImageId(imageId);
        return made;
    };
    // A slot without an image is passed over.
    auto other = image("b");
    // The new index holds c at 1 and b at 2; the second b, at 3, is not entered, and a is gone
    // with the old list.
    campaign->setImages({ nullptr, image("c"), other, image("b") });
    EXPECT_FALSE(campaign->imageWithId("a"));
    EXPECT_EQ(other, campaign->imageWithId("b"));
    EXPECT_EQ(campaign->images()[1], campaign->imageWithId("c"));

    // An image that leaves an id to a later one of its campaign is no longer found by it.
    other->setImageId("d");
    // The index still sends b to slot 2, which now holds d, so the look-up goes through the list
    // and reaches slot 3, passing the empty slot 0 on the way.
    EXPECT_EQ(campaign->images()[3], campaign->imageWithId("b"));
}

} // namespace
