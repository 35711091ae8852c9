/*
 * Checks the cache's eviction order and its handling of discarded content, then a secret file's
 * life on disk from writing to removal. A fake discardable object steers the cache test through
 * two public flags. Each test is one sequence, so later expectations rest on the state earlier
 * calls left.
 */
#include "platform/foundation/Cache.h"
#include "platform/foundation/DiscardableContent.h"
#include "platform/foundation/SecretFile.h"

#include "platform/base/Sandbox.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

class Entry : public Object, public DiscardableContent {
public:
    bool beginContentAccess() override { return !isDiscarded; }
    void endContentAccess() override { }
    // Assigns the flag both ways: with `mayDiscard` false, a call also marks the content as
    // present again.
    void discardContentIfPossible() override { isDiscarded = mayDiscard; }
    bool isContentDiscarded() const override { return isDiscarded; }
    bool isDiscarded { false };
    bool mayDiscard { true };
};

} // namespace

TEST(Cache, KeepsTheNewestEntriesUpToItsCountLimitAndForgetsDiscardedContent)
{
    Cache cache;
    cache.setCountLimit(2);
    auto first = std::make_shared<Entry>();
    auto second = std::make_shared<Entry>();
    auto third = std::make_shared<Entry>();
    cache.setObjectForKey(first, "a");
    cache.setObjectForKey(second, "b");
    // The third entry exceeds the limit of 2, so "a" at the front goes and b, c remain.
    cache.setObjectForKey(third, "c");
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_FALSE(cache.objectForKey("a"));
    EXPECT_EQ(cache.objectForKey("c"), third);

    // Replacing a key makes it the newest.
    cache.setObjectForKey(second, "b");
    // The replacement left c, b, so storing "a" drops "c" and leaves b, a.
    cache.setObjectForKey(first, "a");
    EXPECT_EQ(cache.objectForKey("b"), second);
    EXPECT_FALSE(cache.objectForKey("c"));

    // The flag changes without the cache being told; the next lookup finds out and erases the
    // entry, taking the count from 2 to 1.
    second->isDiscarded = true;
    EXPECT_FALSE(cache.objectForKey("b"));
    EXPECT_EQ(cache.count(), 1u);
    first->mayDiscard = false;
    cache.discardContentIfPossible();
    EXPECT_EQ(cache.objectForKey("a"), first);
    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
}

TEST(SecretFile, WritesOnlyForTheOwnerReadsAndRemoves)
{
    TestEnvironment env;
    auto path = Sandbox::library() / "secret";
    ASSERT_TRUE(SecretFile::write(path, "first"));
    ASSERT_TRUE(SecretFile::write(path, "second token"));
    struct stat status { };
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask strips the file type bits from the mode, leaving the permissions to compare.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(SecretFile::read(path), "second token");
    // No temporary file is left beside it.
    size_t secrets = 0;
    for (auto& entry : std::filesystem::directory_iterator(Sandbox::library()))
        secrets += entry.path().filename().string().starts_with("secret");
    EXPECT_EQ(secrets, 1u);

    EXPECT_TRUE(SecretFile::remove(path));
    EXPECT_FALSE(SecretFile::read(path));
    // Removing a file that is already gone counts as success.
    EXPECT_TRUE(SecretFile::remove(path));
    FileError error;
    // The folder "missing" was never made, so the write has to fail and describe why.
    EXPECT_FALSE(SecretFile::write(Sandbox::library() / "missing" / "secret", "x", &error));
    EXPECT_FALSE(error.description.empty());
}
