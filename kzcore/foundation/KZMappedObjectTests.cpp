/*
 * Runs KZMappedObject through a small record with a date, a mapped word and a nested text field.
 * One test builds the record from a document and writes it back; the other feeds it updates that
 * fail at different stages and checks that its fields stay as they were.
 */
#include "kzcore/foundation/KZObject.h"

#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

// A record in the manner of the weather-data model: a few fields at nested paths, one a date and
// one a word that stands for a level.
class Alert : public KZObject {
public:
    std::string headline;
    std::optional<platform::Date> issued;
    int64_t level { 0 };

    std::vector<KZPropertyMapping> propertyMappings() const override
    {
        // The order matters to the rollback test: level is stored before headline, so a refused
        // headline comes when level has already changed and has to be put back.
        return {
            { "issued", "issued", KZValueTransformer::unixTimeDateTransformer() },
            { "level", "severity",
                KZValueTransformer::valueMappingTransformer({ { "minor", 1 }, { "severe", 3 } }, platform::Value(0)) },
            { "headline", "text.headline", nullptr },
        };
    }

    bool setValueForKey(const platform::Value& value, const std::string& key) override
    {
        if (key == "headline") {
            if (!value.isNull() && !value.isString())
                return false;
            // Null clears the headline to an empty string, and valueForKey answers an empty
            // headline with null. The two must agree, or putting back an old value would not
            // restore the same state.
            headline = value.string() ? *value.string() : std::string();
        } else if (key == "issued") {
            issued = value.dateValue();
        } else if (key == "level") {
            // A value with no integer reading is stored as 0 and not refused.
            level = value.int64Value().value_or(0);
        } else {
            return false;
        }
        return true;
    }

    platform::Value valueForKey(const std::string& key) const override
    {
        if (key == "headline")
            return headline.empty() ? platform::Value() : platform::Value(headline);
        if (key == "issued")
            return issued ? platform::Value(*issued) : platform::Value();
        if (key == "level")
            return level;
        return {};
    }
};

platform::Value document(std::string_view text) { return *platform::JSON::parse(text); }

TEST(KZMappedObjectTest, RecordsAreBuiltFromAndWrittenBackToTheirRepresentation)
{
    platform::TestEnvironment env;
    auto alert = KZMappedObject::modelOfClassFromExternalRepresentation<Alert>(
        document(R"({"text": {"headline": "Storm"}, "issued": "1700000000", "severity": "severe"})"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->headline, "Storm");
    EXPECT_EQ(alert->issued, platform::Date(1700000000));
    EXPECT_EQ(alert->level, 3);
    // The environment's clock has not been advanced, so the creation date equals its current time
    // exactly.
    EXPECT_EQ(alert->cacheCreationDate(), platform::Date(env.now()));

    // The date came in as a string and goes out as a number, so the round trip keeps the meaning
    // but not the spelling.
    EXPECT_EQ(alert->externalRepresentation(),
        document(R"({"text": {"headline": "Storm"}, "issued": 1700000000, "severity": "severe"})"));
}

TEST(KZMappedObjectTest, AnUnusableValueChangesNothing)
{
    platform::TestEnvironment env;
    Alert alert;
    ASSERT_TRUE(
        alert.updateWithExternalRepresentation(document(R"({"text": {"headline": "Old"}, "severity": "minor"})")));

    std::string error;
    // "soon" fails in its transformer, before any setter is called.
    EXPECT_FALSE(
        alert.updateWithExternalRepresentation(document(R"({"severity": "severe", "issued": "soon"})"), &error));
    EXPECT_NE(error.find("issued"), std::string::npos);
    // Here the transforms succeed and level becomes 3, then the setter refuses the number 5 as a
    // headline, and level goes back to 1.
    EXPECT_FALSE(
        alert.updateWithExternalRepresentation(document(R"({"severity": "severe", "text": {"headline": 5}})"), &error));
    EXPECT_NE(error.find("headline"), std::string::npos);
    // An array at the root is refused before the mappings are consulted.
    EXPECT_FALSE(alert.updateWithExternalRepresentation(document("[]"), &error));

    EXPECT_EQ(alert.headline, "Old");
    EXPECT_EQ(alert.level, 1);
    EXPECT_FALSE(alert.issued);
    // A word outside the map reads as the unknown value; a path that is missing leaves the field.
    EXPECT_TRUE(alert.updateWithExternalRepresentation(document(R"({"severity": "extreme"})")));
    EXPECT_EQ(alert.level, 0);
    EXPECT_EQ(alert.headline, "Old");
}

} // namespace
