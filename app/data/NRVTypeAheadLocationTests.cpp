/*
 * Checks how a search result names itself, how it ages and what survives an archive round trip. A
 * helper fills the five place fields, and a controlled clock supplies creation moments and moves
 * the ages. The round trip reads the record back through its base type to confirm that the
 * concrete type and the shared country code return.
 */
#include "app/data/NRVTypeAheadLocation.h"

#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

using Text = std::optional<std::string>;

// Takes optional texts so that a case can tell an absent field from an empty one.
std::shared_ptr<NRVTypeAheadLocation> result(Text countryCode, Text city, Text name, Text state, Text country)
{
    auto place = std::make_shared<NRVTypeAheadLocation>();
    place->setCountryCode(std::move(countryCode));
    place->setCity(std::move(city));
    place->setName(std::move(name));
    place->setState(std::move(state));
    place->setCountry(std::move(country));
    return place;
}

} // namespace

TEST(NRVTypeAheadLocation, DisplayName)
{
    platform::TestEnvironment env;
    // The US cases show the city winning over the name, an empty city falling back to the name,
    // and an empty state leaving a trailing comma. Elsewhere empty or absent parts vanish with
    // their commas, and lowercase "us" counts as elsewhere.
    struct Case {
        std::shared_ptr<NRVTypeAheadLocation> place;
        const char* shown;
    } cases[] = {
        { result("US", "Atlanta", "Atlanta, GA", "GA", "United States"), "Atlanta, GA" },
        { result("US", "", "Atlanta", "GA", "United States"), "Atlanta, GA" },
        { result("US", "Atlanta", "x", "", "United States"), "Atlanta, " },
        { result("GB", "London", "x", "", "United Kingdom"), "London, United Kingdom" },
        { result("FR", "Paris", "x", "Ile-de-France", "France"), "Paris, Ile-de-France, France" },
        { result("FR", "Paris", "x", std::nullopt, std::nullopt), "Paris" },
        { result("us", "Atlanta", "x", "GA", "United States"), "Atlanta, GA, United States" },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.place->displayName(), c.shown);

    // The nickname replaces the whole text, with no state or country added.
    auto nicknamed = result("DE", "Berlin", "x", "Berlin", "Germany");
    nicknamed->setNickName("Office");
    EXPECT_EQ(nicknamed->displayName(), "Office");
}

TEST(NRVTypeAheadLocation, AgeStalenessAndConfidence)
{
    platform::TestEnvironment env;
    auto place = std::make_shared<NRVTypeAheadLocation>();
    // Each advance adds to the ones before, so the ages checked are 299.9, 300, 1950, 3600 and
    // 3610. At 300 the result is stale while its confidence is still 1.
    struct Step {
        double advance;
        bool stale;
        bool invalid;
        float confidence;
    } steps[] = {
        { 299.9, false, false, 1.0f },
        { 0.1, true, false, 1.0f },
        { 1650, true, false, 0.625f },
        { 1650, true, true, 0.25f },
        { 10, true, true, 0.25f },
    };
    for (auto& step : steps) {
        env.advanceClock(step.advance);
        EXPECT_EQ(place->isStale(), step.stale) << place->age();
        EXPECT_EQ(place->isInvalid(), step.invalid) << place->age();
        EXPECT_NEAR(place->confidence(), step.confidence, 1e-5) << place->age();
    }
}

TEST(NRVTypeAheadLocation, ArchiveKeepsTheCountryCodeAndCreationMoment)
{
    platform::TestEnvironment env;
    auto place = result("CA", "Toronto", "Toronto, ON", "ON", "Canada");
    place->setKey("CAXX0504");
    place->setType(1);
    place->setPostalCode("M5H");
    place->setNickName("Work");
    auto created = place->creationDate();
    // Separates the creation moment from the time of decoding; a restored record that kept the
    // constructor's new stamp would fail the date and staleness checks below.
    env.advanceClock(400);

    auto data = platform::KeyedArchiver::archivedDataWithRootObject(place);
    ASSERT_TRUE(data);
    // Read back as a plain place list would: the record comes back as a search result.
    auto restored = std::dynamic_pointer_cast<NRVTypeAheadLocation>(
        platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVLocationIdentity>(*data));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->countryCode(), "CA");
    // Asked through the base type, the code must be the same, since the result overrides the
    // identity's accessor.
    EXPECT_EQ(static_cast<const NRVLocationIdentity&>(*restored).countryCode(), "CA");
    EXPECT_TRUE(restored->isCanada());
    EXPECT_EQ(restored->identifierAsString(), "CAXX0504:1");
    EXPECT_EQ(restored->creationDate(), created);
    EXPECT_TRUE(restored->isStale());
    EXPECT_EQ(restored->postalCode(), "M5H");
    EXPECT_EQ(restored->displayName(), "Work");
    // Compares shared pointers, so it demands the very same object and not an equal copy.
    EXPECT_EQ(restored->identity(), restored) << "a search result is its own identity";
    // Reads the city by property name, exercising the lookup table on a decoded record.
    EXPECT_EQ(restored->valueForKey("city"), platform::Value("Toronto"));
}
