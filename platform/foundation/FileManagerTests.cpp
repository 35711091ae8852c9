#include "platform/foundation/FileManager.h"

#include "platform/base/Sandbox.h"
#include "platform/testing/TestEnvironment.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace platform {
namespace {

    namespace fs = std::filesystem;

    Value::Data bytes(const std::string& text) { return Value::Data(text.begin(), text.end()); }

    TEST(FileManagerTests, SandboxFoldersAndFolderCreation)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        for (auto& folder : { Sandbox::caches(), Sandbox::documents(), Sandbox::library(), Sandbox::preferences(),
                 Sandbox::temporary() }) {
            bool isDirectory = false;
            EXPECT_TRUE(manager->fileExistsAtPathIsDirectory(folder, &isDirectory)) << folder;
            EXPECT_TRUE(isDirectory);
        }
        auto deep = Sandbox::caches() / "a" / "b" / "c";
        FileError error;
        EXPECT_FALSE(manager->createDirectoryAtPathWithIntermediateDirectories(deep, false, &error));
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_NE(error.description.find("Could not create the folder"), std::string::npos);
        EXPECT_TRUE(manager->createDirectoryAtPathWithIntermediateDirectories(deep, true));
        EXPECT_TRUE(manager->createDirectoryAtPathWithIntermediateDirectories(deep, true));
        EXPECT_FALSE(manager->createDirectoryAtPathWithIntermediateDirectories(deep, false));
        EXPECT_TRUE(manager->createDirectoryAtPathWithIntermediateDirectories(Sandbox::caches() / "one", false));
    }

    TEST(FileManagerTests, ReadWriteMoveCopyRemoveList)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto folder = Sandbox::caches() / "AppCache";
        ASSERT_TRUE(manager->createDirectoryAtPathWithIntermediateDirectories(folder, true));
        auto file = folder / "place.LocationCache";
        EXPECT_FALSE(manager->fileExistsAtPath(file));
        EXPECT_EQ(manager->contentsAtPath(file), std::nullopt);

        ASSERT_TRUE(manager->writeDataToPathAtomically(bytes("first"), file));
        EXPECT_TRUE(manager->isReadableFileAtPath(file));
        EXPECT_EQ(manager->contentsAtPath(file), bytes("first"));
        ASSERT_TRUE(manager->writeDataToPathAtomically(bytes("plain"), file, false));
        EXPECT_EQ(manager->contentsAtPath(file), bytes("plain"));
        EXPECT_EQ(manager->fileSizeAtPath(file), 5u);
        EXPECT_TRUE(manager->creationDateOfItemAtPath(file));

        auto copy = folder / "copy";
        EXPECT_TRUE(manager->copyItemAtPathToPath(file, copy));
        EXPECT_FALSE(manager->copyItemAtPathToPath(file, copy));
        auto moved = folder / "moved";
        EXPECT_TRUE(manager->moveItemAtPathToPath(copy, moved));
        EXPECT_FALSE(manager->fileExistsAtPath(copy));
        FileError error;
        EXPECT_FALSE(manager->moveItemAtPathToPath(copy, moved, &error));
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_EQ(
            manager->contentsOfDirectoryAtPath(folder), (std::vector<std::string> { "moved", "place.LocationCache" }));
        EXPECT_EQ(manager->contentsOfDirectoryAtPath(file), std::nullopt);

        // Copying and removing whole folders.
        EXPECT_TRUE(manager->copyItemAtPathToPath(folder, Sandbox::documents() / "Backup"));
        EXPECT_EQ(manager->contentsAtPath(Sandbox::documents() / "Backup" / "moved"), bytes("plain"));
        EXPECT_TRUE(manager->removeItemAtPath(folder));
        EXPECT_FALSE(manager->fileExistsAtPath(folder));
        EXPECT_FALSE(manager->removeItemAtPath(folder));
        EXPECT_EQ(manager->contentsAtPath(Sandbox::documents()), std::nullopt);
    }

    TEST(FileManagerTests, FailedAtomicWriteLeavesTheOldFileWhole)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto file = Sandbox::caches() / "settings.plist";
        ASSERT_TRUE(manager->writeDataToPathAtomically(bytes("the old contents"), file));

        manager->failNextOperation(FileManager::Operation::Write, ENOSPC);
        FileError error;
        EXPECT_FALSE(manager->writeDataToPathAtomically(bytes("the new, longer contents"), file, true, &error));
        EXPECT_EQ(error.code, ENOSPC);
        EXPECT_EQ(manager->contentsAtPath(file), bytes("the old contents"));
        // No temporary file is left behind.
        EXPECT_EQ(manager->contentsOfDirectoryAtPath(Sandbox::caches()), std::vector<std::string> { "settings.plist" });

        // The same failure on a plain write leaves a torn file: why callers write atomically.
        manager->failNextOperation(FileManager::Operation::Write);
        EXPECT_FALSE(manager->writeDataToPathAtomically(bytes("the new, longer contents"), file, false));
        EXPECT_NE(manager->contentsAtPath(file), bytes("the old contents"));

        // Injected failures of the other operations.
        struct Case {
            FileManager::Operation operation;
            std::function<bool()> run;
        } cases[] = {
            { FileManager::Operation::Copy,
                [&] { return manager->copyItemAtPathToPath(file, file.string() + ".copy"); } },
            { FileManager::Operation::Move,
                [&] { return manager->moveItemAtPathToPath(file.string() + ".copy", file.string() + ".moved"); } },
            { FileManager::Operation::Remove, [&] { return manager->removeItemAtPath(file.string() + ".moved"); } },
            { FileManager::Operation::CreateDirectory,
                [&] {
                    return manager->createDirectoryAtPathWithIntermediateDirectories(Sandbox::caches() / "x", true);
                } },
        };
        for (auto& c : cases) {
            manager->failNextOperation(c.operation);
            EXPECT_FALSE(c.run());
            EXPECT_TRUE(c.run());
        }
    }

    TEST(FileManagerTests, ExcludedFromBackupMarker)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto file = Sandbox::documents() / "store.sqlite";
        EXPECT_FALSE(manager->setExcludedFromBackup(file, true));
        ASSERT_TRUE(manager->writeStringToPathAtomically("x", file));
        EXPECT_TRUE(manager->setExcludedFromBackup(file, true));
        EXPECT_TRUE(manager->setExcludedFromBackup(file, false));
        EXPECT_FALSE(manager->isExcludedFromBackup(file));
    }

} // namespace
} // namespace platform
