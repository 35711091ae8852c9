#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestInChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "nrv-process-folder-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (auto& entry : fs::directory_iterator(path))
            found.insert(entry.path().filename().string());
        return found;
    }
    fs::path path;
};

pid_t endedProcess()
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void touch(const fs::path& file) { std::ofstream(file) << "kept"; }

TEST(ProcessFolder, RemovesOnlyTheFoldersThisUserMadeForEndedProcesses)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto ended = std::to_string(endedProcess());
    auto own = std::to_string(::getpid());
    auto& parent = scratch.path;
    // Left by an ended process, with what it wrote: removed whole.
    fs::create_directories(parent / ("p-" + ended + "-a1b2c3") / "Documents");
    touch(parent / ("p-" + ended + "-a1b2c3") / "Documents" / "store");
    // Everything else stays: a running process's folder, this process's own, another prefix, names
    // that only look alike, a file, and a link to a folder of someone else's.
    for (auto name :
        { std::string("p-1-x"), "q-" + ended + "-x", "p-" + ended, "p-" + ended + "x", "p--" + ended + "-x" })
        fs::create_directory(parent / name);
    fs::create_directory(parent / ("p-" + own + "-earlier"));
    touch(parent / ("p-" + ended + "-file"));
    fs::create_directory(parent / "theirs");
    touch(parent / "theirs" / "photo");
    fs::create_directory_symlink(parent / "theirs", parent / ("p-" + ended + "-link"));
    auto before = scratch.names();

    auto made = platform::makeProcessFolder(parent, "p-");

    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.parent_path(), parent);
    EXPECT_EQ(made.filename().string().rfind("p-" + own + "-", 0), 0u) << made;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(made)));
    EXPECT_EQ(fs::status(made).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    before.erase("p-" + ended + "-a1b2c3");
    before.insert(made.filename().string());
    EXPECT_EQ(scratch.names(), before);
    EXPECT_TRUE(fs::exists(parent / "theirs" / "photo"));
    EXPECT_TRUE(platform::makeProcessFolder(parent / "missing", "p-").empty());
}

// Run by the next test in a process of its own.
TEST(ProcessFolder, DISABLED_ChildWritesInItsDefaultHome)
{
    auto home = platform::Sandbox::home();
    std::ofstream(platform::Sandbox::documents() / "campaigns.sqlite") << "a store";
    std::printf("home=%s\n", home.c_str());
}

TEST(ProcessFolder, AProgramWithoutAHomeHasItsOwnAndLeavesNothing)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::set<std::string> homes;
    for (int run = 0; run < 2; ++run) {
        auto child = platform::testing::runTestInChild(
            "ProcessFolder.DISABLED_ChildWritesInItsDefaultHome", "TMPDIR='" + scratch.path.string() + "'");
        ASSERT_TRUE(child);
        ASSERT_EQ(child->exitCode, 0);
        std::string home;
        size_t at = child->output.find("home=");
        if (at != std::string::npos)
            home = child->output.substr(at + 5, child->output.find('\n', at) - at - 5);
        ASSERT_FALSE(home.empty());
        EXPECT_EQ(fs::path(home).parent_path(), scratch.path);
        EXPECT_EQ(fs::path(home).filename().string().rfind(platform::Sandbox::kDefaultHomePrefix, 0), 0u) << home;
        homes.insert(home);
    }
    EXPECT_EQ(homes.size(), 2u);
    EXPECT_TRUE(scratch.names().empty());
}

// Where the temporary folder refuses a home of the process's own, the home is a path where nothing
// is, and nothing is made: not even through a link that another user left at a name they could
// guess, to a folder of theirs. Skipped where no mount is allowed.
TEST(ProcessFolder, AHomeThatCannotBeMadeIsMadeNowhere)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto failures = platform::SmallDisk::runInChild([&]() -> std::string {
        auto temporary = scratch.path / "tmp";
        auto theirs = scratch.path / "theirs";
        fs::create_directory(theirs);
        platform::SmallDisk::Mounted disk(temporary, 64 * 1024);
        auto guessed = std::string(platform::Sandbox::kDefaultHomePrefix) + std::to_string(::getpid()) + "-unmade";
        fs::create_directory_symlink(theirs, temporary / guessed);
        if (!disk.refuse(platform::SmallDisk::Fault::ReadOnly))
            return "the disk could not be made read-only";
        ::setenv("TMPDIR", temporary.c_str(), 1);
        auto home = platform::Sandbox::home();
        std::string failures;
        std::error_code error;
        if (fs::exists(home, error))
            failures += "the home " + home.string() + " exists\n";
        if (fs::create_directories(platform::Sandbox::documents(), error) || !error)
            failures += "a folder could be made in the home " + home.string() + "\n";
        if (!fs::is_empty(theirs))
            failures += "the home was made through the link, in " + theirs.string() + "\n";
        return failures;
    });
    if (!failures)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ("", *failures);
}

} // namespace
