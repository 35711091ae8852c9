#include "platform/values/PropertyList.h"

#include "platform/testing/DamagedPropertyLists.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

    Value everyKind()
    {
        return Value::makeDictionary({
            { "flag", true },
            { "off", false },
            { "count", 42 },
            { "negative", INT64_MIN },
            { "ratio", 0.1 },
            { "text", "Tromsø \"quoted\" <tag> & more" },
            { "empty", "" },
            { "bytes", Value::Data { 0, 1, 2, 255 } },
            { "when", Date::fromTimeIntervalSinceReferenceDate(-86400 * 365) },
            { "list", Value::makeArray({ 1, "two", Value::makeArray() }) },
            { "nested", Value::makeDictionary({ { "k", Value::Dictionary() } }) },
        });
    }

    TEST(PropertyListTests, RoundTripBothForms)
    {
        for (auto format : { PropertyList::Format::XML, PropertyList::Format::Binary }) {
            std::string error;
            auto bytes = PropertyList::write(everyKind(), format, &error);
            ASSERT_TRUE(bytes) << error;
            auto back = PropertyList::parse(*bytes, &error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(*back, everyKind());
            // Key order survives too.
            EXPECT_EQ(back->dictionary()->entries()[5].first, Value("text"));
        }
    }

    TEST(PropertyListTests, DatesKeepMicrosecondsInBinaryAndSecondsInXML)
    {
        Date date = Date::fromTimeIntervalSince1970(1765000000.25);
        auto list = Value::makeArray({ date });
        auto binary = PropertyList::parse(*PropertyList::write(list, PropertyList::Format::Binary));
        EXPECT_EQ(binary->at(0).dateValue(), date);
        auto xml = PropertyList::parse(*PropertyList::write(list, PropertyList::Format::XML));
        EXPECT_EQ(xml->at(0).dateValue(), Date::fromTimeIntervalSince1970(1765000000));
    }

    TEST(PropertyListTests, DecimalsBecomeNumbers)
    {
        auto list = Value::makeArray({ *Decimal::fromString("12"), *Decimal::fromString("1.25") });
        auto back = PropertyList::parse(*PropertyList::write(list, PropertyList::Format::Binary));
        EXPECT_EQ(*back, Value::makeArray({ 12, 1.25 }));
    }

    TEST(PropertyListTests, ValuesAListCannotHoldAreRefused)
    {
        const Value cases[] = {
            Value(),
            Value::makeArray({ Value() }),
            Value::makeDictionary({ { 1, "number key" } }),
            Value(std::string("a\0b", 3)),
        };
        for (auto& value : cases) {
            std::string error;
            EXPECT_EQ(PropertyList::write(value, PropertyList::Format::Binary, &error), std::nullopt) << value;
            EXPECT_FALSE(error.empty());
        }
    }

    TEST(PropertyListTests, DamagedAndTruncatedInputGivesNothing)
    {
        auto binary = *PropertyList::write(everyKind(), PropertyList::Format::Binary);
        auto xml = *PropertyList::write(everyKind(), PropertyList::Format::XML);
        std::vector<std::string> cases = { "", "bplist00", "<plist><dict><key>a</key></plist>", "not a plist at all",
            "<plist version=\"1.0\"><string>\xb7"
            "FBundle</string></plist>" };
        for (size_t cut : { size_t(9), binary.size() / 2, binary.size() - 1 })
            cases.emplace_back(reinterpret_cast<const char*>(binary.data()), cut);
        cases.emplace_back(reinterpret_cast<const char*>(xml.data()), xml.size() / 2);
        // A damaged offset table.
        std::string damaged(reinterpret_cast<const char*>(binary.data()), binary.size());
        damaged[damaged.size() - 10] = '\x7f';
        cases.push_back(damaged);
        // Text holding a NUL, in a key of a binary list and through a character reference in XML.
        auto withKey
            = *PropertyList::write(Value::makeDictionary({ { "keyXwithNul", 1 } }), PropertyList::Format::Binary);
        std::string nulKey(reinterpret_cast<const char*>(withKey.data()), withKey.size());
        nulKey[nulKey.find("keyX") + 3] = '\0';
        cases.push_back(nulKey);
        cases.push_back("<plist version=\"1.0\"><dict><key>a&#x0;b</key><true/></dict></plist>");
        // A key object placed inside the header runs on into NUL characters; unchecked, the
        // property-list library stops the process on it.
        cases.push_back(binaryListWithNulKeyInHeader());
        for (auto& bytes : cases) {
            std::string error;
            EXPECT_EQ(PropertyList::parse(bytes, &error), std::nullopt) << bytes.size();
            EXPECT_FALSE(error.empty());
        }
    }

} // namespace
} // namespace platform
