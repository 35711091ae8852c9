/*
 * Checks how a postal code's segment is read from the SQLite file `claritas.db` in the main
 * bundle's folder, with found, missing and hostile-looking codes and with no database at all. Each
 * test makes its environment and sets the bundle folder before it first asks for the shared
 * instance, because the database has been opened, or has failed to open, by the time that call
 * returns.
 */
#include "app/ads/Claritas.h"

#include "app/services/NRVMainBundle.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace {

// Runs statements on a database of the test's own, as another program would.
void execute(const std::filesystem::path& database, const char* statements)
{
    sqlite3* connection = nullptr;
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(sqlite3_open(database.c_str(), &connection), SQLITE_OK);
    // An expectation rather than an assertion, so that the connection is still closed when a
    // statement fails.
    EXPECT_EQ(sqlite3_exec(connection, statements, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(connection);
}

} // namespace

TEST(Claritas, LooksUpTheSegmentOfAPostalCodeInTheResourceDatabase)
{
    platform::TestEnvironment env;
    NRVMainBundle::setFolder(std::filesystem::path(NRV_SOURCE_DIR) / "app" / "resources");
    auto claritas = Claritas::sharedInstance();
    ASSERT_TRUE(claritas->isOpen());
    EXPECT_EQ(claritas, Claritas::sharedInstance());
    EXPECT_EQ(claritas->segmentForZip("30301"), "15");
    EXPECT_EQ(claritas->segmentForZip("90210"), "01");
    EXPECT_FALSE(claritas->segmentForZip("00000"));
    EXPECT_FALSE(claritas->segmentForZip(""));
    // The postal code is a bound value, never part of the statement.
    EXPECT_FALSE(claritas->segmentForZip("x' or '1'='1"));
    EXPECT_FALSE(claritas->segmentForZip("30301'; drop table zipmapping; --"));
    EXPECT_EQ(claritas->segmentForZip("30301"), "15");
}

TEST(Claritas, AnswersAFoundSegmentFromItsCache)
{
    platform::TestEnvironment env;
    auto folder = env.sandbox() / "Bundle";
    // SQLite creates a missing database file but not the folder it lies in.
    std::filesystem::create_directories(folder);
    execute(folder / "claritas.db",
        "create table zipmapping (zip text, segment text); insert into zipmapping values ('12345', 'A1');");
    NRVMainBundle::setFolder(folder);

    auto claritas = Claritas::sharedInstance();
    EXPECT_FALSE(claritas->segmentForZip("54321"));
    EXPECT_EQ(claritas->segmentForZip("12345"), "A1");
    // Changes both rows behind the open instance: "12345" was found before and must still answer
    // "A1", while "54321" was missed and must now be read. The update has no condition, so it has
    // to run before the insert for the new row to keep "C3".
    execute(
        folder / "claritas.db", "update zipmapping set segment = 'B2'; insert into zipmapping values ('54321', 'C3');");
    EXPECT_EQ(claritas->segmentForZip("12345"), "A1");
    // A postal code that was not found is asked again.
    EXPECT_EQ(claritas->segmentForZip("54321"), "C3");
}

TEST(Claritas, WithoutTheDatabaseEveryLookupAnswersNothing)
{
    platform::TestEnvironment env;
    // Nothing creates this folder, so there is no file to open.
    NRVMainBundle::setFolder(env.sandbox() / "EmptyBundle");
    auto claritas = Claritas::sharedInstance();
    EXPECT_TRUE(env.log().contains("Could not open db."));
    EXPECT_FALSE(claritas->isOpen());
    EXPECT_FALSE(claritas->segmentForZip("30301"));
}
