#include "platform/base/Sandbox.h"

#include "platform/base/Log.h"
#include "platform/base/ProcessFolder.h"
#include "platform/testing/HomeHeldElsewhere.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pattern = (platform::systemTemporaryFolder() / "nrv-sandbox-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_folder = pattern;
        m_previousHome = platform::Sandbox::home();
        m_previousTell = platform::setTellSink([this](std::string_view line) {
            std::lock_guard lock(m_lock);
            m_told.emplace_back(line);
        });
    }
    void TearDown() override
    {
        platform::setTellSink(std::move(m_previousTell));
        platform::Sandbox::setHome(m_previousHome, false);
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    std::vector<std::string> told()
    {
        std::lock_guard lock(m_lock);
        return m_told;
    }

    fs::path m_folder;
    fs::path m_previousHome;
    std::mutex m_lock;
    std::vector<std::string> m_told;
    platform::LogSink m_previousTell;
};

// A write that the disk or the home's folder refuses during the run refuses the home for the rest
// of it and is told once, naming what failed; an error of that one write, or a refusal outside the
// home, changes nothing.
TEST_F(SandboxTest, AWriteTheHomeRefusesDuringTheRunIsToldOnceAndRefusesTheHome)
{
    struct Case {
        int error;
        bool refusesTheHome;
    };
    auto home = m_folder / "home";
    for (auto [error, refusesTheHome] :
        std::vector<Case> { { ENOSPC, true }, { EDQUOT, true }, { EROFS, true }, { EACCES, true }, { EPERM, true },
            { EIO, false }, { ENOENT, false }, { EEXIST, false }, { ENAMETOOLONG, false } }) {
        SCOPED_TRACE(error);
        platform::Sandbox::setHome(home, false);
        {
            std::lock_guard lock(m_lock);
            m_told.clear();
        }
        platform::LogCapture log;
        EXPECT_FALSE(platform::Sandbox::noteWriteFailure(m_folder / "output" / "01.png", error));
        EXPECT_FALSE(platform::Sandbox::writeRefusal(home / "Documents" / "kept.plist"));

        EXPECT_EQ(
            platform::Sandbox::noteWriteFailure(home / "Library" / "Caches" / "record.plist", error), refusesTheHome);
        if (!refusesTheHome) {
            EXPECT_TRUE(told().empty());
            EXPECT_FALSE(platform::Sandbox::writeRefusal(home / "Documents" / "kept.plist"));
            continue;
        }
        // Later failures are the refusal's own: the first one stays the one told.
        EXPECT_FALSE(platform::Sandbox::noteWriteFailure(home / "Library" / "norvane.log", ENOSPC));
        EXPECT_EQ(platform::Sandbox::writeRefusal(home / "Documents" / "kept.plist"), error);
        EXPECT_EQ(platform::Sandbox::writeRefusal(home), error);
        EXPECT_FALSE(platform::Sandbox::writeRefusal(m_folder / "output" / "01.png"));
        auto lines = told();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Library/Caches/record.plist"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(std::strerror(error)), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("in memory only"), std::string::npos) << lines[0];
        EXPECT_EQ(log.count(lines[0]), 1u);
    }
    // A home set anew takes writes again.
    platform::Sandbox::setHome(home, false);
    EXPECT_FALSE(platform::Sandbox::writeRefusal(home / "Documents" / "kept.plist"));
}

// A home is held by one run at a time, whichever name it is given: another process is told it is in
// use until the holder lets it go, by ending or by holding another home.
// A store is handed to SQLite by its resolved path, which names a home reached through a link by the
// folder it leads to: its failures refuse that home, and its writes meet the refusal.
TEST_F(SandboxTest, AHomeReachedThroughALinkIsTheHomeByEitherName)
{
    auto real = m_folder / "real home";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    auto linked = m_folder / "linked";
    ASSERT_EQ(::symlink(real.c_str(), linked.c_str()), 0);
    platform::Sandbox::setHome(linked, false);
    // The folder a store's path names once every link on the way is resolved, those above the test's
    // folder included (the temporary folder may be a link or lie below one).
    auto resolved = fs::canonical(real);
    EXPECT_TRUE(platform::Sandbox::noteWriteFailure(resolved / "Library" / "store.db", ENOSPC));
    EXPECT_EQ(platform::Sandbox::writeRefusal(resolved / "Library" / "store.db-journal"), ENOSPC);
    EXPECT_EQ(platform::Sandbox::writeRefusal(linked / "Documents" / "kept.plist"), ENOSPC);
    EXPECT_FALSE(platform::Sandbox::writeRefusal(m_folder / "real home elsewhere"));
    EXPECT_FALSE(platform::Sandbox::writeRefusal(m_folder / "output" / "01.png"));
    platform::Sandbox::setHome(linked, false);
}

TEST_F(SandboxTest, AHomeIsHeldByOneRunAtATime)
{
    using Hold = platform::Sandbox::HomeHold;
    using platform::testing::HomeHeldElsewhere;
    auto home = m_folder / "home with spaces é";
    auto link = m_folder / "link";
    auto other = m_folder / "other";
    fs::create_directories(home);
    fs::create_directories(other);
    fs::create_symlink(home, link);

    HomeHeldElsewhere holder(link, other);
    ASSERT_EQ(holder.answer(), Hold::Held);
    for (auto& name : { home, link, home / "." })
        EXPECT_EQ(platform::Sandbox::holdHome(name), Hold::InUse) << name;
    EXPECT_EQ(platform::Sandbox::holdHome(m_folder / "missing"), Hold::Missing);
    // Nothing is made for a missing home.
    EXPECT_FALSE(fs::exists(m_folder / "missing"));
    holder.release();
    EXPECT_EQ(platform::Sandbox::holdHome(home), Hold::Held);
    EXPECT_EQ(platform::Sandbox::holdHome(link), Hold::Held);
    EXPECT_EQ(HomeHeldElsewhere::askedElsewhere(home, other), Hold::InUse);

    // Holding another lets it go.
    ASSERT_EQ(platform::Sandbox::holdHome(other), Hold::Held);
    EXPECT_EQ(HomeHeldElsewhere::askedElsewhere(home, m_folder), Hold::Held);
    EXPECT_EQ(HomeHeldElsewhere::askedElsewhere(other, m_folder), Hold::InUse);
}

} // namespace
