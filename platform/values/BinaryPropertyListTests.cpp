/*
 * Checks the binary property list writer and reader against each other and against libplist, which
 * gives a second reading of the same bytes. Two overloads carry that comparison: one opens the
 * bytes with both readers, the other walks the two trees in step and recurses through arrays and
 * dictionaries. Sound lists come from our writer, from libplist and from files in the source tree;
 * damaged ones are made by changing single bytes or by putting a one-object list together by hand.
 * Some damaged lists are opened a second time with checking on first use, where opening succeeds
 * and the damage shows only once an object is touched.
 */
#include "platform/values/BinaryPropertyList.h"

#include "platform/testing/SourceTreeFiles.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/PlistNode.h"
#include "platform/values/PropertyList.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <gtest/gtest.h>
#include <sstream>

namespace platform {
namespace {

    using Kind = BinaryPropertyListReader::Kind;

    // The same list read by libplist and by our reader, object by object (references included).
    void expectSameAsLibplist(plist_t node, const BinaryPropertyListReader& list, uint64_t index, const std::string& where)
    {
        // Each level of the recursion adds its own trace, so a failure names the keys that led to
        // it. Elements of an array keep the array's path, without their position.
        SCOPED_TRACE(where);
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            EXPECT_EQ(list.boolean(index), flag != 0);
            break;
        }
        case PLIST_UINT: {
            uint64_t number = 0;
            plist_get_uint_val(node, &number);
            // libplist hands integers over as unsigned, so a stored -1 arrives as 2^64 - 1; the
            // cast turns it back into -1 before the comparison.
            EXPECT_EQ(list.integer(index), static_cast<int64_t>(number));
            break;
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            auto ours = list.real(index);
            ASSERT_TRUE(ours);
            // NaN is unequal even to itself, so two NaNs have to be accepted as agreement
            // explicitly. Other reals must match exactly, since both sides decode the same stored
            // bits.
            EXPECT_TRUE(*ours == number || (std::isnan(*ours) && std::isnan(number)));
            break;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The length goes along with the pointer so that text holding a NUL byte is compared
            // whole and not just up to that byte.
            EXPECT_EQ(list.string(index), std::string(text, length));
            break;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            EXPECT_EQ(list.data(index), std::string_view(bytes, length));
            break;
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            auto ours = list.date(index);
            ASSERT_TRUE(ours);
            // libplist splits the time into whole seconds and microseconds, while ours is one
            // floating-point number, so they can differ by rounding below a microsecond. Both
            // count from the same instant, so no shift is needed.
            EXPECT_NEAR(*ours, seconds + microseconds / 1e6, 1e-6);
            break;
        }
        case PLIST_UID: {
            uint64_t reference = 0;
            plist_get_uid_val(node, &reference);
            EXPECT_EQ(list.uid(index), reference);
            break;
        }
        case PLIST_ARRAY: {
            ASSERT_EQ(list.kind(index), Kind::Array);
            // These are ASSERTs because the loop indexes both arrays by one count. An ASSERT
            // leaves only this call; the callers further up go on with the next element.
            ASSERT_EQ(list.count(index), plist_array_get_size(node));
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                expectSameAsLibplist(plist_array_get_item(node, i), list, list.element(index, i), where);
            break;
        }
        case PLIST_DICT: {
            ASSERT_EQ(list.kind(index), Kind::Dictionary);
            ASSERT_EQ(list.count(index), plist_dict_get_size(node));
            for (uint64_t i = 0; i < list.count(index); ++i) {
                auto key = list.string(list.keyAt(index, i));
                ASSERT_TRUE(key);
                // The child is looked up by text and not by position, so the two readers need not
                // agree on the order of the keys.
                plist_t child = plist_dict_get_item(node, key->c_str());
                ASSERT_TRUE(child) << *key;
                // Looked up by its text from just past it, the key is found again after wrapping
                // round (or a repeated one with the same text), and the position moves past it.
                uint64_t position = i + 1;
                // The position is both input and output: the search starts at that slot and leaves
                // it one past the match. For the last of three distinct keys i is 2, the search
                // starts at 3, past the end, wraps round to slot 2 and leaves 3 again.
                auto found = list.find(index, *key, position);
                ASSERT_TRUE(found) << *key;
                ASSERT_GT(position, 0u);
                EXPECT_EQ(list.string(list.keyAt(index, position - 1)), *key);
                // Compared at the slot the search reported and not at i, because a repeated key
                // may have been matched in another slot.
                EXPECT_EQ(*found, list.valueAt(index, position - 1));
                expectSameAsLibplist(child, list, list.valueAt(index, i), where + "." + *key);
            }
            break;
        }
        default:
            ADD_FAILURE() << "a kind the lists here do not hold";
        }
    }

    void expectSameAsLibplist(const std::string& bytes, const std::string& where)
    {
        // The library's verdict decides what is expected of our reader: with a tree, ours must
        // open and match it object by object; without one, ours must not produce a value.
        auto node = PropertyList::deserialize(bytes);
        std::string error;
        auto list = BinaryPropertyListReader::open(bytes, &error);
        if (!node) {
            // A list the checked library reading refuses (a damaged one kept as a fuzz input) is
            // refused here too, at the latest when its objects are read.
            EXPECT_FALSE(list && list->value(list->topObject())) << where;
            return;
        }
        ASSERT_TRUE(list) << where << ": " << error;
        expectSameAsLibplist(node->get(), *list, list->topObject(), where);
    }

    Value sampleValue()
    {
        // This array alone needs 300 distinct objects, more than a one-byte reference can number,
        // so lists made from the sample use wider references.
        Value::Array many;
        // Every third entry is text, starting with "item 0", which a later test relies on. The
        // factor keeps the integers different from one another, so none of them can be stored as
        // one shared object.
        for (int i = 0; i < 300; ++i)
            many.push_back(Value(i % 3 ? Value(static_cast<int64_t>(i) * 1000003) : Value("item " + std::to_string(i))));
        // The integers sit on both sides of the one, two and four byte limits, 255 and 256 for
        // example, and at both ends of the signed range. The quarter second in the date is exact
        // in binary, so comparing with equality after a round trip is sound.
        return Value::makeDictionary({
            { "ascii", "plain text longer than fifteen characters" },
            { "unicode", "Zürich ☀ 𝄞 東京" },
            { "empty", "" },
            { "integers", Value::makeArray({ 0, 1, 255, 256, 65535, 65536, int64_t(4294967295), int64_t(4294967296),
                              int64_t(-1), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() }) },
            { "reals", Value::makeArray({ 0.5, -1e300, 3.14159 }) },
            { "flags", Value::makeArray({ true, false }) },
            { "date", Date::fromTimeIntervalSinceReferenceDate(786000000.25) },
            { "data", Value::Data { 0, 1, 2, 255 } },
            { "many", Value(std::move(many)) },
            { "nested", Value::makeDictionary({ { "deeper", Value::makeArray({ Value::makeDictionary({ { "k", "v" } }) }) } }) },
            { "Zürich 𝄞", "a key past ASCII" },
        });
    }

    TEST(BinaryPropertyListTests, ValuesWriteAndReadBackAndAgreeWithLibplistBothWays)
    {
        // All four pairings are covered: what either side writes is read by both.
        auto value = sampleValue();
        auto written = BinaryPropertyListWriter::write(value);
        ASSERT_TRUE(written);
        auto list = BinaryPropertyListReader::open(*written);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->value(list->topObject()), value);
        // libplist reads what we write as the same values, and we read what it writes.
        EXPECT_EQ(PropertyList::parse(*written), value);
        expectSameAsLibplist(*written, "ours");
        auto theirs = PropertyList::write(value, PropertyList::Format::Binary);
        ASSERT_TRUE(theirs);
        std::string theirBytes(theirs->begin(), theirs->end());
        expectSameAsLibplist(theirBytes, "libplist's");
        auto theirList = BinaryPropertyListReader::open(theirBytes);
        ASSERT_TRUE(theirList);
        EXPECT_EQ(theirList->value(theirList->topObject()), value);
    }

    TEST(BinaryPropertyListTests, KeysAreFoundByTheirWholeText)
    {
        auto written = BinaryPropertyListWriter::write(sampleValue());
        ASSERT_TRUE(written);
        auto list = BinaryPropertyListReader::open(*written);
        ASSERT_TRUE(list);
        uint64_t top = list->topObject();
        // One key is plain ASCII, one is past ASCII, and one has an empty text as its value, so a
        // search that took an empty value for a missing key would fail here.
        for (std::string_view key : { "ascii", "Zürich 𝄞", "empty" }) {
            auto found = list->find(top, key);
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(list->value(*found), sampleValue()[key]) << key;
        }
        // A key's prefix, a longer text, a key in other letters or one letter away from a UTF-16
        // key are not found; nor is anything in a value that is not a dictionary.
        for (std::string_view key : { "asc", "asciii", "ASCII", "Zürich", "Zürich 𝄞 ", "Zurich 𝄞", "", "many" }) {
            // "many" is the one key in this loop that exists. Its value is an array whose first
            // element is the text "item 0", and an element must not be taken for a key.
            if (key == "many")
                EXPECT_FALSE(list->find(*list->find(top, key), "item 0")) << key;
            else
                EXPECT_FALSE(list->find(top, key)) << key;
        }
    }

    TEST(BinaryPropertyListTests, KeysOfEveryLengthAreToldApartByEveryByte)
    {
        // Keys around the word sizes the comparison works in, each beside keys that differ from it
        // in one byte only.
        for (size_t length : { 1, 7, 8, 9, 15, 16, 17, 24, 25, 33 }) {
            std::string key;
            // The letters start over after z: the key of 33 bytes runs from a to z and then from a
            // to g.
            for (size_t i = 0; i < length; ++i)
                key.push_back(static_cast<char>('a' + i % 26));
            Value::Dictionary dictionary;
            // The unchanged key maps to -1 and the key altered at byte i maps to i, so the integer
            // that comes back tells which key was matched. With length 8, asking for "abc_efgh"
            // has to answer 3.
            dictionary.set(Value(key), Value(-1));
            for (size_t i = 0; i < length; ++i) {
                auto other = key;
                // The underscore is not among the letters used above, so every altered key differs
                // from the original and from the other altered ones.
                other[i] = '_';
                dictionary.set(Value(other), Value(static_cast<int64_t>(i)));
            }
            auto written = BinaryPropertyListWriter::write(Value(std::move(dictionary)));
            ASSERT_TRUE(written);
            auto list = BinaryPropertyListReader::open(*written);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->integer(*list->find(list->topObject(), key)), -1) << length;
            for (size_t i = 0; i < length; ++i) {
                auto other = key;
                other[i] = '_';
                EXPECT_EQ(list->integer(*list->find(list->topObject(), other)), static_cast<int64_t>(i)) << length;
            }
            // This text begins with the whole key and is one byte longer, so it would be found
            // only if the lengths were not compared.
            EXPECT_FALSE(list->find(list->topObject(), key + "z")) << length;
        }
    }

    // A writer takes the lists a finished one left on its thread: it starts empty all the same, and
    // one made while another is open keeps lists of its own.
    TEST(BinaryPropertyListTests, WritersAfterAndInsideAnotherWriteOnlyTheirOwnObjects)
    {
        Value::Array many;
        for (int i = 0; i < 2000; ++i)
            many.push_back(Value("entry " + std::to_string(i)));
        // Two thousand different texts leave the next writer on this thread well-filled lists to
        // take over, so entries that were not cleared would show in its object count.
        ASSERT_TRUE(BinaryPropertyListWriter::write(Value(many)));

        BinaryPropertyListWriter outer;
        EXPECT_EQ(outer.objectCount(), 0u);
        auto name = outer.addText("outer");
        auto inner = BinaryPropertyListWriter::write(Value(Value::Array { Value("inner"), Value(int64_t(7)) }));
        ASSERT_TRUE(inner);
        EXPECT_EQ(PropertyList::parse(*inner), Value(Value::Array { Value("inner"), Value(int64_t(7)) }));
        // The index in name was handed out before the inner writer ran and must still mean the
        // same text afterwards.
        auto bytes = outer.finish(outer.addArray({ name, outer.addInteger(1) }));
        EXPECT_EQ(PropertyList::parse(bytes), Value(Value::Array { Value("outer"), Value(int64_t(1)) }));
    }

    TEST(BinaryPropertyListTests, ManyTextsAreWrittenOnceEachAndReadAsLibplistReadsThem)
    {
        // Thousands of texts, each added twice, and past 256 objects, so references take two bytes.
        BinaryPropertyListWriter writer;
        std::vector<uint64_t> elements;
        for (int i = 0; i < 3000; ++i) {
            // Odd numbers give ASCII texts and even ones texts past ASCII, so sharing is tried on
            // both ways of storing text.
            std::string text = (i % 2 ? "text " : "Zürich ") + std::to_string(i);
            auto first = writer.addString(text);
            ASSERT_TRUE(first);
            // Adding the same text again must return the first index and create no new object.
            EXPECT_EQ(writer.addString(text), first) << text;
            elements.push_back(*first);
            elements.push_back(writer.addInteger(i % 7));
        }
        // The 7 stands for the integers 0 to 6, which are shared just as the texts are. The array
        // is added only after this check, so it is not in the count.
        EXPECT_EQ(writer.objectCount(), 3000u + 7u);
        auto bytes = writer.finish(writer.addArray(elements));
        auto list = BinaryPropertyListReader::open(bytes);
        ASSERT_TRUE(list);
        auto value = list->value(list->topObject());
        ASSERT_TRUE(value);
        ASSERT_EQ(value->array()->size(), 6000u);
        // Texts and integers alternate, so text number i is element 2 * i: 2001 is at 4002, and
        // being odd it starts with "text".
        EXPECT_EQ((*value)[4002], Value("text 2001"));
        EXPECT_EQ((*value)[4000], Value("Zürich 2000"));
        EXPECT_EQ(PropertyList::parse(bytes), value);
        expectSameAsLibplist(bytes, "many texts");
    }

    TEST(BinaryPropertyListTests, SampleFilesAndCorporaReadAsLibplistReadsThem)
    {
        size_t files = 0;
        for (auto& [path, bytes] : sourceTreeFiles(NRV_SOURCE_DIR, { ".bplist", ".archive", ".plist", ".LocationCache" })) {
            // The extensions alone do not settle the format, since a .plist file can also be XML;
            // only files with the binary header are compared.
            if (!bytes.starts_with("bplist00"))
                continue;
            expectSameAsLibplist(bytes, path.string());
            ++files;
        }
        // Without a lower bound the test would pass even if the search found no files at all.
        EXPECT_GE(files, 4u);
    }

    TEST(BinaryPropertyListTests, DamagedListsAreRefusedWithAReason)
    {
        auto good = *BinaryPropertyListWriter::write(Value::makeDictionary({ { "key", Value::makeArray({ 1, "two" }) } }));
        // Damages one trailer byte in a fresh copy, so each case has a single fault. The trailer
        // is the last 32 bytes: byte 6 is the offset size, 7 the reference size, 8 to 15 the
        // object count, 16 to 23 the top object and 24 to 31 the table offset. The numbers are
        // big-endian, so changing bytes 15, 23 or 31 changes the lowest byte of each.
        auto withTrailer = [&](size_t at, char byte) {
            auto bytes = good;
            bytes[bytes.size() - 32 + at] = byte;
            return bytes;
        };
        struct Case {
            const char* what;
            std::string bytes;
        };
        std::vector<Case> cases {
            { "empty", "" },
            { "not a list", "bplist00 and then nothing that makes a trailer at all......" },
            { "truncated", good.substr(0, good.size() - 1) },
            { "offset size zero", withTrailer(6, 0) },
            { "reference size too large", withTrailer(7, 9) },
            { "top object past the end", withTrailer(31 - 8, 100) },
            { "object count past the table", withTrailer(15, 100) },
            { "table offset past the trailer", withTrailer(31, static_cast<char>(0xff)) },
        };
        // An array whose element names an object that does not exist.
        {
            BinaryPropertyListWriter writer;
            auto one = writer.addInteger(1);
            auto array = writer.addArray({ one });
            auto bytes = writer.finish(array);
            // The array's single reference byte sits right before the offset table.
            auto tableOffset = static_cast<uint8_t>(bytes[bytes.size() - 1]);
            // The list holds two objects, numbered 0 and 1, so a reference to 9 names nothing.
            // Reading just the last trailer byte as the table offset works because the list is far
            // shorter than 256 bytes.
            bytes[tableOffset - 1] = 9;
            // This case has to stay last: the check on first use below picks it up through
            // cases.back().
            cases.push_back({ "reference to a missing object", bytes });
        }
        for (auto& c : cases) {
            std::string error;
            EXPECT_FALSE(BinaryPropertyListReader::open(c.bytes, &error)) << c.what;
            // A refusal without a message counts as a failure too.
            EXPECT_FALSE(error.empty()) << c.what;
        }
        // Checked on first use, the list with a reference to a missing object opens; the missing
        // object reads as null and the rest as written.
        auto lazy = BinaryPropertyListReader::open(cases.back().bytes, nullptr, BinaryPropertyListReader::Checking::OnFirstUse);
        ASSERT_TRUE(lazy);
        ASSERT_EQ(lazy->kind(lazy->topObject()), Kind::Array);
        ASSERT_EQ(lazy->count(lazy->topObject()), 1u);
        EXPECT_EQ(lazy->kind(lazy->element(lazy->topObject(), 0)), Kind::Null);
        EXPECT_EQ(lazy->value(lazy->topObject()), Value::makeArray({ Value() }));
    }

    // A list of one object, its bytes as given, with one-byte offsets and references.
    std::string listOfOneObject(std::string_view object)
    {
        // The header takes eight bytes, so the object starts at offset 8, which is the single
        // entry written into the offset table below.
        std::string bytes = "bplist00";
        bytes += object;
        // The table offset has to fit in one byte, which limits the object to 247 bytes. An object
        // of 33 bytes, the longest used here, puts the table at 41.
        auto tableOffset = static_cast<char>(bytes.size());
        bytes += '\x08';
        std::string trailer(32, '\0');
        // One-byte offsets, one-byte references and one object. The top object stays zero, which
        // names that only object.
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = 1;
        trailer[31] = tableOffset;
        return bytes + trailer;
    }

    TEST(BinaryPropertyListTests, ObjectsEndingAtTheTableAreReadAndLongerOnesRefused)
    {
        using namespace std::string_literals;
        // The marker 0x62 announces two units, or four bytes, which end right at the table; 0x63
        // announces six bytes and would run two bytes into it. In the last two cases 0x6f and 0xdf
        // take their length from the integer that follows, 2^63. Doubled, that is 2^64, which
        // wraps to 0 in 64 bits and would look like an object that fits.
        struct Case {
            const char* what;
            // Written as std::string literals, because the objects contain zero bytes at which a
            // plain C string would end.
            std::string object;
            bool fits;
        };
        // Lengths count units of two bytes for UTF-16 text, one reference for arrays and two for
        // dictionaries; a length so large that its byte count wraps around must still be refused.
        const Case cases[] = {
            { "UTF-16 text ending at the table", "\x62\x00\x41\x00\x42"s, true },
            { "UTF-16 text one unit longer", "\x63\x00\x41\x00\x42"s, false },
            { "array ending at the table", "\xa1\x00"s, true },
            { "array one reference longer", "\xa2\x00"s, false },
            { "dictionary ending at the table", "\xd1\x00\x00"s, true },
            { "dictionary one key longer", "\xd1\x00"s, false },
            { "UTF-16 text of 2^63 units", "\x6f\x13\x80\x00\x00\x00\x00\x00\x00\x00\x00\x41"s, false },
            { "dictionary of 2^63 keys", "\xdf\x13\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00"s, false },
        };
        for (auto& c : cases) {
            auto bytes = listOfOneObject(c.object);
            std::string error;
            auto whole = BinaryPropertyListReader::open(bytes, &error);
            // The containers that fit refer to object 0, which is themselves. Opening accepts
            // that; such a loop is refused only when the list is read as a value.
            EXPECT_EQ(whole.has_value(), c.fits) << c.what << ": " << error;
            auto lazy = BinaryPropertyListReader::open(bytes, nullptr, BinaryPropertyListReader::Checking::OnFirstUse);
            ASSERT_TRUE(lazy) << c.what;
            // Called for its effect, not its answer: the object is checked when it is first used,
            // so foundDamage has to be asked after this.
            lazy->kind(lazy->topObject());
            EXPECT_EQ(lazy->foundDamage(), !c.fits) << c.what;
        }
    }

    TEST(BinaryPropertyListTests, EveryMarkerByteReadsAsItsKindOrIsRefused)
    {
        // What the format gives each marker: null and flags; integers of 1 to 16 bytes; reals of 4
        // and 8; dates of 8; references of 1 to 8; data, text and containers with their length
        // in the marker (a length of 15 says an integer follows, here a damaged one). Nothing else.
        auto expected = [](uint8_t marker) -> std::optional<Kind> {
            // The high half of the marker gives the kind. The low half is a size or a length,
            // depending on that kind.
            uint8_t low = marker & 0xf;
            switch (marker >> 4) {
            case 0x0:
                if (marker == 0x00)
                    return Kind::Null;
                if (marker == 0x08 || marker == 0x09)
                    return Kind::Boolean;
                return std::nullopt;
            case 0x1:
                // The payload is 2^low bytes, so 4 means 16 bytes, the largest integer accepted.
                return low <= 4 ? std::optional(Kind::Integer) : std::nullopt;
            case 0x2:
                return low == 2 || low == 3 ? std::optional(Kind::Real) : std::nullopt;
            case 0x3:
                return low == 3 ? std::optional(Kind::Date) : std::nullopt;
            case 0x8:
                // Here the low half is the byte count less one, so 0 to 7 stand for 1 to 8 bytes.
                return low < 8 ? std::optional(Kind::UID) : std::nullopt;
            case 0x4:
                // The zero byte that follows is a null marker and not an integer, so a length of
                // 15 has nothing to take its value from and is refused. The same goes for text and
                // containers.
                return low < 15 ? std::optional(Kind::Data) : std::nullopt;
            case 0x5:
            case 0x6:
                return low < 15 ? std::optional(Kind::String) : std::nullopt;
            case 0xa:
                return low < 15 ? std::optional(Kind::Array) : std::nullopt;
            case 0xd:
                return low < 15 ? std::optional(Kind::Dictionary) : std::nullopt;
            default:
                return std::nullopt;
            }
        };
        // The largest payload an accepted marker asks for is 28 bytes, as 14 UTF-16 units or 14
        // pairs of references. The 32 zero bytes cover it, so a refusal is due to the marker and
        // not to a lack of room.
        for (int marker = 0; marker < 256; ++marker) {
            // Zero bytes after the marker: room for the largest payload, references to the object
            // itself.
            auto bytes = listOfOneObject(std::string(1, static_cast<char>(marker)) + std::string(32, '\0'));
            auto kind = expected(static_cast<uint8_t>(marker));
            std::string error;
            auto whole = BinaryPropertyListReader::open(bytes, &error);
            EXPECT_EQ(whole.has_value(), kind.has_value()) << "marker " << marker << ": " << error;
            auto lazy = BinaryPropertyListReader::open(bytes, nullptr, BinaryPropertyListReader::Checking::OnFirstUse);
            ASSERT_TRUE(lazy) << marker;
            EXPECT_EQ(lazy->kind(0), kind.value_or(Kind::Null)) << "marker " << marker;
            // A refused marker reads as null, just as the real null marker 0x00 does; only the
            // damage flag tells them apart.
            EXPECT_EQ(lazy->foundDamage(), !kind) << "marker " << marker;
            // Only data, text and containers carry a count. 0x8 is left out because its low half
            // is the width of a reference.
            if (kind && (marker >> 4) >= 0x4 && (marker >> 4) != 0x8) {
                EXPECT_EQ(lazy->count(0), static_cast<uint64_t>(marker & 0xf)) << "marker " << marker;
            }
        }
    }

    TEST(BinaryPropertyListTests, ValuesThatCannotBeReadAreRefusedNotAborted)
    {
        // Each list is well formed as a file and must open; what is wrong lies in how its objects
        // are used, which shows only when a value is built.
        struct Case {
            const char* what;
            std::function<uint64_t(BinaryPropertyListWriter&)> build;
            // A fragment to look for in the error, so that a list refused for some other reason
            // fails the test.
            const char* reason;
        };
        std::vector<Case> cases {
            { "a key holding a NUL byte",
                [](BinaryPropertyListWriter& writer) {
                    // The explicit length of 3 keeps the NUL and the b; without it the key would
                    // be just "a".
                    return writer.addDictionary({ *writer.addString(std::string("a\0b", 3)) }, { writer.addInteger(1) });
                },
                "NUL" },
            { "a key that is not text",
                [](BinaryPropertyListWriter& writer) {
                    return writer.addDictionary({ writer.addInteger(1) }, { writer.addInteger(2) });
                },
                "not text" },
            { "an array that holds itself",
                [](BinaryPropertyListWriter& writer) {
                    // Reserving hands out the index before the contents exist, which is what lets
                    // the array name itself as its element.
                    auto slot = writer.reserve();
                    writer.setArray(slot, { slot });
                    return slot;
                },
                "holds itself" },
            { "nesting past the limit",
                [](BinaryPropertyListWriter& writer) {
                    auto inner = writer.addArray({});
                    // The loop runs kMaximumDepth + 1 times around an array that is already there,
                    // so kMaximumDepth + 2 arrays end up nested.
                    for (size_t i = 0; i <= BinaryPropertyListReader::kMaximumDepth; ++i)
                        inner = writer.addArray({ inner });
                    return inner;
                },
                "deeply" },
        };
        for (auto& c : cases) {
            BinaryPropertyListWriter writer;
            auto top = c.build(writer);
            auto bytes = writer.finish(top);
            auto list = BinaryPropertyListReader::open(bytes);
            ASSERT_TRUE(list) << c.what;
            std::string error;
            EXPECT_FALSE(list->value(list->topObject(), &error)) << c.what;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
        // Text that is not UTF-8 is not written.
        EXPECT_FALSE(BinaryPropertyListWriter::write(Value(std::string("\xff\xfe"))));
    }

} // namespace
} // namespace platform
