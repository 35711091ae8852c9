/*
 * Checks reading and writing of property lists in both forms, by round trips, hand-built bytes and
 * comparison with libplist. Round-trip tests send a value through `PropertyList::write` and back
 * through `parse`. Refusal tests feed bytes that a writer would not produce and want no value
 * together with a non-empty error. The XML tests also run the same document through
 * `libraryReading`, which goes from libplist's tree to a value by `valueFromNode`, so that the two
 * readings can be set side by side. Small helpers build a whole document around one XML body or
 * one binary object, and several expectations rest on the exact layout they give.
 */
#include "platform/values/PropertyList.h"

#include "platform/testing/DamagedPropertyLists.h"
#include "platform/testing/SourceTreeFiles.h"
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/PlistNode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

    // The sample that the round-trip and damage tests share. It has to stay free of nulls,
    // decimals, non-text keys and texts with a NUL, since writing refuses those or changes them,
    // and the damage test dereferences the written bytes without checking.
    Value everyKind()
    {
        // Entries are found by position as well: the round trip expects "text" at index 5, so a
        // new entry belongs after it. The date is a whole number of seconds (365 days before 2001,
        // which is 2000-01-02), because a fraction would be lost in XML and the comparison would
        // fail there.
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
        // One body serves both forms, so whatever `everyKind` holds must survive XML and binary
        // alike.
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
        // A quarter of a second has an exact binary fraction, so the date can be compared for
        // equality after the binary trip without rounding getting in the way. XML drops the .25
        // and gives 1765000000.
        Date date = Date::fromTimeIntervalSince1970(1765000000.25);
        auto list = Value::makeArray({ date });
        auto binary = PropertyList::parse(*PropertyList::write(list, PropertyList::Format::Binary));
        EXPECT_EQ(binary->at(0).dateValue(), date);
        auto xml = PropertyList::parse(*PropertyList::write(list, PropertyList::Format::XML));
        EXPECT_EQ(xml->at(0).dateValue(), Date::fromTimeIntervalSince1970(1765000000));
    }

    TEST(PropertyListTests, DecimalsBecomeNumbers)
    {
        // Covers both branches of the decimal rule: 12 is whole and comes back as an integer, 1.25
        // is not and comes back as a real. 1.25 is exact as a double, so equality holds.
        auto list = Value::makeArray({ *Decimal::fromString("12"), *Decimal::fromString("1.25") });
        auto back = PropertyList::parse(*PropertyList::write(list, PropertyList::Format::Binary));
        EXPECT_EQ(*back, Value::makeArray({ 12, 1.25 }));
    }

    TEST(PropertyListTests, ValuesAListCannotHoldAreRefused)
    {
        // A null is tried at the top and inside an array, so the refusal has to reach nested
        // values too. The text is built with an explicit length of 3, as a plain literal would end
        // at its NUL and leave just "a", which is writable.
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
        // The last literal is split after `\xb7` because a hex escape takes as many hex digits as
        // follow, and the F and B of "FBundle" would be drawn into it. The byte on its own is a
        // UTF-8 continuation byte with nothing before it, so the text is not Unicode.
        std::vector<std::string> cases = { "", "bplist00", "<plist><dict><key>a</key></plist>", "not a plist at all",
            "<plist version=\"1.0\"><string>\xb7"
            "FBundle</string></plist>" };
        // Nine bytes keep the eight-byte signature and a single byte after it. Dropping just the
        // last byte shifts the trailer, which is located from the end of the list, so its fields
        // are read from the wrong places.
        for (size_t cut : { size_t(9), binary.size() / 2, binary.size() - 1 })
            cases.emplace_back(reinterpret_cast<const char*>(binary.data()), cut);
        cases.emplace_back(reinterpret_cast<const char*>(xml.data()), xml.size() / 2);
        // A damaged offset table.
        std::string damaged(reinterpret_cast<const char*>(binary.data()), binary.size());
        // The trailer ends with two eight-byte big-endian numbers: the index of the top object,
        // then the position of the offset table. The tenth byte from the end is the second lowest
        // of the index, so 0x7f there makes the index at least 0x7f00, or 32,512, far beyond the
        // objects in this list.
        damaged[damaged.size() - 10] = '\x7f';
        cases.push_back(damaged);
        // Text holding a NUL, in a key of a binary list and through a character reference in XML.
        auto withKey
            = *PropertyList::write(Value::makeDictionary({ { "keyXwithNul", 1 } }), PropertyList::Format::Binary);
        std::string nulKey(reinterpret_cast<const char*>(withKey.data()), withKey.size());
        // The X is overwritten in place, giving "key", a NUL and "withNul". The length stays the
        // same, so the key's marker, the offset table and the trailer remain right and the NUL is
        // the sole reason to refuse. Finding the key by its bytes works because ASCII text is
        // stored one byte to a character.
        nulKey[nulKey.find("keyX") + 3] = '\0';
        cases.push_back(nulKey);
        cases.push_back("<plist version=\"1.0\"><dict><key>a&#x0;b</key><true/></dict></plist>");
        // A key object placed inside the header runs on into NUL characters; unchecked, the
        // property-list library stops the process on it.
        cases.push_back(binaryListWithNulKeyInHeader());
        for (auto& bytes : cases) {
            std::string error;
            // The size is printed instead of the bytes, as many of these cases are binary or hold
            // NULs.
            EXPECT_EQ(PropertyList::parse(bytes, &error), std::nullopt) << bytes.size();
            EXPECT_FALSE(error.empty());
        }
    }

    // The library's own reading of an XML list, through its node tree (the lists here are small).
    std::optional<Value> libraryReading(std::string_view bytes)
    {
        // A null root after the call means that the library refused the text. Nothing is also the
        // answer when the tree is built but `valueFromNode` refuses it, so callers cannot tell the
        // two apart.
        plist_t root = nullptr;
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (!root)
            return std::nullopt;
        return PropertyList::valueFromNode(PlistNode(root));
    }

    std::string plistDocument(std::string_view body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n"
            + std::string(body) + "\n</plist>\n";
    }

    // A binary list of one object, given as its marker and payload bytes.
    std::string binaryListOf(std::string object)
    {
        // The object follows the eight-byte signature directly, so the offset table is a single
        // one-byte entry with the value 8. For a 16-byte integer the object takes 17 bytes with
        // its marker, and the table starts at 25. The object's bytes may include NULs, so callers
        // with such payloads must pass a string of explicit length.
        std::string bytes = "bplist00" + object;
        size_t tableOffset = bytes.size();
        bytes += '\x08';
        return bytes + smallBinaryListTrailer(1, tableOffset);
    }

    std::string bigEndian(uint64_t value)
    {
        // Emits the highest byte first, as binary lists store numbers: 1 becomes seven zero bytes
        // and then 0x01. The shift has to be signed, because the loop ends when it drops from 0 to
        // -8.
        std::string bytes;
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xff);
        return bytes;
    }

    // Marker 0x33 is a date in eight bytes, counted in seconds from the start of 2001. Copying the
    // bits of the double lets a NaN or an infinity through unchanged, which the refusal cases
    // need.
    std::string binaryDate(double seconds) { return "\x33" + bigEndian(std::bit_cast<uint64_t>(seconds)); }

    // A value the values cannot hold is refused in either form, never bent into another one; the
    // same values at the edge of what they hold read whole.
    TEST(PropertyListTests, BothFormsRefuseWhatAValueCannotHoldAndKeepWhatItCan)
    {
        // These are the upper halves of 16-byte integers: zeros extend a non-negative number and
        // ones extend a negative one in two's complement.
        const std::string zero(8, '\0');
        const std::string ones(8, '\xff');
        struct Case {
            const char* what;
            std::string binary;
            std::string xml;
        };
        // Marker 0x14 is an integer of 16 bytes, upper half first. An upper half of ones with a
        // lower half of 0x7fffffffffffffff is -2^64 + 2^63 - 1, which is -2^63 - 1, one below the
        // smallest value that fits. Markers 0x61 and 0x62 are texts of one and two UTF-16 units.
        // XML cannot spell an infinite date, so an impossible calendar date takes its place.
        const Case refused[] = {
            { "2^63", binaryListOf("\x14" + zero + bigEndian(uint64_t(1) << 63)),
                "<integer>9223372036854775808</integer>" },
            { "2^64 - 1", binaryListOf("\x14" + zero + ones), "<integer>18446744073709551615</integer>" },
            { "2^64", binaryListOf("\x14" + bigEndian(1) + zero), "<integer>18446744073709551616</integer>" },
            { "-2^63 - 1", binaryListOf("\x14" + ones + bigEndian(~(uint64_t(1) << 63))),
                "<integer>-9223372036854775809</integer>" },
            { "a NaN date", binaryListOf(binaryDate(std::nan(""))), "<date>NaN</date>" },
            { "an infinite date", binaryListOf(binaryDate(INFINITY)), "<date>9999-99-99T99:99:99Z</date>" },
            { "a lone high surrogate", binaryListOf(std::string("\x62\x00\x61\xd8\x00", 5)),
                "<string>a&#xD800;</string>" },
            { "a lone low surrogate", binaryListOf(std::string("\x61\xdc\x00", 3)), "<string>&#xDC00;</string>" },
            { "a reversed pair", binaryListOf(std::string("\x62\xdc\x00\xd8\x00", 5)),
                "<string>&#xDC00;&#xD800;</string>" },
        };
        for (auto& c : refused) {
            // The XML body and the binary object are tried under the same expectation, so a pair
            // must describe the same kind of refusal.
            for (auto& bytes : { c.binary, plistDocument(c.xml) }) {
                std::string error;
                EXPECT_EQ(PropertyList::parse(bytes, &error), std::nullopt) << c.what << " in " << bytes;
                EXPECT_FALSE(error.empty()) << c.what;
            }
        }

        struct Kept {
            const char* what;
            std::string binary;
            std::string xml;
            Value value;
        };
        // Binary dates count from 2001 and the expected ones from 1970, 978,307,200 seconds apart:
        // 3,124,137,600 + 978,307,200 = 4,102,444,800 for 2100. The surrogates D83D and DE00 join
        // as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is the four UTF-8 bytes expected. The
        // 16-byte integers are accepted because the upper half merely repeats the sign of the
        // lower.
        const Kept kept[] = {
            { "2^63 - 1 in 16 bytes", binaryListOf("\x14" + zero + bigEndian(~(uint64_t(1) << 63))),
                "<integer>9223372036854775807</integer>", Value(INT64_MAX) },
            { "-2^63 in 16 bytes", binaryListOf("\x14" + ones + bigEndian(uint64_t(1) << 63)),
                "<integer>-9223372036854775808</integer>", Value(INT64_MIN) },
            { "-1 in 16 bytes", binaryListOf("\x14" + ones + ones), "<integer>-1</integer>", Value(-1) },
            { "2100", binaryListOf(binaryDate(3124137600.0)), "<date>2100-01-01T00:00:00Z</date>",
                Value(Date::fromTimeIntervalSince1970(4102444800.0)) },
            { "1900", binaryListOf(binaryDate(-3187296000.0)), "<date>1900-01-01T00:00:00Z</date>",
                Value(Date::fromTimeIntervalSince1970(-2208988800.0)) },
            { "a surrogate pair", binaryListOf(std::string("\x62\xd8\x3d\xde\x00", 5)), "<string>&#x1F600;</string>",
                Value("\xf0\x9f\x98\x80") },
        };
        for (auto& c : kept) {
            for (auto& bytes : { c.binary, plistDocument(c.xml) }) {
                std::string error;
                auto value = PropertyList::parse(bytes, &error);
                ASSERT_TRUE(value) << c.what << ": " << error;
                EXPECT_EQ(*value, c.value) << c.what;
            }
        }
    }

    // A list nested far past the limit is refused by depth before anything reads it level by
    // level: the library's reader, given it, runs out of stack.
    TEST(PropertyListTests, DeepNestingIsRefusedWithoutRecursingThroughIt)
    {
        auto bytes = deeplyNestedBinaryList(100000);
        std::string error;
        EXPECT_EQ(PropertyList::parse(bytes, &error), std::nullopt);
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
        // Cleared so that the next check sees a message from `deserialize` itself and not the one
        // left by `parse`.
        error.clear();
        EXPECT_FALSE(PropertyList::deserialize(bytes, &error));
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
        // At the limit the list reads.
        auto atLimit = PropertyList::parse(deeplyNestedBinaryList(PropertyList::kMaximumDepth));
        ASSERT_TRUE(atLimit);
    }

    // A few objects shared by reference could unfold into a value far larger than the list; that
    // is refused, while a list sharing its texts as writers make them reads.
    TEST(PropertyListTests, SharedObjectsCannotUnfoldWithoutBound)
    {
        BinaryPropertyListWriter writer;
        // One text is added once and referred to 200 times. With four more levels of 200
        // references above that array, six objects stand for 200^5 = 320 billion texts of 1,000
        // bytes, so the refusal must come from counting and not from building the value.
        std::vector<uint64_t> elements(200, *writer.addString(std::string(1000, 'x')));
        uint64_t top = writer.addArray(elements);
        for (int level = 0; level < 4; ++level)
            top = writer.addArray(std::vector<uint64_t>(200, top));
        std::string error;
        EXPECT_EQ(PropertyList::parse(writer.finish(top), &error), std::nullopt);
        EXPECT_NE(error.find("too large"), std::string::npos) << error;

        // The other side of the bound: 2,000 records repeat the same keys and one text while their
        // counts differ. A limit strict enough to refuse this ordinary kind of sharing would fail
        // here.
        Value::Array records;
        for (int i = 0; i < 2000; ++i)
            records.push_back(Value::makeDictionary({ { "identifier", "same text in every record" }, { "count", i } }));
        auto shared = *BinaryPropertyListWriter::write(Value(records));
        EXPECT_EQ(PropertyList::parse(shared), Value(records));
    }

    // Writers put a text that an array holds many times in the list once and refer to it: such lists
    // read, whoever wrote them, and the text's bytes are held once. Arrays shared the same way that
    // unfold into a gigabyte are refused without being unfolded.
    TEST(PropertyListTests, TextsSharedByWritersReadWhileUnfoldingArraysAreRefused)
    {
        auto copies
            = [](size_t count, size_t length) { return Value(Value::Array(count, Value(std::string(length, 'x')))); };
        // A failed write becomes an empty string, which the signature check in the loop then
        // reports under the name of the case.
        auto ours = [](const Value& value) { return BinaryPropertyListWriter::write(value).value_or(""); };
        auto library = [](const Value& value) {
            auto bytes = PropertyList::write(value, PropertyList::Format::Binary);
            return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        };
        // A file that cannot be opened gives an empty string too, and is caught by the same check.
        // Binary mode keeps the bytes from being translated on platforms that alter line ends.
        auto file = [](const char* name) {
            std::ifstream stream(std::string(NRV_TESTDATA_DIR) + "/" + name, std::ios::binary);
            std::stringstream buffer;
            buffer << stream.rdbuf();
            return buffer.str();
        };
        Value thousand = copies(1000, 100);
        Value hundredThousand = copies(100000, 17);
        struct Case {
            const char* name;
            std::string bytes;
            // Nothing here means that the list must be refused as too large. The plistlib file of
            // that kind unfolds to 100 * 100 * 100 texts of 1,000 bytes, which is 10^9 bytes.
            std::optional<Value> expected;
        } cases[] = {
            // Python's plistlib: the same as `["x" * 100] * 1000`, and three levels of a hundred
            // references to the level below around a text of 1,000 bytes.
            { "1,000 x 100 bytes, plistlib", file("texts-shared-by-plistlib.bplist"), thousand },
            { "1,000 x 100 bytes, our writer", ours(thousand), thousand },
            { "1,000 x 100 bytes, libplist", library(thousand), thousand },
            { "100,000 x 17 bytes, our writer", ours(hundredThousand), hundredThousand },
            { "arrays unfolding to a gigabyte, plistlib", file("arrays-unfolding-to-a-gigabyte.bplist"), std::nullopt },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this, an empty or wrong input in the refusal case could be mistaken for a
            // list refused by its size.
            ASSERT_TRUE(c.bytes.starts_with("bplist00"));
            std::string error;
            auto value = PropertyList::parse(c.bytes, &error);
            if (!c.expected) {
                EXPECT_EQ(value, std::nullopt);
                EXPECT_NE(error.find("too large"), std::string::npos) << error;
                continue;
            }
            ASSERT_TRUE(value) << error;
            EXPECT_EQ(*value, *c.expected);
            EXPECT_EQ((*value)[0].string(), (*value)[value->size() - 1].string()) << "the text is held once";
        }
    }

    TEST(XMLPropertyListTests, ListsInTheRepositoryReadAsTheLibraryReadsThem)
    {
        size_t files = 0;
        for (auto& [path, bytes] : sourceTreeFiles(NRV_SOURCE_DIR, { ".plist", ".strings" })) {
            // Keeps to files that are XML from their first byte. The same extensions are also used
            // for binary lists and for the older text form of string tables, which the comparison
            // does not cover.
            if (!bytes.starts_with("<?xml") && !bytes.starts_with("<plist"))
                continue;
            std::string error;
            auto ours = PropertyList::parse(bytes, &error);
            // Has to come before the comparison: if both readers refused the file, two empty
            // optionals would compare equal.
            ASSERT_TRUE(ours) << path << ": " << error;
            EXPECT_EQ(ours, libraryReading(bytes)) << path;
            ++files;
        }
        // Info.plists, configuration lists, string tables and the fuzz seeds.
        EXPECT_GE(files, 10u);
    }

    TEST(XMLPropertyListTests, EveryFormReadsAsTheLibraryReadsIt)
    {
        // No expected values are given: agreement with the library is the whole check. What a
        // leading zero means in 010, which of two equal keys wins and what becomes of a carriage
        // return are therefore settled by what the library answers, and a change of reading in our
        // parser shows up as a difference.
        const char* bodies[] = {
            "<dict><key>a &amp; b</key><string>&lt;&gt;&quot;&apos; &#65;&#x42;&#xe9;&#x20AC;&#x1F600;</string></dict>",
            "<string>a<!-- note -->b<![CDATA[<&>]]>c\r\n </string>",
            "<dict><key>k</key><integer>1</integer><key>other</key><true/><key>k</key><integer>2</integer></dict>",
            "<array><integer> 42 </integer><integer>-7</integer><integer>+3</integer><integer>0x1F</integer>"
            "<integer>010</integer><integer>9223372036854775807</integer><integer>-9223372036854775808</integer></array>",
            "<array><real>0.1</real><real>-2.5e-3</real><real> 7 </real><real>+infinity</real><real>-infinity</real></array>",
            "<array><date>2020-02-29T23:59:59Z</date><date>1970-01-01T00:00:00Z</date><date> 2001-01-01T00:00:00Z </date></array>",
            "<array><data>\n\tAAEC/w==\n\t</data><data>AA==</data><data>AAE=</data><data/><data></data></array>",
            "<array><string/><string></string><dict/><array/><true /><false></false></array>",
            "<dict><key></key><string>empty key</string><key>nested</key><dict><key>list</key><array><array/></array></dict></dict>",
            "<dict attribute=\"x > y\"><key>a</key><string attribute='y'>b</string></dict>",
        };
        for (const char* body : bodies) {
            auto bytes = plistDocument(body);
            std::string error;
            auto ours = PropertyList::parse(bytes, &error);
            ASSERT_TRUE(ours) << body << ": " << error;
            EXPECT_EQ(ours, libraryReading(bytes)) << body;
        }
        // An empty key element is an empty key, as "<key></key>" is; the library reads it as a string
        // standing where a key should and refuses the list.
        EXPECT_EQ(PropertyList::parse(plistDocument("<dict><key/><true/></dict>")), Value::makeDictionary({ { "", true } }));
        // Without the plist element, and with an internal subset and processing instructions (double
        // quotes hide a '>' or "?>" there, as in tags).
        for (std::string bytes : { std::string("<dict><key>a</key><true/></dict>"),
                 std::string("<?xml version=\"1.0\"?><!DOCTYPE plist \"a > b\" [ <!ELEMENT plist ANY> ]><?pi \"?>\"?>"
                             "<plist><!-- c --><array><?pi y?></array></plist>") }) {
            auto ours = PropertyList::parse(bytes);
            ASSERT_TRUE(ours) << bytes;
            EXPECT_EQ(ours, libraryReading(bytes)) << bytes;
        }
    }

    TEST(XMLPropertyListTests, DamagedListsAreRefusedWithTheirLine)
    {
        // A null `library` says that the library refuses the body as well. Otherwise the text
        // describes its answer for the reader of the table: the loop checks that there is an
        // answer, not what it is.
        struct Case {
            const char* body;
            // What the library answers when it does not refuse: ours refuses, as no sound list reads so.
            const char* library;
        };
        const Case cases[] = {
            { "<string>a &foo; b</string>", nullptr },
            { "<string>a & b</string>", nullptr },
            { "<string>&#xD800;</string>", nullptr },
            { "<string>\xc3\x28</string>", nullptr },
            { "<dict><string>no key</string></dict>", nullptr },
            { "<array><strin>x</strin></array>", nullptr },
            { "<array>text</array>", nullptr },
            { "<dict><key>a</key></dict>", "an empty dict: the key is dropped" },
            { "<dict><key>a</key><key>b</key></dict>", "the second key as the first one's string" },
            { "<array><key>a</key></array>", "a string" },
            { "<string>&ltx;</string>", "\"<\": any entity that starts with a known name" },
            { "<integer>12abc</integer>", "12" },
            { "<integer>08</integer>", "0" },
            { "<integer/>", "0" },
            { "<integer>&#49;</integer>", "0: entities are not read in numbers" },
            { "<integer>99999999999999999999</integer>", "-1 (the largest unsigned number, read as signed)" },
            { "<integer>-9223372036854775809</integer>", "9223372036854775807" },
            { "<real>abc</real>", "0.0" },
            { "<real/>", "0.0" },
            { "<date>junk</date>", "1970-01-01" },
            { "<date/>", "2001-01-01" },
            { "<date>2020-13-01T00:00:00Z</date>", "2019-12-31" },
            { "<data>AAE</data>", "no bytes: an incomplete group is dropped" },
            { "<data>A!AEC</data>", "0x00 0x01 0x02: other characters are skipped" },
            { "<data>AA==AA==</data>", "two bytes" },
            { "<true>yes</true>", "true: text inside is ignored" },
            { "<string>x</string><string>y</string>", "x: the rest of the document is not read" },
        };
        for (auto& testCase : cases) {
            auto bytes = plistDocument(testCase.body);
            std::string error;
            EXPECT_EQ(PropertyList::parse(bytes, &error), std::nullopt) << testCase.body;
            EXPECT_TRUE(error.starts_with("XML property list, line 4: ")) << testCase.body << ": " << error;
            EXPECT_EQ(libraryReading(bytes).has_value(), testCase.library != nullptr) << testCase.body;
        }
        // Cut short, or with more after the list.
        auto whole = plistDocument("<dict><key>a</key><array><string>x</string></array></dict>");
        // The XML declaration takes 39 bytes with its line break, so a cut at 60 falls inside the
        // DOCTYPE. Three bytes short of the end leaves the closing tag as "</plis", with the list
        // itself complete.
        for (size_t cut : { size_t(60), whole.size() / 2, whole.size() - 3 })
            EXPECT_EQ(PropertyList::parse(whole.substr(0, cut)), std::nullopt) << cut;
        // A second element after the plist is refused, while the comment and line break tried at
        // the end of this test are accepted.
        EXPECT_EQ(PropertyList::parse(whole + "<dict/>"), std::nullopt);
        // The library reads a list whose plist element is never closed.
        std::string error;
        EXPECT_EQ(PropertyList::parse(std::string_view("<plist><array></array>"), &error), std::nullopt);
        EXPECT_EQ(error, "XML property list, line 1: the end of the document inside <plist>");
        EXPECT_TRUE(PropertyList::parse(whole + "<!-- end -->\n"));
    }

    TEST(XMLPropertyListTests, DatesOutsideTheLibrarysRangeKeepTheirDay)
    {
        // The library holds dates in 32-bit seconds from 2001 and answers 1932-12-13 for both.
        for (auto [text, seconds] : { std::pair("1900-01-01T00:00:00Z", -2208988800.0),
                 std::pair("2100-01-01T12:00:00Z", 4102488000.0) }) {
            auto list = PropertyList::parse(plistDocument("<date>" + std::string(text) + "</date>"));
            ASSERT_TRUE(list) << text;
            EXPECT_EQ(list->dateValue(), Date::fromTimeIntervalSince1970(seconds)) << text;
        }
    }

    TEST(XMLPropertyListTests, NestingIsBounded)
    {
        // Builds the given number of arrays one inside the other, the innermost empty.
        auto nested = [](size_t depth) {
            std::string body;
            for (size_t i = 0; i < depth; ++i)
                body += "<array>";
            for (size_t i = 0; i < depth; ++i)
                body += "</array>";
            return plistDocument(body);
        };
        // The XML limit falls between 513 and 514 arrays: counting the outermost as level 0, the
        // innermost of 513 sits at level 512, which is `kMaximumDepth`.
        EXPECT_TRUE(PropertyList::parse(nested(PropertyList::kMaximumDepth + 1)));
        std::string error;
        EXPECT_EQ(PropertyList::parse(nested(PropertyList::kMaximumDepth + 2), &error), std::nullopt);
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
        EXPECT_EQ(libraryReading(nested(PropertyList::kMaximumDepth + 2)), std::nullopt);
    }

} // namespace
} // namespace platform
