#include "platform/base/HousekeepingThread.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/ScratchFolder.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestInChild.h"
#include "platform/testing/ThreadProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using platform::testing::ScratchFolder;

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

// Another process that holds the owner lock of each folder it is given until it is let go, as a run
// does that the sweeper cannot see by its number (one of another pid namespace).
class LockHolder {
public:
    explicit LockHolder(const std::vector<fs::path>& folders)
    {
        std::vector<int> descriptors;
        for (auto& folder : folders)
            descriptors.push_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int ready[2];
        if (::pipe(ready) || ::pipe(m_release))
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only calls that are safe after a fork.
            bool isHeld = true;
            for (int descriptor : descriptors)
                isHeld = isHeld && platform::lockAsOwner(descriptor);
            char answer = isHeld ? 'y' : 'n';
            ::close(m_release[1]);
            if (::write(ready[1], &answer, 1) == 1)
                while (::read(m_release[0], &answer, 1) > 0) { }
            ::_exit(0);
        }
        for (int descriptor : descriptors)
            ::close(descriptor);
        ::close(ready[1]);
        ::close(m_release[0]);
        char answer = 0;
        m_isHolding = m_child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    bool isHolding() const { return m_isHolding; }
    void release()
    {
        if (m_release[1] >= 0)
            ::close(std::exchange(m_release[1], -1));
        if (m_child > 0)
            ::waitpid(std::exchange(m_child, -1), nullptr, 0);
    }

private:
    pid_t m_child = -1;
    int m_release[2] = { -1, -1 };
    bool m_isHolding = false;
};

TEST(ProcessFolder, SweepsOnlyThisUsersFoldersThatNoLiveProcessHolds)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto ended = std::to_string(endedProcess());
    auto own = std::to_string(::getpid());
    auto& parent = scratch.path;
    // Left behind, whatever process has the number now: one with what it wrote and a link to a
    // folder of someone else's inside, one being made, one of this process's number (a
    // container's first process has the same number every run) and one of the first process's.
    auto left = parent / ("p-" + ended + "-a1b2c3");
    fs::create_directories(left / "Documents");
    touch(left / "Documents" / "store");
    fs::create_directory(parent / "theirs");
    touch(parent / "theirs" / "photo");
    fs::create_directory_symlink(parent / "theirs", left / "Documents" / "linked");
    for (auto name : { ".p-" + ended + "-making", "p-" + own + "-earlier", std::string("p-1-x") })
        fs::create_directory(parent / name);
    // Held by a live process whose number means nothing here, or is the first process's.
    auto liveElsewhere = parent / ("p-" + ended + "-live");
    auto liveFirst = parent / "p-1-live";
    fs::create_directory(liveElsewhere);
    fs::create_directory(liveFirst);
    touch(liveFirst / "store");
    LockHolder holder({ liveElsewhere, liveFirst });
    ASSERT_TRUE(holder.isHolding());
    // Never taken: another prefix, names that only look alike, a file, a link to a folder.
    for (auto name :
        { "q-" + ended + "-x", "p-" + ended, "p-" + ended + "x", "p--" + ended + "-x", std::string("p-x-1") })
        fs::create_directory(parent / name);
    touch(parent / ("p-" + ended + "-file"));
    fs::create_directory_symlink(parent / "theirs", parent / ("p-" + ended + "-link"));
    auto kept = scratch.names();
    for (auto name :
        { left.filename().string(), ".p-" + ended + "-making", "p-" + own + "-earlier", std::string("p-1-x") })
        kept.erase(name);

    EXPECT_EQ(platform::sweepEndedProcessFolders(parent, "p-"), 4u);
    EXPECT_EQ(scratch.names(), kept);
    EXPECT_TRUE(fs::exists(parent / "theirs" / "photo"));
    EXPECT_TRUE(fs::exists(liveFirst / "store"));

    // Once its holder has ended, the next sweep takes what it held.
    holder.release();
    EXPECT_EQ(platform::sweepEndedProcessFolders(parent, "p-"), 2u);
    EXPECT_FALSE(fs::exists(liveElsewhere));
    EXPECT_FALSE(fs::exists(liveFirst));
    EXPECT_EQ(platform::sweepEndedProcessFolders(parent / "missing", "p-"), 0u);
}

// A run's end stops the sweep inside a folder, within a few entries of being asked, not at the
// folder's end: what an ended run left may be a folder of a million files. The folder stays, with
// what it still holds below it too, and a later sweep takes it whole.
TEST(ProcessFolder, AStoppedSweepLeavesTheRestOfTheFolderInHandToTheNext)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto left = scratch.path / ("p-" + std::to_string(endedProcess()) + "-many");
    constexpr int kFiles = 2000;
    fs::create_directories(left / "below");
    for (int file = 0; file < kFiles; ++file)
        touch(left / (file % 2 ? "below" : ".") / ("file" + std::to_string(file)));
    auto entriesLeft = [&] {
        size_t count = 0;
        for (auto it = fs::recursive_directory_iterator(left); it != fs::recursive_directory_iterator(); ++it)
            count += it->is_regular_file();
        return count;
    };
    constexpr int kAsksBeforeTheStop = 100;
    int asks = 0;

    EXPECT_EQ(platform::sweepEndedProcessFolders(scratch.path, "p-", [&] { return ++asks > kAsksBeforeTheStop; }), 0u);

    ASSERT_TRUE(fs::is_directory(left));
    // Asked before each entry: no more went than the answers that let it go on.
    EXPECT_GE(entriesLeft(), size_t(kFiles - kAsksBeforeTheStop));
    EXPECT_LE(asks, kAsksBeforeTheStop + 1);
    EXPECT_EQ(platform::sweepEndedProcessFolders(scratch.path, "p-"), 1u);
    EXPECT_TRUE(scratch.names().empty());
}

// Making the folder sweeps nothing, so that a maker with a thousand ended folders beside it does not
// wait for them; a sweep beside it takes those and leaves the maker's own.
TEST(ProcessFolder, TheMakersFolderIsHeldForItsLife)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto& parent = scratch.path;
    auto own = std::to_string(::getpid());
    auto earlier = "p-" + own + "-earlier";
    fs::create_directory(parent / earlier);

    auto made = platform::makeProcessFolder(parent, "p-");

    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.parent_path(), parent);
    EXPECT_EQ(made.filename().string().rfind("p-" + own + "-", 0), 0u) << made;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(made)));
    EXPECT_EQ(fs::status(made).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_EQ(scratch.names(), (std::set<std::string> { earlier, made.filename().string() }));
    // The earlier run of this number goes; the maker's own is held, from any opening.
    EXPECT_EQ(platform::sweepEndedProcessFolders(parent, "p-"), 1u);
    EXPECT_EQ(scratch.names(), std::set<std::string> { made.filename().string() });
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(platform::makeProcessFolder(parent / "missing", "p-").empty());
}

// Run by the next test in a process of its own, as every folder it makes is held till it ends.
// Sweepers, other processes forked before any thread runs, take what they can beside the maker and
// answer how many folders they took by a folder's own name. Each folder has a prefix of its own,
// so the maker's sweeps stay short, and a sweeper tries a folder by its own name until it finds it
// held, so that the sweepers keep up with the maker. A sweeper may take a folder under the name it
// is made under, before it is locked, and the maker then makes another; one that lost every try
// comes back empty, which is a lost race, not a fault: the sweepers tell how many of each folder's
// first names they took, so that an empty folder is told apart from one that failed.
TEST(ProcessFolder, DISABLED_ChildMakesFoldersWhileOthersSweep)
{
    fs::path parent = std::getenv("NRV_SWEPT_FOLDER");
    int parentFolder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int making[2];
    int takenWhileMade[2];
    ASSERT_GE(parentFolder, 0);
    ASSERT_EQ(::pipe(making), 0);
    ASSERT_EQ(::pipe(takenWhileMade), 0);
    ::fcntl(making[0], F_SETFL, O_NONBLOCK);
    constexpr int kFolders = 400;
    pid_t sweepers[2];
    for (auto& sweeper : sweepers) {
        sweeper = ::fork();
        ASSERT_GE(sweeper, 0);
        if (sweeper)
            continue;
        ::close(making[1]);
        ::close(takenWhileMade[0]);
        int takenByOwnName = 0;
        std::vector<int> takenByFirstName(kFolders);
        std::set<std::string> held;
        char ignored;
        // Till the maker closes its end.
        while (::read(making[0], &ignored, 1) < 0) {
            std::error_code error;
            for (auto it = fs::directory_iterator(parent, error); !error && it != fs::directory_iterator();
                 it.increment(error)) {
                auto name = it->path().filename().string();
                bool isOwnName = !name.starts_with('.');
                if (isOwnName && held.contains(name))
                    continue;
                if (!platform::removeUnlessOwnerRuns(parentFolder, name, parent / name)) {
                    if (isOwnName)
                        held.insert(name);
                } else if (isOwnName) {
                    ++takenByOwnName;
                } else if (int folder = std::atoi(name.c_str() + 2);
                           name.starts_with(".p") && folder >= 0 && folder < kFolders) {
                    ++takenByFirstName[folder];
                }
            }
        }
        std::string taken;
        for (int folder = 0; folder < kFolders; ++folder)
            taken += std::to_string(takenByFirstName[folder]) + ' ';
        taken += '\n';
        // A few kilobytes, which the pipe holds whole.
        ::write(takenWhileMade[1], taken.data(), taken.size());
        ::_exit(std::min(takenByOwnName, 100));
    }
    ::close(making[0]);
    ::close(takenWhileMade[1]);
    std::vector<fs::path> made;
    for (int count = 0; count < kFolders; ++count)
        made.push_back(platform::makeProcessFolder(parent, "p" + std::to_string(count) + "-"));
    ::close(making[1]);
    std::string taken;
    char buffer[4096];
    for (ssize_t length; (length = ::read(takenWhileMade[0], buffer, sizeof buffer)) > 0;)
        taken.append(buffer, length);
    ::close(takenWhileMade[0]);
    int takenByOwnName = 0;
    for (auto sweeper : sweepers) {
        int status = 0;
        ::waitpid(sweeper, &status, 0);
        takenByOwnName += WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
    ::close(parentFolder);
    EXPECT_EQ(takenByOwnName, 0);
    std::vector<int> takenByFirstName(kFolders);
    std::istringstream counts(taken);
    for (size_t sweeper = 0; sweeper < std::size(sweepers); ++sweeper) {
        for (auto& count : takenByFirstName) {
            int more = 0;
            ASSERT_TRUE(counts >> more) << "a sweeper did not tell what it took: " << taken;
            count += more;
        }
    }
    int lostRaces = 0;
    for (int count = 0; count < kFolders; ++count) {
        auto& folder = made[count];
        if (folder.empty() && takenByFirstName[count] >= platform::kProcessFolderAttempts) {
            ++lostRaces;
            continue;
        }
        if (folder.empty())
            ADD_FAILURE() << "folder " << count << " came back empty while the sweepers took only "
                          << takenByFirstName[count] << " of the " << platform::kProcessFolderAttempts
                          << " names it may be made under: not a lost race";
        else
            EXPECT_TRUE(fs::is_directory(folder)) << folder << " went while its maker runs";
    }
    std::printf("%d of %d folders lost their race to the sweepers, each of their %d first names taken\n", lostRaces,
        kFolders, platform::kProcessFolderAttempts);
}

TEST(ProcessFolder, NoSweeperTakesAFolderThatIsBeingMade)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto child = platform::testing::runTestInChild("ProcessFolder.DISABLED_ChildMakesFoldersWhileOthersSweep",
        "NRV_SWEPT_FOLDER='" + scratch.path.string() + "'", true);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->exitCode, 0) << child->output;
    EXPECT_TRUE(scratch.names().empty());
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

constexpr const char* kNoMount = "no tmpfs can be mounted here";

// Run by the next test in a process of its own, which has not yet fixed its home: one that a test
// before it fixed would be the home of every child it forks.
TEST(ProcessFolder, DISABLED_ChildsHomeCannotBeMade)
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
        GTEST_SKIP() << kNoMount;
    EXPECT_EQ("", *failures);
}

// A home that refuses writes loses nothing to a removal of the layer, whoever calls it: neither a
// stamp nor a folder left by an ended run goes from it until the home takes writes again.
TEST(ProcessFolder, ARemovalInAHomeThatRefusesWritesRemovesNothing)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto home = scratch.path / "home";
    fs::create_directory(home);
    touch(home / "stamp");
    auto ended = "p-" + std::to_string(endedProcess()) + "-ended";
    fs::create_directory(home / ended);
    touch(home / ended / "kept");
    EXPECT_EQ(platform::SmallDisk::runInPlainChild([&]() -> std::string {
        std::string failures;
        auto check = [&failures](bool holds, const char* what) {
            if (!holds)
                failures += std::string(what) + "\n";
        };
        int folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        platform::Sandbox::setHome(home, false);
        platform::Sandbox::refuseWritesForTheRun(EROFS);
        check(!platform::removeUnlessOwnerRuns(folder, "stamp", home / "stamp") && errno == EROFS,
            "a stamp went from a refusing home");
        check(platform::sweepEndedProcessFolders(home, "p-") == 0, "a sweep took a folder from a refusing home");
        check(fs::exists(home / "stamp") && fs::exists(home / ended / "kept"), "the refusing home lost a file");
        // Outside the home, and in it once it takes writes, they go.
        platform::Sandbox::setHome(scratch.path / "elsewhere", false);
        platform::Sandbox::refuseWritesForTheRun(EROFS);
        check(platform::removeUnlessOwnerRuns(folder, "stamp", home / "stamp"), "a stamp outside the home stayed");
        platform::Sandbox::setHome(home, false);
        check(platform::sweepEndedProcessFolders(home, "p-") == 1, "an ended run's folder stayed");
        check(fs::is_empty(home), "the home kept something");
        ::close(folder);
        // A refusing home that is itself named as an ended run's folder stays, the folder it lies in
        // swept by its name or through a link.
        auto named = scratch.path / ("p-" + std::to_string(endedProcess()) + "-home");
        fs::create_directory(named);
        touch(named / "kept");
        fs::create_directory_symlink(scratch.path, scratch.path / "linked");
        platform::Sandbox::setHome(named, false);
        platform::Sandbox::refuseWritesForTheRun(EROFS);
        for (auto& parent : { scratch.path, scratch.path / "linked" })
            check(platform::sweepEndedProcessFolders(parent, "p-") == 0 && fs::exists(named / "kept"),
                "a sweep took the refusing home itself");
        return failures;
    }),
        "");
}

// Holds the thread that calls `install` in its look at the status of one path (a step of a path
// walk), as a busy machine sets a thread at the lowest priority aside, until `release`; its other
// looks go on at once. The system holds the call and asks this object (seccomp's user notification).
class StatusLookHold {
public:
    explicit StatusLookHold(fs::path held)
        : m_held(std::move(held))
    {
    }
    ~StatusLookHold()
    {
        release();
        m_isEnding = true;
        if (m_answering.joinable())
            m_answering.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    // On the thread to hold, before it walks. False where the system offers no such hold.
    bool install()
    {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_newfstatat, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_statx, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        };
        sock_fprog program { static_cast<unsigned short>(std::size(filter)), filter };
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        int listener = static_cast<int>(
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
        if (listener < 0)
            return false;
        m_listener = listener;
        m_answering = std::thread([this] { answer(); });
        return true;
    }

    // Whether the thread came to the held look within `limit`; it stays there until `release`.
    bool waitForTheHeldLook(std::chrono::seconds limit)
    {
        return m_isHeld.get_future().wait_for(limit) == std::future_status::ready;
    }

    void release()
    {
        if (!m_isReleased.exchange(true))
            m_release.set_value();
    }

private:
    void answer()
    {
        auto released = m_release.get_future();
        bool hasHeld = false;
        while (!m_isEnding) {
            pollfd waiting { m_listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 100) <= 0 || !(waiting.revents & POLLIN))
                continue;
            seccomp_notif call {};
            if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_RECV, &call))
                continue;
            // The path lies in this process's memory, the held thread's stack or heap, while it waits.
            auto* path = reinterpret_cast<const char*>(call.data.args[1]);
            if (!hasHeld && path && m_held == path) {
                hasHeld = true;
                m_isHeld.set_value();
                released.wait();
            }
            seccomp_notif_resp going {};
            going.id = call.id;
            going.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, &going);
        }
    }

    fs::path m_held;
    int m_listener = -1;
    std::thread m_answering;
    std::atomic<bool> m_isEnding = false;
    std::atomic<bool> m_isReleased = false;
    std::promise<void> m_isHeld;
    std::promise<void> m_release;
};

// A sweep in a run whose home refuses writes asks the refusal at each folder, which walks the home's
// path. Held in the middle of that walk, as the lowest priority is held on a busy machine, it holds
// nobody else who asks the refusal: the main thread asks it before each write.
TEST(ProcessFolder, ASweepHeldInAWalkHoldsNobodyAskingTheHomesRefusal)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto home = scratch.path / "home";
    auto temporary = scratch.path / "tmp";
    fs::create_directories(home / "Documents");
    for (auto name : { "a", "b" })
        fs::create_directories(temporary / ("p-" + std::to_string(endedProcess()) + "-" + name) / "files");
    auto previousHome = platform::Sandbox::home();
    platform::Sandbox::setHome(home, false);
    platform::Sandbox::refuseWritesForTheRun(EROFS);
    // Made before the sweep, whose thread it may wait for.
    platform::ThreadProbe asker;
    StatusLookHold hold(home);
    std::promise<bool> isInstalled;
    size_t removed = 0;
    std::optional<bool> isAnswered;
    std::optional<int> answer;
    {
        // Swept whole: the thread's end, at this scope's, stops no sweep that was held.
        platform::HousekeepingThread sweep([&](const std::function<bool()>&) {
            isInstalled.set_value(hold.install());
            removed = platform::sweepEndedProcessFolders(temporary, "p-");
        });
        if (isInstalled.get_future().get() && hold.waitForTheHeldLook(std::chrono::seconds(60)))
            isAnswered = asker.finishesInTime([&] { answer = platform::Sandbox::writeRefusal(home / "Documents"); });
        hold.release();
    }
    platform::Sandbox::setHome(previousHome, false);
    if (!isAnswered)
        GTEST_SKIP() << "no look at a path's status can be held here";
    EXPECT_TRUE(*isAnswered) << "the refusal waited for the sweep's walk";
    EXPECT_EQ(answer, EROFS);
    // Outside the home, the sweep took them.
    EXPECT_EQ(removed, 2u);
}

// Where the temporary folder refuses a home of the process's own, the home is a path where nothing
// is, and nothing is made: not even through a link that another user left at a name they could
// guess, to a folder of theirs. Skipped where no mount is allowed.
TEST(ProcessFolder, AHomeThatCannotBeMadeIsMadeNowhere)
{
    auto child = platform::testing::runTestInChild("ProcessFolder.DISABLED_ChildsHomeCannotBeMade", {}, true);
    ASSERT_TRUE(child);
    if (child->exitCode == 0 && child->output.find(kNoMount) != std::string::npos)
        GTEST_SKIP() << kNoMount;
    EXPECT_EQ(child->exitCode, 0) << child->output;
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
}

} // namespace
