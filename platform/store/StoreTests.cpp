/*
 * Tests the object store against real files in a temporary home, first through a context and then
 * on bare SQLite connections. The fixture builds a model from JSON, opens one store file and hands
 * each test a context. Tests save through it and open a second context on the same file, so what
 * they compare has been through the disk and not just through memory. The later tests drive the
 * database class alone through links, refused writes, a full disk and locks. Home, log sink and
 * busy time-out are shared by the process, so they must be set before the files or connections
 * that depend on them.
 */
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"

#include "platform/base/Log.h"
#include "platform/base/LogFile.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

using namespace platform;

namespace {

// Parts count the deletions the store reports to them.
class StoreTestPart : public ManagedObject {
    PLATFORM_OBJECT(StoreTestPart, ManagedObject)
public:
    // Static because the store makes the parts itself and a test has no hand on each instance. It
    // outlives a test, so SetUp empties it.
    static inline std::vector<std::string> s_deletedNames;

protected:
    // The name is still readable here, after the save that removed the row. A part without a name
    // is recorded as empty text, so that it still counts.
    void didSaveDeletion() override { s_deletedNames.push_back(valueForKey("name").stringValue().value_or("")); }
};

// Item points to Part, which this text doesn't define, so it is valid only once merged with
// kPartModel. The two relationships name each other as inverse. Deleting an item deletes its
// parts, while deleting a part only clears the link.
constexpr const char* kItemModel = R"({"entities": [
  {"name": "Item", "attributes": [{"name": "title", "type": "text"}, {"name": "when", "type": "date"},
     {"name": "count", "type": "number"}, {"name": "bytes", "type": "bytes"}],
   "relationships": [{"name": "parts", "destination": "Part", "toMany": true, "inverse": "item", "deleteRule": "cascade"}]}]})";
// The class key makes the store build StoreTestPart objects for this entity. Item has no such key
// and takes its entity name as the class name.
constexpr const char* kPartModel = R"({"entities": [
  {"name": "Part", "class": "StoreTestPart", "attributes": [{"name": "name", "type": "text"}],
   "relationships": [{"name": "item", "destination": "Item", "inverse": "parts", "deleteRule": "nullify"}]}]})";

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Goes through a real bundle folder, so that finding the model files is tested along with reading
// them. Returns null on failure after recording it with EXPECT, since gtest's ASSERT macros can't
// be used in a function that returns a value.
std::shared_ptr<const ManagedObjectModel> modelFromFolder(const std::map<std::string, std::string>& files)
{
    auto folder = Sandbox::temporary() / "bundle";
    // Every call uses the same folder. Without this a model file left by an earlier call, such as
    // C.storemodel, would be merged into the next model as well.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    writeFile(folder / "Info.plist", "");
    for (auto& [name, text] : files)
        writeFile(folder / name, text);
    StoreError error;
    auto model = ManagedObjectModel::mergedModelFromBundle(Bundle(folder), &error);
    EXPECT_TRUE(model) << error.description;
    return model ? std::make_shared<const ManagedObjectModel>(*model) : nullptr;
}

// Each call makes its own coordinator on the same Test.sqlite, so a context from here knows only
// what others have saved. The tests use this to stand for a new launch of the program. Returns
// null when the store is refused, with the reason in error if one is given.
std::shared_ptr<ManagedObjectContext> openContext(
    const std::shared_ptr<const ManagedObjectModel>& model, bool migrate = true, StoreError* error = nullptr)
{
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    // Both options follow the one flag, so a caller gets migration with both or with neither.
    PersistentStoreOptions options { migrate, migrate };
    if (!coordinator->addSQLiteStore(Sandbox::documents() / "Test.sqlite", options, error))
        return nullptr;
    return ManagedObjectContext::create(coordinator);
}

// Reduces fetched objects to one text each, in fetch order, so that a whole result can be compared
// at once. A fetch that failed gives an empty list, just like one that found nothing, and an
// object whose value is not text gives "-".
std::vector<std::string> titles(
    const std::optional<std::vector<std::shared_ptr<ManagedObject>>>& objects, const char* key)
{
    std::vector<std::string> result;
    for (auto& object : objects.value_or(std::vector<std::shared_ptr<ManagedObject>>()))
        result.push_back(object->valueForKey(key).stringValue().value_or("-"));
    return result;
}

// Every test starts with an empty store of items and parts, and with a context that has no
// changes. The helpers only insert into that context; nothing reaches the file until the test
// calls save.
class ObjectStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is static and may hold names from a test that ran before in this process.
        StoreTestPart::s_deletedNames.clear();
        model = modelFromFolder({ { "A.storemodel", kItemModel }, { "B.storemodel", kPartModel } });
        // A fatal failure in SetUp keeps gtest from running the test body, which uses model and
        // context without checking them.
        ASSERT_TRUE(model);
        context = openContext(model);
        ASSERT_TRUE(context);
    }
    std::shared_ptr<ManagedObject> insertItem(const std::string& title)
    {
        auto item = context->insertNewObjectForEntityForName("Item");
        item->setValueForKey(Value(title), "title");
        return item;
    }
    // Links from the item's side; the inverse in the model then gives the part its item. A null
    // item leaves the part without an owner.
    std::shared_ptr<ManagedObject> insertPart(const std::string& name, const std::shared_ptr<ManagedObject>& item)
    {
        auto part = context->insertNewObjectForEntityForName("Part");
        part->setValueForKey(Value(name), "name");
        if (item)
            item->addToManyForKey(part, "parts");
        return part;
    }

    // Declared first, so that the home exists before SetUp writes to it and is destroyed last,
    // after the context has let go of the store in it.
    TestEnvironment env;
    std::shared_ptr<const ManagedObjectModel> model;
    std::shared_ptr<ManagedObjectContext> context;
};

} // namespace

TEST_F(ObjectStore, MergesTheModelFilesOfABundleAndRefusesBrokenOnes)
{
    ASSERT_TRUE(model->entity("Item") && model->entity("Part"));
    EXPECT_EQ(model->entity("Part")->className, "StoreTestPart");
    EXPECT_EQ(model->entity("Item")->className, "Item");
    EXPECT_TRUE(model->entity("Item")->relationship("parts")->isToMany);

    // The same text loads in the fixture, where Part comes from the other file. This shows that
    // relationship targets are checked against the merged whole.
    auto itemOnly = ManagedObjectModel::modelFromJSON(kItemModel);
    EXPECT_FALSE(itemOnly) << "a relationship to an entity of no model";
    // These two have no relationships, so each is valid alone and the merge below can fail only
    // over the repeated name.
    auto part = ManagedObjectModel::modelFromJSON(R"({"entities": [{"name": "Part", "attributes": []}]})");
    auto item = ManagedObjectModel::modelFromJSON(R"({"entities": [{"name": "Item", "attributes": []}]})");
    ASSERT_TRUE(part && item);
    StoreError error;
    EXPECT_FALSE(ManagedObjectModel::modelByMergingModels({ *part, *item, *part }, &error));
    EXPECT_NE(error.description.find("named twice"), std::string::npos);
    // In turn: a top level that is no object, an entity name with a space, an entity name that the
    // store uses for its own model table, an unknown attribute type, and an attribute name that
    // contains a double quote.
    for (const char* broken : { "[]", R"({"entities": [{"name": "a b"}]})", R"({"entities": [{"name": "Z_MODEL"}]})",
             R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "float"}]}]})",
             R"({"entities": [{"name": "A", "attributes": [{"name": "x\"y", "type": "text"}]}]})" })
        EXPECT_FALSE(ManagedObjectModel::modelFromJSON(broken)) << broken;
}

TEST_F(ObjectStore, SavedObjectsComeBackInANewContextAsTheirClassesInStorageOrder)
{
    auto item = insertItem("first");
    // The half second is exact in binary floating point, so the comparison after reloading can ask
    // for equality and still notice a date cut to whole seconds.
    item->setValueForKey(Value(Date(1700000000.5)), "when");
    item->setValueForKey(Value(int64_t(42)), "count");
    item->setValueForKey(Value(Value::Data { 0, 1, 2 }), "bytes");
    // Inserted as b, then a, so that storage order differs from alphabetical order and parts[0]
    // can tell them apart.
    insertPart("b", item);
    insertPart("a", item);
    insertItem("second");
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());

    // A second context on the file, so the values below come from the saved rows and not from the
    // objects set above.
    auto relaunched = openContext(model);
    auto items = relaunched->executeFetchRequest({ "Item", std::nullopt });
    EXPECT_EQ(titles(items, "title"), (std::vector<std::string> { "first", "second" }));
    auto stored = items->front();
    // Value equality is checked rather than text, so a number or date that came back as another
    // kind would fail here.
    EXPECT_EQ(stored->valueForKey("when"), Value(Date(1700000000.5)));
    EXPECT_EQ(stored->valueForKey("count"), Value(int64_t(42)));
    EXPECT_EQ(stored->valueForKey("bytes"), Value(Value::Data { 0, 1, 2 }));
    auto parts = stored->toManyForKey("parts");
    ASSERT_EQ(parts.size(), 2u);
    // The class name in the model has to lead to an object of the C++ class, not just to a plain
    // ManagedObject with the right values.
    EXPECT_TRUE(std::dynamic_pointer_cast<StoreTestPart>(parts[0]));
    EXPECT_EQ(parts[0]->valueForKey("name"), Value("b"));
    // One object per stored row in a context.
    EXPECT_EQ(parts[0]->toOneForKey("item"), stored);
    // Compares pointers: a second fetch must hand out the object already loaded, or edits made
    // through one would be missing from the other.
    EXPECT_EQ(relaunched->executeFetchRequest({ "Item", std::nullopt })->front(), stored);
}

TEST_F(ObjectStore, PredicatesBindTheirValuesAndSeeUnsavedChanges)
{
    // The titles are picked for characters that mean something in SQL text or in LIKE: a quote, a
    // percent sign and an underscore. Items without a date are there to show that a date
    // comparison leaves them out.
    auto early = insertItem("a'b");
    early->setValueForKey(Value(Date(1000)), "when");
    insertItem("100%");
    insertItem("x_y");
    auto later = insertItem("Rain Storm");
    later->setValueForKey(Value(Date(5000)), "when");
    insertItem("xzy");
    insertPart("wheel", early);
    ASSERT_TRUE(context->save());

    struct Case {
        const char* name;
        Predicate predicate;
        std::vector<std::string> expected;
    };
    // In a like pattern only * and ? are wildcards, and letter case is ignored. So x_y must not
    // find xzy, while x?y finds both. Results keep storage order: the in case lists xzy first but
    // gets a'b first. Less than on text does heed case: R sorts before S, but a lower-case a sorts
    // after it, so a'b is missing there. In the and case both dates, 1000 and 5000, are below
    // 9000.
    std::vector<Case> cases {
        { "equal, quote", Predicate::equal("title", Value("a'b")), { "a'b" } },
        { "equal, injection", Predicate::equal("title", Value("x' OR '1'='1")), {} },
        { "like, percent is itself", Predicate::like("title", "100%"), { "100%" } },
        { "like, percent matches nothing else", Predicate::like("title", "%"), {} },
        { "like, underscore is itself", Predicate::like("title", "x_y"), { "x_y" } },
        { "like, question mark is one character", Predicate::like("title", "x?y"), { "x_y", "xzy" } },
        { "like, star and case", Predicate::like("title", "rain*"), { "Rain Storm" } },
        { "like, star in the middle", Predicate::like("title", "*a*"), { "a'b", "Rain Storm" } },
        { "in", Predicate::in("title", { Value("xzy"), Value("a'b"), Value("none") }), { "a'b", "xzy" } },
        { "in, empty", Predicate::in("title", {}), {} },
        { "less than, date", Predicate::lessThan("when", Value(Date(2000))), { "a'b" } },
        { "less than, text", Predicate::lessThan("title", Value("S")), { "100%", "Rain Storm" } },
        { "and",
            Predicate::andPredicate(
                { Predicate::like("title", "*a*"), Predicate::lessThan("when", Value(Date(9000))) }),
            { "a'b", "Rain Storm" } },
    };
    // The cases run in a context that has loaded nothing yet, so the stored rows have to answer
    // them.
    auto relaunched = openContext(model);
    for (auto& testCase : cases)
        EXPECT_EQ(titles(relaunched->executeFetchRequest({ "Item", testCase.predicate }), "title"), testCase.expected)
            << testCase.name;

    // Relationship equality, for a stored object and for one not yet saved.
    auto storedEarly = relaunched->executeFetchRequest({ "Item", Predicate::equal("title", Value("a'b")) })->front();
    EXPECT_EQ(titles(relaunched->executeFetchRequest({ "Part", Predicate::equalObject("item", storedEarly) }), "name"),
        std::vector<std::string> { "wheel" });
    // Neither object is saved, so no row links them and the match below can come only from the
    // context's own state.
    auto fresh = relaunched->insertNewObjectForEntityForName("Item");
    auto spoke = relaunched->insertNewObjectForEntityForName("Part");
    spoke->setValueForKey(Value("spoke"), "name");
    fresh->addToManyForKey(spoke, "parts");
    EXPECT_EQ(titles(relaunched->executeFetchRequest({ "Part", Predicate::equalObject("item", fresh) }), "name"),
        std::vector<std::string> { "spoke" });

    // Unsaved changes decide: a renamed stored object and a new one.
    storedEarly->setValueForKey(Value("renamed"), "title");
    fresh->setValueForKey(Value("a'b"), "title");
    auto found = relaunched->executeFetchRequest({ "Item", Predicate::equal("title", Value("a'b")) });
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front(), fresh);

    StoreError error;
    // An attribute the entity lacks makes the fetch fail with no result, which is different from
    // an empty one.
    EXPECT_FALSE(relaunched->executeFetchRequest({ "Item", Predicate::equal("missing", Value(1)) }, &error));
    EXPECT_FALSE(relaunched->executeFetchRequest({ "Nothing", std::nullopt }, &error));
    EXPECT_EQ(error.code, StoreError::UnknownEntity);
}

TEST_F(ObjectStore, DeletionIsAMarkUntilSavedAndCascadesToParts)
{
    auto item = insertItem("car");
    insertPart("wheel", item);
    insertPart("door", item);
    auto loose = insertPart("loose", nullptr);
    auto other = insertItem("bike");
    auto chain = insertPart("chain", other);
    ASSERT_TRUE(context->save());

    // Marks the item and, through the cascade rule, its parts wheel and door. Neither the file nor
    // the deletion callback is touched until save.
    context->deleteObject(item);
    EXPECT_TRUE(item->isDeleted());
    EXPECT_TRUE(StoreTestPart::s_deletedNames.empty());
    // A fresh context still counts wheel, door, loose and chain, since the file is unchanged.
    EXPECT_EQ(titles(openContext(model)->executeFetchRequest({ "Part", std::nullopt }), "name").size(), 4u);
    // The context that holds the mark already leaves the item out of its fetches.
    EXPECT_EQ(
        titles(context->executeFetchRequest({ "Item", std::nullopt }), "title"), std::vector<std::string> { "bike" });

    ASSERT_TRUE(context->save());
    // The mark stands for a deletion still to be saved, so a successful save clears it.
    EXPECT_FALSE(item->isDeleted());
    // Sorted because the order in which a cascade reports its parts is not something this test
    // wants to pin down.
    std::sort(StoreTestPart::s_deletedNames.begin(), StoreTestPart::s_deletedNames.end());
    EXPECT_EQ(StoreTestPart::s_deletedNames, (std::vector<std::string> { "door", "wheel" }));
    auto relaunched = openContext(model);
    // The cascade follows links only: loose has no item and chain belongs to the bike, so both
    // stay.
    EXPECT_EQ(titles(relaunched->executeFetchRequest({ "Part", std::nullopt }), "name"),
        (std::vector<std::string> { "loose", "chain" }));

    // Deleting a part only clears its link.
    context->deleteObject(chain);
    ASSERT_TRUE(context->save());
    // The item's loaded list must lose the part too, not only the row in the file.
    EXPECT_TRUE(other->toManyForKey("parts").empty());
    EXPECT_EQ(titles(openContext(model)->executeFetchRequest({ "Item", std::nullopt }), "title"),
        std::vector<std::string> { "bike" });
    (void)loose;
}

TEST_F(ObjectStore, AFailedSaveLeavesTheFileAsItWasAndKeepsTheChanges)
{
    insertItem("kept");
    ASSERT_TRUE(context->save());
    {
        // A second connection plants the trigger in the store's file and is closed at the end of
        // the block, before the save that it must disturb.
        auto database
            = SQLiteDatabase::open(Sandbox::documents() / "Test.sqlite", SQLiteDatabase::Mode::ReadWriteCreate);
        // The trigger fires on an update, not on an insert, and only for a part named bad. The
        // save therefore fails once it updates that part's row, and SQLite's message carries the
        // word refused up to the caller.
        ASSERT_TRUE(database->execute("CREATE TRIGGER refuse BEFORE UPDATE ON Part WHEN NEW.name = 'bad' BEGIN SELECT "
                                      "RAISE(ABORT, 'refused'); END"));
    }
    auto item = insertItem("new");
    auto part = insertPart("bad", item);
    StoreError error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code, StoreError::SaveFailed);
    EXPECT_NE(error.description.find("refused"), std::string::npos);
    // The new item had nothing wrong with it, yet it is absent as well: a save is written whole or
    // not at all.
    EXPECT_EQ(titles(openContext(model)->executeFetchRequest({ "Item", std::nullopt }), "title"),
        std::vector<std::string> { "kept" });
    EXPECT_TRUE(part->isInserted());
    // The part must be back in the state of an unsaved object. A key left over from the failed
    // save would name a row that was rolled back.
    EXPECT_EQ(part->primaryKey(), 0);

    // The trigger is still in the file, but its condition no longer holds. Nothing is inserted
    // again, so this save succeeds only if the context kept both changes.
    part->setValueForKey(Value("good"), "name");
    ASSERT_TRUE(context->save());
    auto relaunched = openContext(model);
    EXPECT_EQ(titles(relaunched->executeFetchRequest({ "Item", std::nullopt }), "title"),
        (std::vector<std::string> { "kept", "new" }));
    EXPECT_EQ(
        titles(relaunched->executeFetchRequest({ "Part", std::nullopt }), "name"), std::vector<std::string> { "good" });
}

TEST_F(ObjectStore, AddsNewEntitiesAndAttributesToAnOlderFileAndRefusesOtherDifferences)
{
    insertItem("old");
    ASSERT_TRUE(context->save());
    // Lets go of the context with the old model before the file is opened with a larger one.
    context.reset();

    std::string grown = kItemModel;
    // 33 is the length of the text searched for, so exactly the title attribute is replaced, by
    // itself and a new rating after it. Changing the literal means changing the number.
    grown.replace(grown.find(R"({"name": "title", "type": "text"})"), 33,
        R"({"name": "title", "type": "text"}, {"name": "rating", "type": "number"})");
    auto grownModel = modelFromFolder({ { "A.storemodel", grown }, { "B.storemodel", kPartModel },
        { "C.storemodel", R"({"entities": [{"name": "Tag", "attributes": [{"name": "label", "type": "text"}]}]})" } });
    StoreError error;
    // Runs first, because a successful migration would change the file and leave no difference to
    // refuse.
    EXPECT_FALSE(openContext(grownModel, false, &error)) << "no migration without the options";
    EXPECT_EQ(error.code, StoreError::IncompatibleStore);
    auto migrated = openContext(grownModel, true, &error);
    ASSERT_TRUE(migrated) << error.description;
    auto old = migrated->executeFetchRequest({ "Item", std::nullopt })->front();
    EXPECT_EQ(old->valueForKey("title"), Value("old"));
    // The row was written before the attribute existed, so it reads as null and not as zero.
    EXPECT_TRUE(old->valueForKey("rating").isNull());
    // Writing to the added attribute and to the added entity shows that both have a place in the
    // file, and not only in the model.
    old->setValueForKey(Value(int64_t(5)), "rating");
    migrated->insertNewObjectForEntityForName("Tag")->setValueForKey(Value("new"), "label");
    ASSERT_TRUE(migrated->save());
    migrated.reset();
    EXPECT_EQ(openContext(grownModel)->executeFetchRequest({ "Item", std::nullopt })->front()->valueForKey("rating"),
        Value(int64_t(5)));

    // An attribute of another kind, or one the model lost, cannot be mapped.
    std::string retyped = grown;
    // 34 is again the length of the text searched for. The file now records rating as a number, so
    // a model that calls it text disagrees with the file even with migration allowed.
    retyped.replace(retyped.find(R"("name": "rating", "type": "number")"), 34, R"("name": "rating", "type": "text")");
    auto retypedModel = modelFromFolder({ { "A.storemodel", retyped }, { "B.storemodel", kPartModel },
        { "C.storemodel", R"({"entities": [{"name": "Tag", "attributes": [{"name": "label", "type": "text"}]}]})" } });
    EXPECT_FALSE(openContext(retypedModel, true, &error));
    EXPECT_EQ(error.code, StoreError::IncompatibleStore);
    // The fixture's first model knows neither rating nor Tag. Opening with it would leave stored
    // data without a description, so it is refused.
    EXPECT_FALSE(openContext(model, true, &error)) << "the model lost an entity and an attribute";

    // A file that is not a store.
    writeFile(Sandbox::documents() / "Test.sqlite", "not a database at all, just text that is long enough");
    EXPECT_FALSE(openContext(model, true, &error));
    auto stranger = Sandbox::documents() / "Test.sqlite";
    std::filesystem::remove(stranger);
    // This is a valid database, but it has a table and no record of a model, so it counts as
    // another program's and is not adopted. The temporary connection closes at the end of the
    // statement.
    SQLiteDatabase::open(stranger, SQLiteDatabase::Mode::ReadWriteCreate)->execute("CREATE TABLE other (x)");
    EXPECT_FALSE(openContext(model, true, &error));
    EXPECT_EQ(error.code, StoreError::IncompatibleStore);

    // SQLite's names carry no case, so the model table written in other letters is the store's own.
    std::filesystem::remove(stranger);
    // The table has no rows, so it records no entity yet, and the file opens with migration
    // allowed.
    SQLiteDatabase::open(stranger, SQLiteDatabase::Mode::ReadWriteCreate)
        ->execute("CREATE TABLE z_model (entity TEXT NOT NULL, property TEXT NOT NULL, kind TEXT NOT NULL)");
    EXPECT_TRUE(openContext(model, true, &error)) << error.description;
}

TEST(SQLiteDatabase, BindsEveryKindOfValueAndReportsErrors)
{
    TestEnvironment env;
    auto database = SQLiteDatabase::open(Sandbox::documents() / "values.sqlite", SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(database);
    // The column has no declared type, so SQLite keeps each value in the kind it was bound as. A
    // typed column could convert some of them.
    ASSERT_TRUE(database->execute("CREATE TABLE t (v)"));
    // The text would end the statement if it were pasted into the SQL. The last value is an empty
    // byte string, which must come back as bytes and not as null, although SQLite binds null when
    // it is handed a null pointer for the data.
    std::vector<Value> values { Value(), Value(int64_t(-7)), Value(2.5), Value("a'b\"; drop table t; --"),
        Value(Value::Data { 0, 255 }), Value(Value::Data {}) };
    for (auto& value : values)
        ASSERT_TRUE(database->execute("INSERT INTO t (v) VALUES (?)", { value }));
    // Ordered by rowid, which here is the order of insertion, so row and value can be compared by
    // index.
    auto rows = database->query("SELECT v FROM t ORDER BY rowid");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), values.size());
    for (size_t index = 0; index < values.size(); ++index)
        EXPECT_EQ((*rows)[index]["v"], values[index]) << index;
    // An array has no SQLite counterpart, so the statement has to fail rather than store something
    // in its place.
    EXPECT_FALSE(database->execute("INSERT INTO t (v) VALUES (?)", { Value::makeArray({ Value(1) }) }));
    EXPECT_FALSE(database->query("SELECT missing FROM nowhere"));
    EXPECT_NE(database->lastErrorMessage().find("nowhere"), std::string::npos) << database->lastErrorMessage();
    // Read-only mode doesn't create a file, and the reason is given through message because there
    // is no database object to ask.
    std::string message;
    EXPECT_FALSE(
        SQLiteDatabase::open(Sandbox::documents() / "missing.sqlite", SQLiteDatabase::Mode::ReadOnly, &message));
    EXPECT_FALSE(message.empty());
}

TEST(SQLiteDatabase, TellsConstraintFailuresAndUnusableFilesApart)
{
    TestEnvironment env;
    auto database = SQLiteDatabase::open(Sandbox::documents() / "keys.sqlite", SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(database);
    EXPECT_EQ(SQLiteDatabase::Integrity::Sound, database->checkIntegrity());
    ASSERT_TRUE(database->execute("CREATE TABLE k (id primary key)"));
    ASSERT_TRUE(database->execute("INSERT INTO k (id) VALUES (?)", { Value("a") }));
    // The same key a second time breaks the primary key, which is what sets the constraint answer.
    EXPECT_FALSE(database->execute("INSERT INTO k (id) VALUES (?)", { Value("a") }));
    EXPECT_TRUE(database->lastErrorIsConstraintFailure());
    // A failure of another kind right after it shows that the answer describes the latest error
    // and doesn't stick.
    EXPECT_FALSE(database->execute("INSERT INTO nowhere (id) VALUES (?)", { Value("a") }));
    EXPECT_FALSE(database->lastErrorIsConstraintFailure());

    // Any file opens; one that is not a database is found out by the check.
    auto path = Sandbox::documents() / "text.sqlite";
    // SQLite reads the header on first use and not on opening, so 4096 bytes of text open without
    // complaint.
    std::ofstream(path) << std::string(4096, 'x');
    auto text = SQLiteDatabase::open(path, SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(text);
    EXPECT_EQ(SQLiteDatabase::Integrity::Damaged, text->checkIntegrity());
    // Damage and a busy file must not be confused, since a caller can wait for the one but not for
    // the other.
    EXPECT_FALSE(text->lastErrorIsBusy());
}

namespace {

// Reads in binary mode so that no byte is converted. A file that can't be opened gives an empty
// string.
std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Collects what is told to the person running the program while it lives.
class ToldLines {
public:
    // The sink is installed while m_previous is being set up, and it captures this. The object
    // must therefore stay where it is for as long as the sink is in place.
    ToldLines()
        : m_previous(setTellSink([this](std::string_view line) { m_lines.emplace_back(line); }))
    {
    }
    // Puts the former sink back before m_lines is destroyed, so no later line is written into a
    // list that is gone.
    ~ToldLines() { setTellSink(std::move(m_previous)); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    // Must stay above m_previous: members are built in this order, and a line could arrive as soon
    // as the sink is installed.
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

} // namespace

// The folders above a store are the person's and may be links; a link at the store's own name or at
// a companion's is set aside, the store works, and the person's file it led to keeps its bytes.
TEST(SQLiteDatabase, AStoreOpensWhereverItsFoldersLieAndSetsAsideLinksInItsPlace)
{
    enum class Reach { Plain, HomeThroughALink, BelowALinkedFolder };
    struct Case {
        const char* name;
        Reach reach;
        std::optional<std::string> linkAt; // a suffix of the store's name, "" for the name itself
        bool isWriteAheadLog;
    };
    // The flag picks the journal mode, because -journal is used only with a rollback journal, and
    // -wal and -shm only with a write-ahead log. A link at a name that SQLite never opens in the
    // chosen mode would test nothing.
    const Case cases[] {
        { "home named through a link", Reach::HomeThroughALink, std::nullopt, false },
        { "store below a linked folder", Reach::BelowALinkedFolder, std::nullopt, true },
        { "link at the store's name", Reach::Plain, "", false },
        { "link at its journal", Reach::Plain, "-journal", false },
        { "link at its write-ahead log", Reach::Plain, "-wal", true },
        { "link at the log's index", Reach::Plain, "-shm", true },
        { "link at its journal, home through a link", Reach::HomeThroughALink, "-journal", false },
    };
    TestEnvironment env;
    int number = 0;
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own numbered folder, so links and files set aside in one can't be met
        // in the next.
        auto folder = env.sandbox() / ("case-" + std::to_string(++number));
        auto real = folder / "real";
        std::filesystem::create_directories(real / "deep");
        std::filesystem::path store;
        // setHome comes before documents() in the first two branches, because the path is derived
        // from the home in force. In the third the store lies outside the documents folder and is
        // reached through linked/deep, which leads to the folder made above.
        switch (testCase.reach) {
        case Reach::Plain:
            Sandbox::setHome(real);
            store = Sandbox::documents() / "store.sqlite";
            break;
        case Reach::HomeThroughALink:
            std::filesystem::create_directory_symlink(real, folder / "home");
            Sandbox::setHome(folder / "home");
            store = Sandbox::documents() / "store.sqlite";
            break;
        case Reach::BelowALinkedFolder:
            std::filesystem::create_directory_symlink(real, folder / "linked");
            Sandbox::setHome(env.sandbox());
            store = folder / "linked" / "deep" / "store.sqlite";
            break;
        }
        auto persons = folder / "persons";
        {
            // A database of the person's, which SQLite would gladly write were the link followed.
            auto theirs = SQLiteDatabase::open(persons, SQLiteDatabase::Mode::ReadWriteCreate);
            ASSERT_TRUE(theirs && theirs->execute("CREATE TABLE mine (x)"));
        }
        // Taken after the block has closed the person's database, so the bytes are final and any
        // later difference comes from the store.
        auto before = bytesOf(persons);
        auto linked = store;
        if (testCase.linkAt) {
            // Appends to the file name without a separator: store.sqlite becomes store.sqlite-wal.
            // With / it would name a file inside the store.
            linked += *testCase.linkAt;
            std::filesystem::create_symlink(persons, linked);
        }
        std::string message;
        auto database = SQLiteDatabase::open(store, SQLiteDatabase::Mode::ReadWriteCreate, &message);
        ASSERT_TRUE(database) << message;
        // Switching to the log makes the writes below use the -wal and -shm files. SQLite answers
        // with the mode now in force, so the check proves that the switch took place.
        if (testCase.isWriteAheadLog) {
            ASSERT_EQ(database->query("PRAGMA journal_mode=WAL")->front()["journal_mode"], Value("wal"));
        }
        EXPECT_TRUE(database->execute("CREATE TABLE kept (x)"));
        EXPECT_TRUE(database->execute("INSERT INTO kept (x) VALUES (?)", { Value("row") }));
        // The new connection is opened before the assignment lets go of the old one, and the row
        // is then read through the new one.
        database = SQLiteDatabase::open(store, SQLiteDatabase::Mode::ReadWriteCreate, &message);
        ASSERT_TRUE(database) << message;
        auto rows = database->query("SELECT x FROM kept");
        ASSERT_TRUE(rows) << database->lastErrorMessage();
        EXPECT_EQ(rows->size(), 1u);
        // Closed before the files are compared, so that whatever SQLite writes on closing is
        // covered by the checks too.
        database = nullptr;

        EXPECT_EQ(bytesOf(persons), before);
        // symlink_status looks at the name itself. The plain status call would follow a link and
        // also report a regular file for one that is still there.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(store)));
        if (testCase.linkAt) {
            // Holds whether the name is now a real file or is gone, as a journal is after its
            // transaction. The next check finds the link itself under the name for files set
            // aside.
            EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(linked)));
            EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(damagedFilePath(linked))));
        }
    }
}

// A store to be written that still cannot be opened is told once, naming it and why; one that a
// home refusing writes cannot make is not, for the home's own line says so.
TEST(SQLiteDatabase, AStoreThatCannotBeOpenedIsToldOnceNamingWhy)
{
    TestEnvironment env;
    ToldLines told;
    // Beyond the path that SQLite takes, well within the system's.
    auto folder = env.sandbox();
    // Six names of 100 characters with their separators add 606 to the path, past SQLite's usual
    // limit of 512. Each name stays below the common limit of 255, so the folders themselves can
    // be made.
    for (int depth = 0; depth < 6; ++depth)
        folder /= std::string(100, 'x');
    std::filesystem::create_directories(folder);
    auto store = folder / "store.sqlite";
    std::string message;
    EXPECT_FALSE(SQLiteDatabase::open(store, SQLiteDatabase::Mode::ReadWriteCreate, &message));
    EXPECT_NE(message.find("bytes long"), std::string::npos) << message;
    // The same store fails again without adding a line; the count of one below covers both
    // attempts.
    EXPECT_FALSE(SQLiteDatabase::open(store, SQLiteDatabase::Mode::ReadWriteCreate));
    ASSERT_EQ(told.lines().size(), 1u);
    EXPECT_NE(told.lines().front().find(store.string()), std::string::npos) << told.lines().front();
    EXPECT_NE(told.lines().front().find(message), std::string::npos) << told.lines().front();

    // A folder in the store's place.
    auto occupied = env.sandbox() / "occupied.sqlite";
    // Another path, so it gets a line of its own and the total becomes two.
    std::filesystem::create_directory(occupied);
    EXPECT_FALSE(SQLiteDatabase::open(occupied, SQLiteDatabase::Mode::ReadWriteCreate, &message));
    ASSERT_EQ(told.lines().size(), 2u);
    EXPECT_NE(told.lines().back().find("occupied.sqlite"), std::string::npos) << told.lines().back();

    // Asking to read a file that isn't there is not reported, since no store was to be written.
    // The count at the end covers this and the refused home together.
    EXPECT_FALSE(SQLiteDatabase::open(env.sandbox() / "missing.sqlite", SQLiteDatabase::Mode::ReadOnly));
    Sandbox::refuseWritesForTheRun(EROFS);
    EXPECT_FALSE(SQLiteDatabase::open(Sandbox::documents() / "new.sqlite", SQLiteDatabase::Mode::ReadWriteCreate));
    EXPECT_EQ(told.lines().size(), 2u);
}

// In a home that refuses writes a kept store is read as it is and refuses changes, and none is
// made where there was none.
TEST(SQLiteDatabase, AHomeThatRefusesWritesHasItsStoresReadAsTheyAre)
{
    TestEnvironment env;
    auto kept = Sandbox::documents() / "kept.sqlite";
    {
        auto database = SQLiteDatabase::open(kept, SQLiteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(database && database->execute("CREATE TABLE k (id)"));
        ASSERT_TRUE(database->execute("INSERT INTO k (id) VALUES (?)", { Value("a") }));
    }
    // Listed after the block has closed the store, so no companion file of an open connection is
    // in the list that is compared at the end.
    auto names = FileManager::defaultManager()->contentsOfDirectoryAtPath(Sandbox::documents());
    Sandbox::refuseWritesForTheRun(ENOSPC);
    // Asks for writing as a program would in any home. The open still succeeds and reading works;
    // only the change further down is refused.
    auto database = SQLiteDatabase::open(kept, SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(database);
    auto rows = database->query("SELECT id FROM k");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
    EXPECT_FALSE(database->execute("INSERT INTO k (id) VALUES (?)", { Value("b") }));
    std::string message;
    EXPECT_FALSE(
        SQLiteDatabase::open(Sandbox::documents() / "new.sqlite", SQLiteDatabase::Mode::ReadWriteCreate, &message));
    EXPECT_FALSE(message.empty());
    // Neither the store that could not be made nor the reading of the kept one may leave a file
    // behind, not even a journal.
    EXPECT_EQ(FileManager::defaultManager()->contentsOfDirectoryAtPath(Sandbox::documents()), names);
}

// A disk that fills during the run: the first write it refuses, by whichever writer, is told once,
// and from then on the home is left as it is even when room comes back: the kept files, the log and
// a store opened before. The store answers from what it holds and passes its check; the log's lines
// are kept for the run's copy. Skipped where no mount is allowed.
TEST(SQLiteDatabase, ADiskThatFillsDuringTheRunIsToldOnceAndLeftAsItIs)
{
    // The body returns what went wrong as text, and the test judges that text afterwards. Failures
    // are added up rather than ending the run, except where the setup itself fails and the rest
    // would mean nothing.
    auto failures = SmallDisk::runInChild([]() -> std::string {
        TestEnvironment env;
        auto home = env.sandbox() / "disk";
        // 256 KiB is enough for the log, a small store and a short file, and small enough to fill
        // quickly.
        SmallDisk::Mounted disk(home, 256 * 1024);
        Sandbox::setHome(home);
        std::vector<std::string> told;
        setTellSink([&told](std::string_view line) { told.emplace_back(line); });
        logToNewFile(Sandbox::library() / "norvane.log");
        auto files = FileManager::defaultManager();
        auto kept = Sandbox::caches() / "kept.txt";
        auto database
            = SQLiteDatabase::open(Sandbox::documents() / "kept.sqlite", SQLiteDatabase::Mode::ReadWriteCreate);
        // The kept row and the kept file must exist before the disk is full, as the later checks
        // compare against them.
        if (!database || !database->execute("CREATE TABLE k (v)")
            || !database->execute("INSERT INTO k (v) VALUES ('before')")
            || !files->writeStringToPathAtomically("before", kept))
            return "the home could not be filled in";
        log("before the disk filled");
        if (!disk.refuse(SmallDisk::Fault::Full))
            return "the disk could not be filled";

        std::string failures;
        // This has to be the first write after the disk is full, because the single line told to
        // the person is expected to name large.txt.
        if (files->writeStringToPathAtomically(std::string(64 * 1024, 'x'), Sandbox::caches() / "large.txt"))
            failures += "a full disk took a file\n";
        // The room comes back; the home stays refused for the run.
        std::filesystem::remove(home / ".filler");
        // Taken after the filler is gone; otherwise its removal would itself show up as a change
        // at the end.
        auto before = SmallDisk::contentsOf(home);
        // Each of the three calls has to report failure. They cover replacing, removing and
        // creating, all of which would find room now.
        if (files->writeStringToPathAtomically("after", kept) || files->removeItemAtPath(kept)
            || files->createDirectoryAtPathWithIntermediateDirectories(Sandbox::caches() / "AppCache", true))
            failures += "a kept file or folder changed after the refusal\n";
        log("after the disk filled");
        // The connection was opened while the home still took writes, so the refusal must reach
        // connections that are already open.
        if (database->execute("INSERT INTO k (v) VALUES ('after')"))
            failures += "the store took a row after the refusal\n";
        {
            // Whether the delete itself fails is left open; what counts is that it can't be
            // committed. The block ends the transaction, so the query after it sees the row again.
            SQLiteTransaction transaction(*database);
            database->execute("DELETE FROM k");
            if (transaction.commit())
                failures += "the store committed a change after the refusal\n";
        }
        auto rows = database->query("SELECT v FROM k");
        if (!rows || rows->size() != 1)
            failures += "the store does not answer with what it held\n";
        if (database->checkIntegrity() != SQLiteDatabase::Integrity::Sound)
            failures += "the store fails its check\n";
        if (SmallDisk::contentsOf(home) != before)
            failures += "the home changed after the refusal\n";
        // One line for all the refusals above, and it must carry the path of the first one and the
        // system's text for a full disk.
        if (told.size() != 1 || told[0].find("Library/Caches/large.txt") == std::string::npos
            || told[0].find(std::strerror(ENOSPC)) == std::string::npos)
            failures += "told " + std::to_string(told.size()) + " lines: " + (told.empty() ? "" : told[0]) + "\n";
        // Lies beside the mounted disk and not on it, so the copy can be written although the home
        // is refused.
        auto copy = env.sandbox() / "norvane.log";
        if (!copyRunLogTo(copy))
            failures += "the run's log could not be copied\n";
        std::ifstream stream(copy);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        std::string lines((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // The second line was logged after the home stopped taking writes, so it can be in the
        // copy only if the log kept it elsewhere.
        if (lines.find("before the disk filled\n") == std::string::npos
            || lines.find("after the disk filled\n") == std::string::npos)
            failures += "the run's copy of its log lacks its lines: " + lines + "\n";
        return failures;
    });
    // No value at all means that the body could not run, while an empty text means that it ran and
    // found nothing wrong.
    if (!failures)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ("", *failures);
}

TEST(SQLiteDatabase, ALockIsWaitedForAndNeverTakenForDamage)
{
    TestEnvironment env;
    using namespace std::chrono_literals;
    auto path = Sandbox::documents() / "locked.sqlite";
    auto holder = SQLiteDatabase::open(path, SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(holder && holder->execute("CREATE TABLE t (v)"));

    // A transaction not committed leaves nothing behind.
    {
        // Left without a commit, so the destructor has to roll back. This also clears the way for
        // the plain BEGIN below, which SQLite refuses inside an open transaction.
        SQLiteTransaction transaction(*holder);
        ASSERT_TRUE(transaction.isOpen());
        ASSERT_TRUE(holder->execute("INSERT INTO t (v) VALUES (1)"));
    }
    EXPECT_TRUE(holder->query("SELECT v FROM t")->empty());

    // An exclusive lock, in the default journal mode, keeps other connections from reading as
    // well. It is held until the thread further down commits.
    ASSERT_TRUE(holder->execute("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(holder->execute("INSERT INTO t (v) VALUES (2)"));
    // Set before the connection is opened. The time-out is kept short because this one is meant to
    // give up.
    SQLiteDatabase::setBusyTimeout(20ms);
    auto waiting = SQLiteDatabase::open(path, SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(waiting);
    // A check that can't read the file because of a lock must say so. Calling it damaged could
    // lead a caller to set aside a store that is whole.
    EXPECT_EQ(SQLiteDatabase::Integrity::Busy, waiting->checkIntegrity());
    EXPECT_TRUE(waiting->lastErrorIsBusy()) << waiting->lastErrorMessage();
    SQLiteTransaction blocked(*waiting);
    EXPECT_FALSE(blocked.isOpen());
    EXPECT_TRUE(waiting->lastErrorIsBusy());

    // A lock let go within the busy time-out is waited for.
    SQLiteDatabase::setBusyTimeout(10s);
    // Opened while the lock is still held, so the wait takes place in the check and not before it.
    auto patient = SQLiteDatabase::open(path, SQLiteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(patient);
    // The lock goes after about 50 ms: longer than the 20 ms that failed above, and far within the
    // 10 s allowed now.
    std::thread committer([&] {
        std::this_thread::sleep_for(50ms);
        holder->execute("COMMIT");
    });
    // An EXPECT and not an ASSERT, because returning before the join would destroy a running
    // thread and end the process.
    EXPECT_EQ(SQLiteDatabase::Integrity::Sound, patient->checkIntegrity());
    committer.join();
    // One row, the 2 just committed; the 1 from the first transaction was rolled back.
    EXPECT_EQ(1u, patient->query("SELECT v FROM t")->size());
    // The setting is static and would otherwise carry over into tests that run later in the same
    // process.
    SQLiteDatabase::setBusyTimeout(SQLiteDatabase::kDefaultBusyTimeout);
}
