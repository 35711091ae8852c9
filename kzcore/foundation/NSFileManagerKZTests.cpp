/*
 * Checks the folder functions against the real file system inside a test sandbox. Each test
 * creates its own environment first, then compares the answered paths with the sandbox's folders
 * and looks at the disk and the captured log for side effects.
 */
#include "kzcore/foundation/NSFileManagerKZ.h"

#include "platform/base/Sandbox.h"
#include "platform/testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(NSFileManagerKZTest, PrivatePathsJoinTheirPartsAndMakeTheSubFolders)
{
    platform::TestEnvironment env;
    auto privateFolder = platform::Sandbox::library() / "PrivateDocuments";
    EXPECT_EQ(NSFileManagerKZ::privateDocumentsPath(), privateFolder);
    EXPECT_TRUE(fs::is_directory(privateFolder));

    auto path = NSFileManagerKZ::fullyQualifiedPrivatePathForNameInSubDirectory("config.json", "Services/Throttle");
    EXPECT_EQ(path, privateFolder / "Services/Throttle/config.json");
    EXPECT_TRUE(fs::is_directory(privateFolder / "Services/Throttle"));
    // Only the sub-folders are made; the last part is a name for the caller to use.
    EXPECT_FALSE(fs::exists(path));
    // With neither part given, the base folder comes back unchanged.
    EXPECT_EQ(
        NSFileManagerKZ::fullyQualifiedPrivatePathForNameInSubDirectory(std::nullopt, std::nullopt), privateFolder);
    EXPECT_EQ(NSFileManagerKZ::fullyQualifiedDocumentPathForNameInSubDirectory("a.txt", std::nullopt),
        platform::Sandbox::documents() / "a.txt");
    EXPECT_EQ(NSFileManagerKZ::cachePath(), platform::Sandbox::caches());
    // An empty log shows that no folder creation failed along the way.
    EXPECT_TRUE(env.log().lines().empty());
}

TEST(NSFileManagerKZTest, TheFolderIsMadeOnceAndAFailureIsOnlyLogged)
{
    platform::TestEnvironment env;
    auto privateFolder = NSFileManagerKZ::privateDocumentsPath();
    fs::remove_all(privateFolder);
    // The kept path is answered without looking at the disk again.
    EXPECT_EQ(NSFileManagerKZ::privateDocumentsPath(), privateFolder);
    // The second call did not make the folder again, which shows that the creation belongs to
    // filling the slot and not to answering from it.
    EXPECT_FALSE(fs::exists(privateFolder));

    // A file in the way of a sub-folder: the path comes back and the failure is in the log.
    std::ofstream(NSFileManagerKZ::documentsPath() / "blocked") << "x";
    auto path = NSFileManagerKZ::fullyQualifiedDocumentPathForNameInSubDirectory("f", "blocked/inner");
    EXPECT_EQ(path, platform::Sandbox::documents() / "blocked/inner/f");
    // The size is asserted, not just expected, since the next line reads the first entry.
    ASSERT_EQ(env.log().lines().size(), 1u);
    EXPECT_TRUE(env.log().lines()[0].starts_with("Error creating directory path: "));
}

TEST(NSFileManagerKZTest, TemporaryNamesAreFreshEachTime)
{
    platform::TestEnvironment env;
    auto first = NSFileManagerKZ::fullyQualifiedTemporaryFileName();
    auto second = NSFileManagerKZ::fullyQualifiedTemporaryFileName();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), platform::Sandbox::temporary());
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters in all, with no
    // extension added.
    EXPECT_EQ(first.filename().string().size(), 36u);
    EXPECT_FALSE(fs::exists(first));
}

} // namespace
