/*
 * Marks a real file in the test sandbox and reads the flag back through the file manager.
 */
#include "kzcore/foundation/NSURLKZ.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSURLKZTest, FilesAreMarkedAsExcludedFromBackup)
{
    platform::TestEnvironment env;
    auto fileManager = platform::FileManager::defaultManager();
    auto path = platform::Sandbox::documents() / "cached.json";
    // Asserted because the checks below rely on the file being there.
    ASSERT_TRUE(fileManager->writeStringToPathAtomically("{}", path));
    EXPECT_TRUE(NSURLKZ::addSkipBackupAttribute(platform::URL::fileURLWithPath(path)));
    EXPECT_TRUE(fileManager->isExcludedFromBackup(path));
    // Same file name, but the http scheme alone is enough for a refusal.
    EXPECT_FALSE(NSURLKZ::addSkipBackupAttribute(*platform::URL::create("http://127.0.0.1/cached.json")));
}

} // namespace
