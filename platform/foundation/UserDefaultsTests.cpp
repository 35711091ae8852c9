/*
 * Checks a key-value settings store from typed access in memory, through saving to a property list
 * file, to reading that file back at a later start. Each test creates a TestEnvironment before it
 * asks for the shared store, and anything the store should find at its start, such as a bundle or
 * a damaged file, is put in place before that first request. To see what is on disk rather than in
 * memory, a test either builds a second UserDefaults on the same path or synchronizes, resets the
 * shared one and asks for it again.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/DamagedPropertyLists.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace platform {
namespace {

    TEST(UserDefaultsTests, GetSetRemoveOfEveryKind)
    {
        TestEnvironment env;
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->setObjectForKey(Value::Data { 1, 2 }, "data");
        defaults->setObjectForKey("text", "string");
        defaults->setIntegerForKey(42, "integer");
        defaults->setBoolForKey(true, "bool");
        defaults->setDoubleForKey(2.5, "double");
        defaults->setObjectForKey(Date(1000), "date");
        defaults->setObjectForKey(Value::makeArray({ "a", "b" }), "array");
        defaults->setObjectForKey(Value::makeDictionary({ { "k", 1 } }), "dictionary");

        EXPECT_EQ(defaults->dataForKey("data"), (Value::Data { 1, 2 }));
        EXPECT_EQ(defaults->stringForKey("string"), "text");
        EXPECT_EQ(defaults->integerForKey("integer"), 42);
        EXPECT_TRUE(defaults->boolForKey("bool"));
        EXPECT_EQ(defaults->doubleForKey("double"), 2.5);
        EXPECT_EQ(defaults->dateForKey("date"), Date(1000));
        EXPECT_EQ(defaults->stringArrayForKey("array"), (std::vector<std::string> { "a", "b" }));
        EXPECT_EQ(defaults->dictionaryForKey("dictionary")->optionalInt64("k"), 1);

        // Conversions the platform makes, and what a missing or wrong kind answers.
        EXPECT_EQ(defaults->stringForKey("integer"), "42");
        // Numbers turn into text, but a container does not: the answer is empty rather than some
        // printed form of the array.
        EXPECT_EQ(defaults->stringForKey("array"), std::nullopt);
        defaults->setObjectForKey(" 17abc", "numberText");
        // Leading spaces are skipped and reading stops at the first character that is not a digit,
        // so " 17abc" gives 17 rather than 0.
        EXPECT_EQ(defaults->integerForKey("numberText"), 17);
        defaults->setObjectForKey("YES", "yesText");
        EXPECT_TRUE(defaults->boolForKey("yesText"));
        // The number and bool getters cannot tell a missing key from a stored 0 or false;
        // hasObjectForKey can.
        EXPECT_EQ(defaults->integerForKey("missing"), 0);
        EXPECT_FALSE(defaults->boolForKey("missing"));
        EXPECT_EQ(defaults->arrayForKey("string"), std::nullopt);

        EXPECT_TRUE(defaults->hasObjectForKey("string"));
        defaults->removeObjectForKey("string");
        EXPECT_FALSE(defaults->hasObjectForKey("string"));
        // Storing an empty Value acts as a removal, so the key is gone rather than present with
        // nothing in it.
        defaults->setObjectForKey(Value(), "integer");
        EXPECT_FALSE(defaults->hasObjectForKey("integer"));
        // Eight keys were set at first and two more for the text conversions; removing "string"
        // and "integer" leaves 10 - 2 = 8.
        EXPECT_EQ(defaults->allKeys().size(), 8u);
    }

    TEST(UserDefaultsTests, ValuesSurviveARelaunch)
    {
        TestEnvironment env;
        // The main bundle is chosen before the store is first asked for, because the file name
        // expected below belongs to this bundle.
        Bundle::setMainBundlePath(std::filesystem::path(NRV_TESTDATA_DIR) / "TestApp.bundle");
        auto defaults = UserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults->filePath(), Sandbox::preferences() / "com.example.testapp.plist");
        defaults->setObjectForKey("kept", "favoriteLocationData");
        // The fraction matters: a file format that kept only whole numbers for dates would fail
        // the comparison after the relaunch.
        defaults->setObjectForKey(Date(12.5), "lastRefresh");
        ASSERT_TRUE(defaults->synchronize());

        // Dropping the shared store stands in for quitting. The inequality below shows that a new
        // object answers, so its values must come from the file and not from the old one's memory.
        UserDefaults::resetStandardUserDefaults();
        auto relaunched = UserDefaults::standardUserDefaults();
        EXPECT_NE(relaunched, defaults);
        EXPECT_EQ(relaunched->stringForKey("favoriteLocationData"), "kept");
        EXPECT_EQ(relaunched->dateForKey("lastRefresh"), Date(12.5));

    }

    TEST(UserDefaultsTests, ADamagedFileIsSetAsideAndTheNextStartIsClean)
    {
        for (auto& damaged : damagedPropertyLists()) {
            SCOPED_TRACE(damaged.name);
            // A new environment for every sample keeps the cases apart; otherwise the exact log
            // count of 1 would include messages from earlier samples.
            TestEnvironment env;
            auto file = UserDefaults::standardFilePath();
            auto files = FileManager::defaultManager();
            std::filesystem::create_directories(file.parent_path());
            // The damaged bytes must be in place before standardUserDefaults is called, since the
            // store reads its file when it is created.
            ASSERT_TRUE(files->writeStringToPathAtomically(damaged.bytes, file));
            auto defaults = UserDefaults::standardUserDefaults();
            EXPECT_TRUE(defaults->allKeys().empty());
            EXPECT_EQ(env.log().count("User defaults file could not be read"), 1u);
            EXPECT_FALSE(files->fileExistsAtPath(file));
            // The bytes are compared in full: the file is moved out of the way under another name,
            // neither repaired nor cut short.
            EXPECT_EQ(files->contentsAtPath(damagedFilePath(file)),
                Value::Data(damaged.bytes.begin(), damaged.bytes.end()))
                << "kept for a person to look at";

            // The next start finds no damaged file in its way and keeps what this one saved.
            defaults->setObjectForKey("kept", "favoriteLocationData");
            ASSERT_TRUE(defaults->synchronize());
            UserDefaults::resetStandardUserDefaults();
            // Clears the message logged by the first start, so the check below sees only what the
            // second start writes.
            env.log().clear();
            EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("favoriteLocationData"), "kept");
            EXPECT_FALSE(env.log().contains("could not be read"));
        }
    }

    TEST(UserDefaultsTests, APipeInTheFilesPlaceIsSetAsideWithoutWaiting)
    {
        TestEnvironment env;
        auto file = UserDefaults::standardFilePath();
        std::filesystem::create_directories(file.parent_path());
        // Reading a pipe that nobody writes would wait for ever.
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        // If the store tried to read the pipe, this call would not return and the test would hang
        // instead of failing an expectation.
        auto defaults = UserDefaults::standardUserDefaults();
        EXPECT_TRUE(defaults->allKeys().empty());
        EXPECT_EQ(env.log().count("User defaults file could not be read"), 1u);
        // The pipe itself has been moved, which leaves its old path free for the ordinary file
        // that synchronize creates below.
        EXPECT_TRUE(std::filesystem::is_fifo(damagedFilePath(file)));
        defaults->setObjectForKey("kept", "favoriteLocationData");
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }

    TEST(UserDefaultsTests, FreshForEachTest)
    {
        TestEnvironment env;
        EXPECT_TRUE(UserDefaults::standardUserDefaults()->allKeys().empty());
        EXPECT_EQ(UserDefaults::standardUserDefaults()->preferredLanguages(), std::vector<std::string> { "en" });
    }

    TEST(UserDefaultsTests, FailedSynchronizeKeepsTheOldFile)
    {
        TestEnvironment env;
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->setObjectForKey("first", "key");
        ASSERT_TRUE(defaults->synchronize());
        defaults->setObjectForKey("second", "key");
        // Arms a failure for the next write only, which is the one made by the synchronize that
        // follows.
        FileManager::defaultManager()->failNextOperation(FileManager::Operation::Write);
        EXPECT_FALSE(defaults->synchronize());
        // The second store reads the file and finds the earlier value, while the first still holds
        // the newer one in memory. A failed save therefore loses neither.
        EXPECT_EQ(UserDefaults(defaults->filePath()).stringForKey("key"), "first");
        EXPECT_EQ(defaults->stringForKey("key"), "second");
    }

    TEST(UserDefaultsTests, ABurstOfChangesIsWrittenOnceSoonAfterAndAtOnceInTheBackground)
    {
        TestEnvironment env;
        auto defaults = UserDefaults::standardUserDefaults();
        auto fileManager = FileManager::defaultManager();
        for (int i = 0; i < 5; ++i)
            defaults->setIntegerForKey(i, "count");
        // Runs the work that is ready without moving the clock on, so a write still waiting for
        // its delay must not have happened.
        env.runUntilIdle();
        EXPECT_FALSE(fileManager->fileExistsAtPath(defaults->filePath())) << "nothing written before the delay";
        env.fastForwardBy(UserDefaults::kWriteDelay);
        // The loop stored 0 to 4 under one key, so the file must hold the last value, 4.
        EXPECT_EQ(UserDefaults(defaults->filePath()).integerForKey("count"), 4);

        // Nothing changed: no write (a file removed by hand stays removed).
        ASSERT_TRUE(fileManager->removeItemAtPath(defaults->filePath()));
        // Having nothing to write counts as success. Removing the file first makes an unneeded
        // write visible, as it would bring the file back.
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_FALSE(fileManager->fileExistsAtPath(defaults->filePath()));

        // Going to the background writes at once.
        defaults->setObjectForKey("late", "text");
        // The clock is not moved between this post and the check, so the write has to happen while
        // the notification is being delivered.
        NotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidEnterBackgroundNotification);
        EXPECT_EQ(UserDefaults(defaults->filePath()).stringForKey("text"), "late");
    }

    // Real threads: changes and writes from several threads at once. Writes land in order, so
    // once every thread is done the file holds every thread's last change, with no write after.
    TEST(UserDefaultsTests, ConcurrentChangesAndWritesLoseNothing)
    {
        TestEnvironment env;
        auto defaults = UserDefaults::standardUserDefaults();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([defaults, t] {
                for (int i = 0; i < 20; ++i) {
                    defaults->setIntegerForKey(i, "thread" + std::to_string(t));
                    // Each thread writes its own range, 3000 to 3019 for t = 3, so a value here
                    // shows which thread stored it.
                    defaults->setIntegerForKey(t * 1000 + i, "shared");
                    defaults->synchronize();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Read only after the joins, through a new store, so the values come from the file. No
        // further synchronize is made that could hide a lost write.
        UserDefaults written(defaults->filePath());
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(written.integerForKey("thread" + std::to_string(t)), 19);
        // Which thread stores last is not fixed, so the file is compared with memory instead of
        // with a set number.
        EXPECT_EQ(written.integerForKey("shared"), defaults->integerForKey("shared"));
    }

    // Real threads: setters and getters from several threads at once stay consistent.
    TEST(UserDefaultsTests, ThreadSafe)
    {
        TestEnvironment env;
        auto defaults = UserDefaults::standardUserDefaults();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([defaults, t] {
                for (int i = 0; i < 200; ++i) {
                    defaults->setIntegerForKey(i, "thread" + std::to_string(t));
                    // The results of both reads are ignored; they are here to run while other
                    // threads change the same store, "thread0" being a key that the first thread
                    // keeps rewriting.
                    defaults->integerForKey("thread0");
                    defaults->dictionaryRepresentation();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Each key has a single writer that counts up to 199, so the final values are certain
        // however the threads interleave.
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(defaults->integerForKey("thread" + std::to_string(t)), 199);
    }

} // namespace
} // namespace platform
