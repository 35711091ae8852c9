/*
 * Tests that write records and values with KeyedArchiver, read them back with KeyedUnarchiver and
 * compare the two. Small record classes pair encodeWithCoder with initWithCoder, passing fields
 * under string keys; their differing key orders, nesting and optional fields decide where a field
 * lies in the archive. Lists of linked records go through expectRecordChainsReadBack, which walks
 * the written and the read chains side by side. HandBuiltArchive puts archives together object by
 * object, and other tests change bytes of a finished archive to see what a damaged one gives.
 */
#include "platform/base/Object.h"
#include "platform/values/BinaryPropertyList.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/PlistNode.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

    // The simplest record here: a plain text, a number and an optional text. It is also the base
    // of ArchiveTestLocation, so its three keys share one record with the keys of that class.
    class ArchiveTestIdentity : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestIdentity, Object)
    public:
        std::string key;
        int32_t type { 0 };
        std::optional<std::string> nickname;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeStringForKey(key, "key");
            coder.encodeInt32ForKey(type, "type");
            // An optional without a value is passed on as it is, and must read back as nullopt
            // rather than as an empty text.
            coder.encodeStringForKey(nickname, "nickname");
        }
        // Keys must match encodeWithCoder letter for letter, since a key that is not found is no
        // error: it gives zero or nothing, and a misspelling would show only as a lost field.
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            // The member cannot be absent, so a missing key becomes an empty text. After reading,
            // a missing key and a stored empty text look the same here, while nickname keeps them
            // apart.
            key = coder.decodeStringForKey("key").value_or("");
            type = coder.decodeInt32ForKey("type");
            nickname = coder.decodeStringForKey("nickname");
        }
    };

    // Has one field for nearly each kind of value the coder can write, so one round trip covers
    // them together. A field added here needs a line in both coder methods, a value in
    // sampleLocation and a check in RecordRoundTripKeepsEveryField.
    class ArchiveTestLocation : public ArchiveTestIdentity {
        PLATFORM_OBJECT(ArchiveTestLocation, ArchiveTestIdentity)
    public:
        double latitude { 0 };
        float elevation { 0 };
        int64_t population { 0 };
        uint64_t flags { 0 };
        bool isFavorite { false };
        std::optional<Date> updated;
        std::optional<Decimal> pressure;
        std::optional<Value::Data> icon;
        std::optional<std::string> page;
        std::optional<std::string> zone;
        Value extras;
        std::shared_ptr<ArchiveTestIdentity> parent;
        // An ordered list of pairs of a key Value and a record; the tests reach the pairs by index
        // and by first and second.
        KeyedArchiver::RecordsByKey forecasts;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            // The base writes into the same record, so its keys and the ones below form one set. A
            // key used again here, such as "type", would replace the base's value instead of
            // standing beside it.
            ArchiveTestIdentity::encodeWithCoder(coder);
            coder.encodeDoubleForKey(latitude, "lat");
            coder.encodeFloatForKey(elevation, "elevation");
            coder.encodeInt64ForKey(population, "population");
            coder.encodeUInt64ForKey(flags, "flags");
            coder.encodeBoolForKey(isFavorite, "favorite");
            coder.encodeDateForKey(updated, "updated");
            coder.encodeDecimalForKey(pressure, "pressure");
            coder.encodeDataForKey(icon, "icon");
            coder.encodeURLForKey(page, "page");
            coder.encodeTimeZoneForKey(zone, "zone");
            coder.encodeObjectForKey(extras, "extras");
            coder.encodeObjectForKey(parent, "parent");
            coder.encodeRecordsByKeyForKey(forecasts, "forecasts");
        }
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            // Restores the base's fields from the same record. Left out, key, type and nickname
            // would keep their defaults although the archive holds them.
            ArchiveTestIdentity::initWithCoder(coder);
            latitude = coder.decodeDoubleForKey("lat");
            elevation = coder.decodeFloatForKey("elevation");
            population = coder.decodeInt64ForKey("population");
            flags = coder.decodeUInt64ForKey("flags");
            isFavorite = coder.decodeBoolForKey("favorite");
            updated = coder.decodeDateForKey("updated");
            pressure = coder.decodeDecimalForKey("pressure");
            icon = coder.decodeDataForKey("icon");
            page = coder.decodeURLForKey("page");
            zone = coder.decodeTimeZoneForKey("zone");
            // A missing value and a stored null both end up as a null Value here.
            extras = coder.decodeValueForKey("extras").value_or(Value());
            // Asks for the class as well as the key, so the result comes back typed and needs no
            // cast, unlike decodeObjectForKey in the records below.
            parent = coder.decodeObjectOfClassForKey<ArchiveTestIdentity>("parent");
            forecasts = coder.decodeRecordsByKeyForKey("forecasts").value_or(KeyedArchiver::RecordsByKey {});
        }
    };

    // A record that links to another of any class, which makes it the piece for chains, shared
    // records and cycles. It also serves as a record whose reading can fail on demand.
    class ArchiveTestSearchResult : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestSearchResult, Object)
    public:
        std::string title;
        std::shared_ptr<Object> next;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeStringForKey(title, "title");
            coder.encodeObjectForKey(next, "next");
        }
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            title = coder.decodeStringForKey("title").value_or("");
            // Stands for a record that refuses its own contents. The throw leaves initWithCoder
            // halfway, before next is read, and the unarchiver is expected to turn it into a null
            // result instead of letting it out.
            if (title == "reject")
                throw std::runtime_error("refused");
            // In a cycle this asks for a record whose own initWithCoder is still running further
            // up the stack, so the object handed back may not have all its fields yet. Do not read
            // the fields of next in here.
            next = coder.decodeObjectForKey("next");
        }
    };

    // Not archivable: it has a run-time name but no Coding.
    class ArchiveTestPlain : public Object {
        PLATFORM_OBJECT(ArchiveTestPlain, Object)
    };

    // Builds a new object at each call, so a test may change its copy freely, and a second call
    // gives an untouched one to compare with. Several tests search the archive's bytes for the
    // nickname "Home", so changing that text means changing them too.
    std::shared_ptr<ArchiveTestLocation> sampleLocation()
    {
        auto location = std::make_shared<ArchiveTestLocation>();
        location->key = "60.39,5.32";
        location->type = 1;
        location->nickname = "Home";
        // Has no exact binary form, so the strict comparison after the round trip shows that the
        // double came back bit for bit.
        location->latitude = 60.391263;
        location->elevation = 12.5f;
        // 1 << 40 is 1099511627776, which does not fit in 32 bits; a path that narrowed the number
        // would lose it.
        location->population = 1LL << 40;
        // Above INT64_MAX, so reading it through a signed 64-bit number without care would give
        // -1.
        location->flags = UINT64_MAX;
        location->isFavorite = true;
        location->updated = Date::fromTimeIntervalSince1970(1765000000.123456);
        // The trailing zero matters: "1013.10" must not come back as "1013.1", which a detour
        // through a floating-point number would give.
        location->pressure = *Decimal::fromString("1013.10");
        location->icon = Value::Data { 0, 1, 2 };
        location->page = "http://127.0.0.1:8080/place?id=1";
        location->zone = "America/New_York";
        // Covers nesting, a null inside a list, a dictionary keyed by a date instead of a text,
        // and the lowest 64-bit number.
        location->extras = Value::makeDictionary({ { "list", Value::makeArray({ 1, 2.5, "x", Value(), true }) },
            { Date(86400), "keyed by a date" }, { "nested", Value::makeDictionary({ { "n", INT64_MIN } }) } });
        location->parent = std::make_shared<ArchiveTestIdentity>();
        location->parent->key = "NO";
        auto hour = std::make_shared<ArchiveTestSearchResult>();
        hour->title = "first hour";
        // One key is a date and the other a text, and the records are of different classes. The
        // second is the very object held by parent, so the round trip can check that sharing
        // survives.
        location->forecasts = { { Date(3600), hour }, { "text key", location->parent } };
        return location;
    }

    // Compares field by field with a second sampleLocation, since the first is handed to the
    // archiver and not kept.
    TEST(KeyedArchiveTests, RecordRoundTripKeepsEveryField)
    {
        auto data = KeyedArchiver::archivedDataWithRootObject(sampleLocation());
        ASSERT_TRUE(data);
        auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestLocation>(*data);
        ASSERT_TRUE(back);
        auto expected = sampleLocation();
        // The class comes from the name stored in the archive, so this checks the object's
        // run-time class and not just the static type asked for.
        EXPECT_EQ(back->className(), "ArchiveTestLocation");
        EXPECT_EQ(back->key, expected->key);
        EXPECT_EQ(back->type, 1);
        EXPECT_EQ(back->nickname, "Home");
        EXPECT_EQ(back->latitude, expected->latitude);
        EXPECT_EQ(back->elevation, 12.5f);
        EXPECT_EQ(back->population, expected->population);
        EXPECT_EQ(back->flags, UINT64_MAX);
        EXPECT_TRUE(back->isFavorite);
        EXPECT_EQ(back->updated, expected->updated);
        // Compared as text so that the trailing zero counts.
        EXPECT_EQ(back->pressure->stringValue(), "1013.10");
        EXPECT_EQ(back->icon, expected->icon);
        EXPECT_EQ(back->page, expected->page);
        EXPECT_EQ(back->zone, "America/New_York");
        EXPECT_EQ(back->extras, expected->extras);
        ASSERT_TRUE(back->parent);
        EXPECT_EQ(back->parent->key, "NO");
        // Checked with ASSERT because the lines below index into the list. They also rely on the
        // pairs keeping the order in which they were written.
        ASSERT_EQ(back->forecasts.size(), 2u);
        EXPECT_EQ(back->forecasts[0].first, Value(Date(3600)));
        EXPECT_EQ(std::dynamic_pointer_cast<ArchiveTestSearchResult>(back->forecasts[0].second)->title, "first hour");
        // One record referred to twice comes back as one object.
        EXPECT_EQ(back->forecasts[1].second, back->parent);
    }

    // The list is read without naming a class, so each element must be made from the class name
    // stored with it. The location in the middle is a subclass of the first element's class and
    // must not come back as its base.
    TEST(KeyedArchiveTests, MixedListDecodesEachAsItsOwnClass)
    {
        auto identity = std::make_shared<ArchiveTestIdentity>();
        identity->key = "12345";
        auto result = std::make_shared<ArchiveTestSearchResult>();
        result->title = "Bergen, Norway";
        auto data = KeyedArchiver::archivedDataWithRootObjects({ identity, sampleLocation(), result });
        ASSERT_TRUE(data);
        auto back = KeyedUnarchiver::unarchiveObjectsWithData(*data);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 3u);
        EXPECT_EQ((*back)[0]->className(), "ArchiveTestIdentity");
        EXPECT_EQ((*back)[1]->className(), "ArchiveTestLocation");
        EXPECT_EQ((*back)[2]->className(), "ArchiveTestSearchResult");
        EXPECT_EQ(std::dynamic_pointer_cast<ArchiveTestIdentity>((*back)[0])->key, "12345");
    }

    // A record whose optional field comes first, so a record without it has its other fields at
    // other places.
    class ArchiveTestNote : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestNote, Object)
    public:
        std::optional<std::string> note;
        std::string title;
        std::shared_ptr<Object> next;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeStringForKey(note, "note");
            coder.encodeStringForKey(title, "title");
            coder.encodeObjectForKey(next, "next");
        }
        // The title is read after the next record, out of the written order.
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            note = coder.decodeStringForKey("note");
            // Reading next runs the initWithCoder of the nested record, often of this same class,
            // before this one's title is read. Whatever the unarchiver remembers about the class's
            // keys may by then describe the nested record, and the title must still be found in
            // this one.
            next = coder.decodeObjectForKey("next");
            title = coder.decodeStringForKey("title").value_or("");
        }
    };

    // Archives the records as one list, reads them back, and has `check` compare each written
    // record with the one read, along their chains of `next` records.
    template <typename Record, typename Check>
    void expectRecordChainsReadBack(const KeyedArchiver::Records& records, Check check)
    {
        // The ASSERT lines in this function return from it alone and not from the calling test, so
        // a caller that goes on after it must not count on success.
        auto data = KeyedArchiver::archivedDataWithRootObjects(records);
        ASSERT_TRUE(data);
        auto back = KeyedUnarchiver::unarchiveObjectsWithData(*data);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // A record that is not a Record casts to null: its loop does not run, and the one
            // check left is that the read one is no Record either. Pass lists of a single class.
            auto written = std::dynamic_pointer_cast<Record>(records[i]);
            auto read = std::dynamic_pointer_cast<Record>((*back)[i]);
            // Steps both chains together. The written chain decides the length: for outer, inner,
            // innermost the body runs three times with the same i. A read chain that is too short
            // gives null and fails the ASSERT below.
            for (; written; written = std::dynamic_pointer_cast<Record>(written->next),
                            read = read ? std::dynamic_pointer_cast<Record>(read->next) : nullptr) {
                ASSERT_TRUE(read) << i;
                check(*written, *read, i);
            }
            // Once the written chain has ended, a record still left on the read side means the
            // read chain is too long.
            EXPECT_FALSE(read) << i;
        }
    }

    // Records of one class side by side and inside one another, with and without their optional
    // field: each reads its own fields, whatever record of its class was read before it.
    TEST(KeyedArchiveTests, RecordsOfOneClassEachReadTheirOwnFields)
    {
        // The text is optional and next defaults to none, so a call shows at a glance which
        // records lack the leading field.
        auto note = [](std::string title, std::optional<std::string> text, std::shared_ptr<Object> next = nullptr) {
            auto record = std::make_shared<ArchiveTestNote>();
            record->title = std::move(title);
            record->note = std::move(text);
            record->next = std::move(next);
            return record;
        };
        // With, without, without, with: the field places change between neighbours and also stay
        // the same once. In the nested record the outer and innermost have the optional field and
        // the inner does not, so the places change at each level while the outer records are still
        // being read.
        KeyedArchiver::Records records { note("a", "with"), note("b", std::nullopt), note("c", std::nullopt),
            note("d", "with"), note("outer", "with", note("inner", std::nullopt, note("innermost", "with"))),
            note("e", std::nullopt) };
        expectRecordChainsReadBack<ArchiveTestNote>(records, [](auto& written, auto& read, size_t) {
            EXPECT_EQ(read.title, written.title);
            EXPECT_EQ(read.note, written.note) << written.title;
        });
    }

    // Writes as many numbered fields as its width says, so records of one class can have many
    // different key lists.
    class ArchiveTestWide : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestWide, Object)
    public:
        // Sets how many fields are written and so which key list the record has. It is written
        // too, because the reader must know how many fields to ask for.
        int32_t width { 0 };
        // Filled by reading alone; a record built for writing leaves it empty, so a test must work
        // out the expected numbers from width.
        std::vector<int32_t> values;
        std::shared_ptr<Object> next;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            // Last field first, so that each field's place differs from one width to another.
            for (int32_t i = width - 1; i >= 0; --i)
                coder.encodeInt32ForKey(width * 100 + i, "f" + std::to_string(i));
            // Comes after the numbered fields, so its own place moves with the width as well: with
            // width 3 the keys written here are "f2", "f1", "f0", "width", "next".
            coder.encodeInt32ForKey(width, "width");
            coder.encodeObjectForKey(next, "next");
        }
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            // The nested record first, so that this one reads its fields after it.
            next = coder.decodeObjectForKey("next");
            // Must come before the loop, which is bounded by it. With width 0 the loop does not
            // run and values stays empty.
            width = coder.decodeInt32ForKey("width");
            for (int32_t i = 0; i < width; ++i)
                values.push_back(coder.decodeInt32ForKey("f" + std::to_string(i)));
        }
    };

    // More key lists of one class than the unarchiver remembers, side by side in turn and nested
    // all at once (keys built for each call, so no two calls share their bytes).
    TEST(KeyedArchiveTests, RecordsOfOneClassWithManyKeyListsEachReadTheirOwnFields)
    {
        // Leaves values empty on purpose, since encodeWithCoder works out the numbers from the
        // width.
        auto wide = [](int32_t width, std::shared_ptr<Object> next = nullptr) {
            auto record = std::make_shared<ArchiveTestWide>();
            record->width = width;
            record->next = std::move(next);
            return record;
        };
        std::shared_ptr<Object> nested;
        // Each step wraps the record so far, so width 12 ends outermost and width 1 innermost. As
        // next is read first, the twelve records are all open at once, and they read their own
        // fields from the innermost outwards.
        for (int32_t width = 1; width <= 12; ++width)
            nested = wide(width, nested);
        KeyedArchiver::Records records { nested };
        // Three rounds over the 13 widths from 0 to 12 in mixed order bring each key list back
        // after many others have been read. In the middle round each record also holds one of its
        // own width, so the same key list is in use at two levels.
        for (int32_t round = 0; round < 3; ++round) {
            for (int32_t width : { 3, 11, 0, 7, 1, 12, 5, 9, 2, 10, 4, 8, 6 })
                records.push_back(wide(width, round == 1 ? wide(width) : nullptr));
        }
        expectRecordChainsReadBack<ArchiveTestWide>(records, [](auto& written, auto& read, size_t i) {
            // Ends this check alone, before the comparison of values, which would mean little with
            // a wrong width; the walk along the chain goes on.
            ASSERT_EQ(read.width, written.width) << i;
            std::vector<int32_t> expected;
            // Repeats the rule of encodeWithCoder in ascending order: width 3 must give 300, 301,
            // 302. With widths up to 12 no two fields of different widths or places share a
            // number, so a value taken from the wrong place is noticed.
            for (int32_t f = 0; f < written.width; ++f)
                expected.push_back(written.width * 100 + f);
            EXPECT_EQ(read.values, expected) << i << " width " << written.width;
        });
    }

    // Two fields whose keys share their first bytes, read through a literal and through a view of
    // its first bytes: the very place of a literal key does not make a shorter key the same key.
    class ArchiveTestPrefix : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestPrefix, Object)
    public:
        // An array and not a pointer, so a view can start at its very first byte. Its first 11
        // characters must spell the other key, "temperature".
        static constexpr char kLongKey[] = "temperatureHigh";
        // Stored in the record so that reading can choose its order from it.
        bool shortKeyFirst { false };
        int32_t high { 0 };
        int32_t plain { 0 };
        std::shared_ptr<Object> next;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeBoolForKey(shortKeyFirst, "shortKeyFirst");
            coder.encodeInt32ForKey(high, kLongKey);
            coder.encodeInt32ForKey(plain, "temperature");
            coder.encodeObjectForKey(next, "next");
        }
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            // Starts at the same address as kLongKey but covers 11 of its 15 characters. There is
            // no terminating null after them, so the key must be handled with its length.
            std::string_view shortKey(kLongKey, 11);
            // Read before the other two because it decides which of them comes first.
            shortKeyFirst = coder.decodeBoolForKey("shortKeyFirst");
            // One of the two branches reads the short key, before or after the long one. Both
            // orders matter: a key remembered by its address could be taken for the other
            // whichever of them was met first.
            if (shortKeyFirst)
                plain = coder.decodeInt32ForKey(shortKey);
            high = coder.decodeInt32ForKey(kLongKey);
            if (!shortKeyFirst)
                plain = coder.decodeInt32ForKey(shortKey);
            next = coder.decodeObjectForKey("next");
        }
    };

    TEST(KeyedArchiveTests, AKeyIsKnownByItsTextNotOnlyByWhereItLies)
    {
        KeyedArchiver::Records records;
        for (int32_t i = 0; i < 4; ++i) {
            auto record = std::make_shared<ArchiveTestPrefix>();
            // Alternates the order: records 0 and 2 read the long key first, records 1 and 3 the
            // short one.
            record->shortKeyFirst = i % 2;
            // The two numbers of a record always differ by 100, so if one key were taken for the
            // other, record 2 would show 2 where 102 is expected.
            record->high = 100 + i;
            record->plain = i;
            records.push_back(record);
        }
        expectRecordChainsReadBack<ArchiveTestPrefix>(records, [](auto& written, auto& read, size_t i) {
            EXPECT_EQ(read.high, written.high) << i;
            EXPECT_EQ(read.plain, written.plain) << i;
        });
    }

    // Writes its date and its decimal under each other's keys when asked to.
    class ArchiveTestStamp : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestStamp, Object)
    public:
        std::optional<Date> when;
        std::optional<Decimal> amount;
        // Steers writing alone and is not stored, so it stays false in a record that was read.
        // Checks must look at the written record's flag.
        bool swapped { false };
        std::shared_ptr<Object> next;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            // The date is written first in both cases; what changes is the key it goes under. When
            // swapped, "when" holds a decimal and "amount" a date.
            coder.encodeDateForKey(when, swapped ? "amount" : "when");
            coder.encodeDecimalForKey(amount, swapped ? "when" : "amount");
            coder.encodeObjectForKey(next, "next");
        }
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            // Asks for fixed keys and classes whatever the record holds, so a swapped record must
            // give nothing for both fields.
            when = coder.decodeDateForKey("when");
            amount = coder.decodeDecimalForKey("amount");
            next = coder.decodeObjectForKey("next");
        }
    };

    // Once dates and decimals have been read, a date where a decimal belongs (and the other way
    // round) still reads as missing, and the records after it read theirs.
    TEST(KeyedArchiveTests, DatesAndDecimalsReadOnlyAsTheirOwnClass)
    {
        auto stamp = [](double seconds, const char* amount, bool swapped) {
            auto record = std::make_shared<ArchiveTestStamp>();
            record->when = Date(seconds);
            record->amount = *Decimal::fromString(amount);
            record->swapped = swapped;
            return record;
        };
        // Proper and swapped records alternate. Record 0 lets the unarchiver meet both classes
        // first, record 1 offers them under the wrong keys, and record 2 shows that the failed
        // reads left nothing behind that disturbs the next.
        KeyedArchiver::Records records { stamp(1.5, "1.10", false), stamp(2.5, "2.20", true),
            stamp(3.5, "3.30", false), stamp(4.5, "4.40", true) };
        expectRecordChainsReadBack<ArchiveTestStamp>(records, [](auto& written, auto& read, size_t i) {
            // Reading the wrong class must give nullopt, not a converted number.
            EXPECT_EQ(read.when, written.swapped ? std::nullopt : written.when) << i;
            EXPECT_EQ(read.amount, written.swapped ? std::nullopt : written.amount) << i;
        });
    }

    // More distinct decimals than the unarchiver keeps parsed, each written twice: each reads its own.
    TEST(KeyedArchiveTests, ManyDecimalsSharingTheirTextsEachReadTheirOwn)
    {
        KeyedArchiver::Records records;
        // The second round writes the same 300 texts again, "0.50" to "299.50", so record 307 has
        // the text of record 7. By then many other decimals have been read in between.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 300; ++i) {
                auto record = std::make_shared<ArchiveTestStamp>();
                record->amount = *Decimal::fromString(std::to_string(i) + ".50");
                records.push_back(record);
            }
        }
        expectRecordChainsReadBack<ArchiveTestStamp>(records, [](auto& written, auto& read, size_t i) {
            // Needed before the next line, which reaches into the decimal; the index in the
            // message runs from 0 to 599.
            ASSERT_TRUE(read.amount) << i;
            EXPECT_EQ(read.amount->stringValue(), written.amount->stringValue()) << i;
        });
    }

    // A keyed archive built object by object, for layouts and sharing the archiver does not write.
    class HandBuiltArchive {
    public:
        // Takes place 0 of "$objects", so reference 0 stands for null. Two kinds of number pass
        // through this class, both uint64_t, and the compiler will not tell them apart: the
        // writer's own numbers, from text, real, array and uid, and references into "$objects",
        // from add, keyed and classNamed. To point at a reference from a field or an array, wrap
        // it with uid first.
        HandBuiltArchive() { add(m_writer.addText("$null")); }
        // Adds an object to "$objects" and answers its reference.
        uint64_t add(uint64_t object)
        {
            m_objects.push_back(object);
            return m_objects.size() - 1;
        }
        // Takes the writer's numbers as values but answers a reference. The fields keep the order
        // given, which is what lets a test choose a key order.
        uint64_t keyed(const std::vector<std::pair<std::string_view, uint64_t>>& fields)
        {
            std::vector<uint64_t> keys, values;
            for (auto& [key, value] : fields) {
                keys.push_back(m_writer.addText(key));
                values.push_back(value);
            }
            return add(m_writer.addDictionary(keys, values));
        }
        uint64_t classNamed(std::string_view name)
        {
            // Answers the reference of the class description; a record names its class by holding
            // a UID of that reference under "$class".
            return keyed({ { "$classname", text(name) }, { "$classes", m_writer.addArray({ text(name) }) } });
        }
        // A new UID object each time.
        uint64_t uid(uint64_t reference) { return m_writer.addUID(reference); }
        uint64_t text(std::string_view text) { return m_writer.addText(text); }
        uint64_t real(double value) { return m_writer.addReal(value); }
        uint64_t array(const std::vector<uint64_t>& elements) { return m_writer.addArray(elements); }
        // Takes a reference, not a writer's number. Call it last: the object list is written as it
        // stands now, so an object added later would not be in it.
        Value::Data finish(uint64_t root)
        {
            auto objects = m_writer.addArray(m_objects);
            // The root is reached through a UID under "$top", which is an index into "$objects".
            auto top = m_writer.addDictionary({ text("root") }, { uid(root) });
            auto archive = m_writer.addDictionary({ text("$archiver"), text("$version"), text("$top"), text("$objects") },
                { text("NSKeyedArchiver"), m_writer.addInteger(100000), top, objects });
            Value::Data data;
            m_writer.finish(archive, data);
            return data;
        }

    private:
        BinaryPropertyListWriter m_writer;
        std::vector<uint64_t> m_objects;
    };

    // Dates and decimals of the archiver's layout, of another key order, sharing their class
    // through other UID objects or their texts with others, or holding the other's key under the
    // other's class, each read by their own class; records of one class named through two UID
    // objects, between records of another class, each read as their class.
    TEST(KeyedArchiveTests, DatesAndDecimalsOfAnyLayoutReadByTheirClass)
    {
        HandBuiltArchive archive;
        uint64_t dateClass = archive.classNamed("NSDate");
        uint64_t decimalClass = archive.classNamed("NSDecimalNumber");
        uint64_t stampClass = archive.classNamed("ArchiveTestStamp");
        uint64_t resultClass = archive.classNamed("ArchiveTestSearchResult");
        // Two UID objects with the same reference: they mean the same class but are separate
        // objects in the file, so comparing which UID object is named does not settle whether two
        // classes are equal.
        uint64_t dateUID = archive.uid(dateClass), otherDateUID = archive.uid(dateClass);
        uint64_t decimalUID = archive.uid(decimalClass);
        uint64_t stampUIDs[] = { archive.uid(stampClass), archive.uid(stampClass) };
        // Answers the date's reference, so the record that holds it must wrap it with uid. The
        // class is passed as a UID object, which lets a case name the class through either UID or
        // name the wrong class altogether.
        auto date = [&](double seconds, uint64_t classUID, bool classFirst = false) {
            if (classFirst)
                return archive.keyed({ { "$class", classUID }, { "NS.time", archive.real(seconds) } });
            return archive.keyed({ { "NS.time", archive.real(seconds) }, { "$class", classUID } });
        };
        auto decimal = [&](std::string_view text, uint64_t classUID, bool classFirst = false) {
            if (classFirst)
                return archive.keyed({ { "$class", classUID }, { "NS.decimal", archive.text(text) } });
            return archive.keyed({ { "NS.decimal", archive.text(text) }, { "$class", classUID } });
        };
        // The stored number counts from the reference date, not from 1970, and the expected date
        // must be built the same way.
        auto at = [](double seconds) { return Date::fromTimeIntervalSinceReferenceDate(seconds); };
        struct Case {
            uint64_t when;
            uint64_t amount;
            // Nullopt means that the field must read as missing although the archive has something
            // under its key.
            std::optional<Date> expectedWhen;
            std::optional<std::string> expectedAmount;
        };
        // In the third case each object carries the other's class, so neither may be read. The
        // fourth and sixth put the class first. "five" is no decimal and appears twice, so a text
        // that failed once must fail again, and the last case returns to "1.10" to show that it
        // still reads afterwards.
        const std::vector<Case> cases {
            { date(1.5, dateUID), decimal("1.10", decimalUID), at(1.5), "1.10" },
            { date(2.5, otherDateUID), decimal("1.10", decimalUID), at(2.5), "1.10" },
            { date(3.5, decimalUID), decimal("3.30", dateUID), std::nullopt, std::nullopt },
            { date(4.5, dateUID, true), decimal("4.40", decimalUID, true), at(4.5), "4.40" },
            { date(5.5, dateUID), decimal("five", decimalUID), at(5.5), std::nullopt },
            { date(6.5, otherDateUID, true), decimal("five", decimalUID), at(6.5), std::nullopt },
            { date(7.5, dateUID), decimal("1.10", decimalUID), at(7.5), "1.10" },
        };
        std::vector<uint64_t> records;
        for (size_t i = 0; i < cases.size(); ++i) {
            // Records 0, 2, 4 and 6 name their class through one UID object and the others through
            // the second. The reference 0 under "next" is the null object.
            records.push_back(archive.uid(archive.keyed({ { "$class", stampUIDs[i % 2] }, { "when", archive.uid(cases[i].when) },
                { "amount", archive.uid(cases[i].amount) }, { "next", archive.uid(0) } })));
            // Holds for i = 1 and i = 4, so a record of another class follows those two stamps and
            // the list has 9 elements for 7 cases. The reading loop below must use the same
            // condition.
            if (i % 3 == 1) {
                records.push_back(archive.uid(archive.keyed({ { "$class", archive.uid(resultClass) },
                    { "title", archive.uid(archive.add(archive.text("result " + std::to_string(i)))) } })));
            }
        }
        auto data = archive.finish(archive.keyed(
            { { "NS.objects", archive.array(records) }, { "$class", archive.uid(archive.classNamed("NSArray")) } }));
        auto back = KeyedUnarchiver::unarchiveObjectsWithData(data);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), records.size());
        // Runs over the list that was read, apart from i, since the two records in between take
        // places of their own. The size check above keeps it in range.
        size_t read = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            auto stamp = std::dynamic_pointer_cast<ArchiveTestStamp>((*back)[read++]);
            ASSERT_TRUE(stamp) << i;
            EXPECT_EQ(stamp->when, cases[i].expectedWhen) << i;
            EXPECT_EQ(stamp->amount ? std::optional(stamp->amount->stringValue()) : std::nullopt, cases[i].expectedAmount) << i;
            if (i % 3 == 1) {
                auto result = std::dynamic_pointer_cast<ArchiveTestSearchResult>((*back)[read++]);
                ASSERT_TRUE(result) << i;
                EXPECT_EQ(result->title, "result " + std::to_string(i));
            }
        }
    }

    // Reads the archive with the plain property list parser instead of the unarchiver, so a
    // mistake that the archiver and unarchiver share would still show.
    TEST(KeyedArchiveTests, ArchiveUsesThePlatformLayout)
    {
        auto data = *KeyedArchiver::archivedDataWithRootObject(sampleLocation());
        ASSERT_EQ(std::string(data.begin(), data.begin() + 8), "bplist00");
        auto archive
            = PropertyList::deserialize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        ASSERT_TRUE(archive);
        // The call below hands over a copy that must be freed here. Starting from null means that
        // a node which is no string leaves null, which fails the comparison and is harmless to
        // free.
        char* archiver = nullptr;
        plist_get_string_val(plist_dict_get_item(archive->get(), "$archiver"), &archiver);
        EXPECT_STREQ(archiver, "NSKeyedArchiver");
        free(archiver);
        // Belongs to the parsed list and is not freed on its own.
        plist_t objects = plist_dict_get_item(archive->get(), "$objects");
        char* null = nullptr;
        plist_get_string_val(plist_array_get_item(objects, 0), &null);
        EXPECT_STREQ(null, "$null");
        free(null);
        EXPECT_EQ(
            plist_get_node_type(plist_dict_get_item(plist_dict_get_item(archive->get(), "$top"), "root")), PLIST_UID);
    }

    // Writes its title, then a nested record that writes a title of its own, then its title again.
    class ArchiveTestRetitled : public Object, public Coding {
        PLATFORM_OBJECT(ArchiveTestRetitled, Object)
    public:
        std::string title;
        std::shared_ptr<Object> next;

        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeStringForKey("draft", "title");
            // Not read by initWithCoder; the test looks it up in the raw record. Being a number,
            // it shows that replacing works for more than texts.
            coder.encodeInt32ForKey(1, "count");
            coder.encodeObjectForKey(next, "next");
            // Comes after the nested record, so the archiver must find the key again in this
            // record and not in the one it has just finished, which has a "title" too.
            coder.encodeStringForKey(title, "title");
            coder.encodeInt32ForKey(2, "count");
        }
        void initWithCoder(KeyedUnarchiver& coder) override
        {
            title = coder.decodeStringForKey("title").value_or("");
            next = coder.decodeObjectForKey("next");
        }
    };

    TEST(KeyedArchiveTests, AKeyEncodedAgainKeepsItsPlaceAndTakesTheLastValue)
    {
        auto record = std::make_shared<ArchiveTestRetitled>();
        record->title = "final";
        // This class also writes a "title", between the two titles of the outer record. Each must
        // keep its own.
        auto inner = std::make_shared<ArchiveTestSearchResult>();
        inner->title = "inner";
        record->next = inner;
        auto data = *KeyedArchiver::archivedDataWithRootObject(record);
        auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestRetitled>(data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->title, "final");
        ASSERT_TRUE(std::dynamic_pointer_cast<ArchiveTestSearchResult>(back->next));
        EXPECT_EQ(std::dynamic_pointer_cast<ArchiveTestSearchResult>(back->next)->title, "inner");
        // The record's dictionary holds each key once, in the order first written, "$class" first.
        auto list = BinaryPropertyListReader::open(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        ASSERT_TRUE(list);
        // Each find answers an optional that is dereferenced at once, which relies on the archive
        // having the usual layout; the unarchiving checks above have already shown that it reads.
        auto objects = *list->find(list->topObject(), "$objects");
        // Goes from the top object through "$top" to "root" and takes the number inside the UID,
        // which is the record's index in "$objects".
        auto root = *list->uid(*list->find(*list->find(list->topObject(), "$top"), "root"));
        auto fields = list->element(objects, root);
        std::vector<std::string> keys;
        for (uint64_t i = 0; i < list->count(fields); ++i)
            keys.push_back(list->string(list->keyAt(fields, i)).value_or("?"));
        // "title" stays before "count" and "next" although it was written again after them, and
        // neither repeated key appears twice.
        EXPECT_EQ(keys, (std::vector<std::string> { "$class", "title", "count", "next" }));
        // The second value, 2, replaced the first.
        EXPECT_EQ(list->integer(*list->find(fields, "count")), 2);
    }

    TEST(KeyedArchiveTests, AnArchiveWithADamagedObjectOfItsRecordGivesNothing)
    {
        auto data = *KeyedArchiver::archivedDataWithRootObject(sampleLocation());
        // The nickname "Home" is stored as ASCII text of four bytes (marker 0x54); give it a marker
        // of no known type. Objects are checked as the record reads them, not all on opening.
        std::string bytes(data.begin(), data.end());
        auto at = bytes.find("\x54Home");
        // Must hold before the position is used as an index, since npos would point far outside
        // the data.
        ASSERT_NE(at, std::string::npos);
        auto damaged = data;
        // Only the type half of the marker changes: 0x54 becomes 0x74 and the length half stays 4,
        // so the bytes after it still lie where they did.
        damaged[at] = 0x74;
        EXPECT_FALSE(BinaryPropertyListReader::open(std::string_view(reinterpret_cast<const char*>(damaged.data()), damaged.size())))
            << "a list read whole is refused";
        // Here the damage is met when the record asks for its nickname. It must undo the whole
        // result, not just leave that field missing.
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(damaged));
        // The same damage inside a list of two: no partial list may come back.
        auto list = KeyedArchiver::archivedDataWithRootObjects({ sampleLocation(), sampleLocation() });
        ASSERT_TRUE(list);
        std::string listBytes(list->begin(), list->end());
        at = listBytes.find("\x54Home");
        ASSERT_NE(at, std::string::npos);
        (*list)[at] = 0x74;
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectsWithData(*list));
        // The same archive undamaged reads whole.
        auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestLocation>(data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->nickname, "Home");
        EXPECT_EQ(back->key, "60.39,5.32");
    }

    // Values are archived without a record class around them, and compared as a whole with the
    // original.
    TEST(KeyedArchiveTests, ValuesRoundTrip)
    {
        // Includes text outside ASCII, a negative number, an empty list and an empty dictionary
        // inside a list. The last text is given its length of 3, since without it the text would
        // end at the null character and be just "a".
        Value value = Value::makeDictionary({ { "text", "æøå" }, { "int", -7 }, { "real", 0.1 }, { "flag", false },
            { "decimal", *Decimal::fromString("1.10") }, { "data", Value::Data { 9 } }, { "date", Date(12.5) },
            { "list", Value::makeArray({ Value::makeArray(), Value::Dictionary() }) },
            { "nul", std::string("a\0b", 3) } });
        auto data = KeyedArchiver::archivedDataWithRootValue(value);
        ASSERT_TRUE(data);
        EXPECT_EQ(KeyedUnarchiver::unarchiveValueWithData(*data), value);
    }

    // The archive stores a text once for all the places that hold it; read back, those places share
    // its bytes, so an archive of many references to one long text costs a value a reference.
    TEST(KeyedArchiveTests, ATextHeldAtManyPlacesIsReadOnceAndShared)
    {
        // Written out at each place, the 2000 texts of 5000 bytes would take 10 million bytes; the
        // limit of 20000 below leaves room for one copy and its references.
        Value value = Value::makeDictionary({ { "texts", Value(Value::Array(2000, Value(std::string(5000, 't')))) },
            { "data", Value(Value::Array(3, Value(Value::Data(40, 7)))) },
            { "short", Value(Value::Array(3, Value("short text"))) } });
        auto data = KeyedArchiver::archivedDataWithRootValue(value);
        ASSERT_TRUE(data);
        EXPECT_LT(data->size(), 20000u);
        auto read = KeyedUnarchiver::unarchiveValueWithData(*data);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, value);
        EXPECT_EQ((*read)["texts"][0].string(), (*read)["texts"][1999].string());
        EXPECT_EQ(*(*read)["short"][2].string(), "short text");
    }

    TEST(KeyedArchiveTests, MissingKeysAndWrongTypesGiveZeroOrNothing)
    {
        // Leaves next unset, so the null link itself goes through the archive and must come back
        // as null.
        auto result = std::make_shared<ArchiveTestSearchResult>();
        result->title = "only a title";
        auto data = *KeyedArchiver::archivedDataWithRootObject(result);
        // Read the search result's archive as if it were a location: nothing matches.
        auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestSearchResult>(data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->next, nullptr);

        auto location = sampleLocation();
        // Clears one text and one date, since the two go through different decode methods and each
        // must give nothing by itself.
        location->nickname = std::nullopt;
        location->updated = std::nullopt;
        auto decoded = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestLocation>(
            *KeyedArchiver::archivedDataWithRootObject(location));
        EXPECT_EQ(decoded->nickname, std::nullopt);
        EXPECT_EQ(decoded->updated, std::nullopt);
        // The wrong class asked for gives nothing.
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestSearchResult>(
                      *KeyedArchiver::archivedDataWithRootObject(location)),
            nullptr);
    }

    TEST(KeyedArchiveTests, RefusedRecordsUnknownClassesAndCyclesGiveNothingOrThemselves)
    {
        auto refused = std::make_shared<ArchiveTestSearchResult>();
        refused->title = "reject";
        // The exception thrown inside initWithCoder must end as a null result and not reach the
        // caller.
        EXPECT_EQ(
            KeyedUnarchiver::unarchiveObjectWithData(*KeyedArchiver::archivedDataWithRootObject(refused)), nullptr);

        // A record that is not archivable cannot be written.
        EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(std::make_shared<ArchiveTestPlain>()), std::nullopt);

        // An unknown class name in the archive.
        auto result = std::make_shared<ArchiveTestSearchResult>();
        result->title = "renamed";
        auto data = *KeyedArchiver::archivedDataWithRootObject(result);
        std::string bytes(data.begin(), data.end());
        auto at = bytes.find("ArchiveTestSearchResult");
        ASSERT_NE(at, std::string::npos);
        // Changes one letter and keeps the length, so the offsets in the file stay right and the
        // unknown name is the only thing wrong.
        bytes[at] = 'X';
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(Value::Data(bytes.begin(), bytes.end())), nullptr);

        // A cycle comes back as a cycle.
        auto first = std::make_shared<ArchiveTestSearchResult>();
        auto second = std::make_shared<ArchiveTestSearchResult>();
        first->title = "first";
        second->title = "second";
        first->next = second;
        second->next = first;
        auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestSearchResult>(
            *KeyedArchiver::archivedDataWithRootObject(first));
        // Breaks the loop of shared pointers, which would otherwise keep both records alive for
        // good. It must come after archiving, or there would be no cycle in the archive.
        second->next = nullptr;
        ASSERT_TRUE(back);
        auto backSecond = std::dynamic_pointer_cast<ArchiveTestSearchResult>(back->next);
        ASSERT_TRUE(backSecond);
        // Compares the pointers: following next twice must lead back to the same object, not to a
        // copy of it.
        EXPECT_EQ(backSecond->next, back);
        // The records read back hold each other as well, so their loop is broken too, once the
        // last check on it is done.
        backSecond->next = nullptr;
    }

    // Where the offset table names the object at `offset`, pointed past the objects instead.
    bool pointOffsetOutside(Value::Data& data, size_t offset)
    {
        // A binary property list ends with 32 bytes that describe it: the width of an offset at
        // byte 6, the number of objects at bytes 8 to 15 and the start of the offset table at
        // bytes 24 to 31. The data must be at least that long.
        size_t trailer = data.size() - 32;
        size_t offsetSize = data[trailer + 6];
        uint64_t count = 0, table = 0;
        for (size_t i = 0; i < 8; ++i) {
            // These numbers are stored with the highest byte first, so each step shifts what has
            // been gathered and adds the next byte.
            count = (count << 8) | data[trailer + 8 + i];
            table = (table << 8) | data[trailer + 24 + i];
        }
        for (uint64_t index = 0; index < count; ++index) {
            // Entries lie one after another, each offsetSize bytes wide: with a width of 2, entry
            // 5 starts 10 bytes into the table.
            size_t at = table + index * offsetSize;
            uint64_t entry = 0;
            for (size_t i = 0; i < offsetSize; ++i)
                entry = (entry << 8) | data[at + i];
            if (entry != offset)
                continue;
            // Sets the entry to the largest number its width can hold; with two bytes that is
            // 65535. The object's own bytes are left alone, so just the way to it is damaged.
            for (size_t i = 0; i < offsetSize; ++i)
                data[at + i] = 0xff;
            return true;
        }
        // No entry names that offset. Callers should check this, since the data is then unchanged
        // and the test would prove nothing.
        return false;
    }

    TEST(KeyedArchiveTests, TextsReadAsWrittenAndTextThatIsNotUTF8ReadsAsMissing)
    {
        // Stored as single bytes, long and short, and as UTF-16.
        const std::vector<std::string> nicknames { "H", "Home by the sea", "Z\xc3\xbcrich \xe2\x80\x93 12\xc2\xb0", std::string(300, 'a') };
        // Lengths 1, 15 and 300 fall on both sides of what the marker byte can hold: up to 14 the
        // length sits in the marker, from 15 on it follows as a number of its own. The remaining
        // text has a dash outside the single-byte range.
        for (auto& nickname : nicknames) {
            auto location = sampleLocation();
            location->nickname = nickname;
            auto data = KeyedArchiver::archivedDataWithRootObject(location);
            ASSERT_TRUE(data);
            auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestLocation>(*data);
            ASSERT_TRUE(back) << nickname;
            EXPECT_EQ(back->nickname, nickname);
        }
        auto data = *KeyedArchiver::archivedDataWithRootObject(sampleLocation());
        std::string bytes(data.begin(), data.end());
        auto at = bytes.find("\x54Home");
        ASSERT_NE(at, std::string::npos);
        // Single-byte text whose bytes are not UTF-8: that field is missing, the rest is kept.
        auto notUTF8 = data;
        // The marker is at `at`, "H" follows, and this replaces the "o". The marker and its length
        // stay right, so the object is well formed and just its text is bad; that is why one field
        // is lost here and not the whole record.
        notUTF8[at + 2] = 0xff;
        auto back = KeyedUnarchiver::unarchiveObjectOfClassWithData<ArchiveTestLocation>(notUTF8);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->nickname, std::nullopt);
        EXPECT_EQ(back->key, "60.39,5.32");
        // An object the offset table places outside the objects is damage: nothing comes back.
        auto outside = data;
        // `at` is the place of the marker, which is where the offset table says the object begins.
        ASSERT_TRUE(pointOffsetOutside(outside, at));
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(outside));
        EXPECT_FALSE(BinaryPropertyListReader::open(std::string_view(reinterpret_cast<const char*>(outside.data()), outside.size())));
    }

    TEST(KeyedArchiveTests, DamagedAndTruncatedArchivesGiveNothing)
    {
        auto data = *KeyedArchiver::archivedDataWithRootObjects({ sampleLocation() });
        // Starts with no data at all and steps by 7, always short of the full length. The
        // description of a binary property list lies at its very end, so each cut loses at least
        // part of it.
        for (size_t cut = 0; cut < data.size(); cut += 7) {
            Value::Data truncated(data.begin(), data.begin() + static_cast<long>(cut));
            EXPECT_EQ(KeyedUnarchiver::unarchiveObjectsWithData(truncated), std::nullopt) << cut;
        }
        // Flip every byte in turn: whatever comes back, nothing crashes or throws.
        for (size_t i = 0; i < data.size(); ++i) {
            // A new copy for each position, so exactly one byte is wrong at a time.
            auto damaged = data;
            // The mask is not zero, so the byte changes whatever it was: 0x54 becomes 0x0e.
            damaged[i] ^= 0x5a;
            // The results are ignored, since some changes leave a readable archive. Each damaged
            // copy goes through all three ways of reading, because they expect different things at
            // the root.
            KeyedUnarchiver::unarchiveObjectsWithData(damaged);
            KeyedUnarchiver::unarchiveObjectWithData(damaged);
            KeyedUnarchiver::unarchiveValueWithData(damaged);
        }
        // A plain property list is not an archive.
        auto plain = *PropertyList::write(Value::makeDictionary({ { "$top", 1 } }), PropertyList::Format::Binary);
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(plain), nullptr);
    }

} // namespace
} // namespace platform
