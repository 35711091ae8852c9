#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVNetworkService.h"
#include "app/startup/NRVEndedRunsSweep.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/base/Log.h"
#include "platform/base/LogFile.h"
#include "platform/base/ProcessFolder.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/FakeTransport.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/testing/DamagedPropertyLists.h"
#include "platform/testing/HomeHeldElsewhere.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadName = ".download.nrvtmp-Ab12Cd";

std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Makes this thread's file systems answer as those without unnamed files do: an open of one is
// refused with EOPNOTSUPP. False where the machine allows no such filter.
bool refuseUnnamedFiles()
{
#if defined(__x86_64__)
    constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#ifdef __NR_open
    constexpr uint32_t kOpen = __NR_open;
#else
    constexpr uint32_t kOpen = ~0u;
#endif
    constexpr uint32_t kUnnamed = O_TMPFILE & ~O_DIRECTORY;
    // The flags are the low word of an argument on these little-endian machines.
    auto argument = [](int index) { return offsetof(struct seccomp_data, args) + 8 * static_cast<uint32_t>(index); };
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 8),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(argument(2))),
        BPF_STMT(BPF_JMP | BPF_JA | BPF_K, 2),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpen, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(argument(1))),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program { static_cast<unsigned short>(std::size(filter)), filter };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

std::vector<std::string> namesInTemporaryFolder()
{
    return platform::FileManager::defaultManager()
        ->contentsOfDirectoryAtPath(platform::Sandbox::temporary())
        .value_or(std::vector<std::string>());
}

TEST(NRVRunHousekeeping, AConfigurationFileIsAPropertyListDictionaryOrAClearError)
{
    platform::TestEnvironment env;
    auto file = env.sandbox() / "servers.plist";
    auto files = platform::FileManager::defaultManager();
    for (auto& damaged : platform::damagedPropertyLists()) {
        ASSERT_TRUE(files->writeStringToPathAtomically(damaged.bytes, file));
        std::string error;
        EXPECT_FALSE(NRVRunHousekeeping::readConfigurationFile(file, error)) << damaged.name;
        EXPECT_NE(error.find("is not a property list dictionary"), std::string::npos) << damaged.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(NRVRunHousekeeping::readConfigurationFile(env.sandbox() / "missing.plist", error));
    EXPECT_NE(error.find("cannot read the configuration file"), std::string::npos);

    auto sound = platform::PropertyList::write(
        platform::Value::makeDictionary({ { "PV3APIKey", "sample" } }), platform::PropertyList::Format::XML);
    ASSERT_TRUE(files->writeDataToPathAtomically(*sound, file));
    auto configuration = NRVRunHousekeeping::readConfigurationFile(file, error);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->optionalString("PV3APIKey"), "sample");
}

TEST(NRVRunHousekeeping, TheSweepRemovesOnlyTheApplicationsTemporaryFiles)
{
    platform::TestEnvironment env;
    auto folder = platform::Sandbox::temporary();
    fs::create_directories(folder / "Norvane.app");
    fs::create_directories(folder / ".download.nrvtmp-Zz9yY8" / "entry");
    std::ofstream(folder / kDownloadName) << "half a download";
    std::ofstream(folder / "notes.txt") << "someone else's";
    // Names that earlier builds gave their downloads are no longer taken for the program's.
    std::ofstream(folder / "0F8FAD5B-D9CB-469F-A165-70867728950E") << "not ours either";

    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 2u);
    EXPECT_EQ(namesInTemporaryFolder(),
        (std::vector<std::string> { "0F8FAD5B-D9CB-469F-A165-70867728950E", "Norvane.app", "notes.txt" }));
    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 0u);
    // What downloads are named is what the sweep takes.
    auto fresh = NRVNetworkService::sharedInstance()->tempFileName();
    EXPECT_EQ(fresh.parent_path(), folder);
    EXPECT_TRUE(NRVRunHousekeeping::isApplicationTemporaryName(fresh.filename().string())) << fresh;

    // A "tmp" that is a link leads to files that are not the program's, however they are named.
    auto person = env.sandbox() / "person";
    const fs::path theirs[] = { person / ".report.docx.nrvtmp-Ab12Cd", person / ".film.download.nrvtmp-Dl0001",
        person / ".album.nrvtmp-Zz9Yy8" / "photo" };
    for (auto& path : theirs) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "theirs";
    }
    fs::remove_all(folder);
    fs::create_directory_symlink(person, folder);
    EXPECT_EQ(NRVRunHousekeeping::sweepTemporaryFiles(), 0u);
    for (auto& path : theirs)
        EXPECT_EQ(bytesOf(path), "theirs") << path;
}

TEST(NRVRunHousekeeping, WritesThatAKillCutOffAreSweptFromTheFoldersOfKeptFilesOnly)
{
    platform::TestEnvironment env;
    auto library = platform::Sandbox::library();
    auto caches = platform::Sandbox::caches();
    auto documents = platform::Sandbox::documents();
    auto bundle = platform::Sandbox::temporary() / "Norvane.app";
    // The program's own temporary files, in each folder where it keeps files.
    const fs::path leftOvers[] = {
        platform::Sandbox::preferences() / ".com.norvane.weather.plist.nrvtmp-Ab12Cd",
        library / "Private Documents" / "NRVBeaconService" / ".config.xml.nrvtmp-Qx81Zz",
        library / "PrivateDocuments" / ".KZSponsoredBackground.sqlite.nrvtmp-a1b2c3",
        library / "PrivateDocuments" / "services" / "KZThrottleService" / ".configuration.js.nrvtmp-000aaa",
        caches / ".com.norvane.settings.plist.nrvtmp-Zz9Yy8",
        caches / "MapCache" / ".radar_0123.tile.nrvtmp-Mm12Nn",
        caches / "SDImageCache" / ".a1b2.nrvtmp-Sd00Ic",
        caches / "AppCache" / ".0231_poi.POICache.nrvtmp-Ap9Ca1",
        documents / ".custombg.png.nrvtmp-Zz9Yy8",
        bundle / "KZCore.bundle" / ".Info.plist.nrvtmp-x1y2z3",
    };
    // A person's files, hidden ones named like what earlier builds took for their temporary files
    // among them, and the program's kept files.
    const fs::path kept[] = {
        documents / ".journal.backup",
        documents / ".x.123456",
        documents / ".settings.plist.Qx81Zz",
        documents / "project" / ".build.config",
        documents / "project" / ".notes.nrvtmp-Ab12Cd",
        documents / "custombg.png",
        platform::Sandbox::preferences() / "com.norvane.weather.plist",
        library / "Private Documents" / "NRVBeaconService" / "config.xml",
        library / "Private Documents" / "NRVBeaconService" / ".config.xml.Qx81Zz",
        caches / "com.norvane.settings.plist.tmp",
        caches / "MapCache" / "radar_0123.tile",
        bundle / ".Info.plist.4711",
        bundle / "Info.plist",
        bundle / ".NorvaneBundleSources",
    };
    auto files = platform::FileManager::defaultManager();
    auto bytes = [](const fs::path& path) { return "bytes of " + path.filename().string() + std::string("\0\xff", 2); };
    auto make = [&bytes](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes(path);
    };
    std::for_each(std::begin(leftOvers), std::end(leftOvers), make);
    std::for_each(std::begin(kept), std::end(kept), make);
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), std::size(leftOvers));
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), 0u);
    for (auto& path : leftOvers)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (auto& path : kept) {
        auto read = files->contentsAtPath(path);
        EXPECT_EQ(read ? std::string(read->begin(), read->end()) : "", bytes(path)) << path;
    }
}

// A person's files named like the program's temporary files, where links lead from the program's
// own folders (one in the place of a whole folder, one to a folder below, one to a file), stay;
// the bundle copy's stamps that no live run holds go, whatever their numbers; a live run's stays,
// even one numbered as the first process, until it lets go.
TEST(NRVRunHousekeeping, TheSweepOfUnfinishedWritesFollowsNoLink)
{
    platform::TestEnvironment env;
    auto person = env.sandbox() / "person";
    const fs::path theirs[] = {
        person / ".report.docx.nrvtmp-Ab12Cd",
        person / ".notes.txt.nrvtmp-x1y2z3",
        person / "drafts" / ".letter.odt.nrvtmp-Qx81Zz",
    };
    for (auto& path : theirs) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "theirs";
    }
    auto library = platform::Sandbox::library();
    fs::create_directories(platform::Sandbox::caches());
    fs::create_directory_symlink(person, library / "Private Documents");
    fs::create_directory_symlink(person / "drafts", platform::Sandbox::caches() / "drafts");
    fs::create_symlink(theirs[0], platform::Sandbox::caches() / ".linked.nrvtmp-Ab12Cd");

    auto bundle = platform::Sandbox::temporary() / NRVRunHousekeeping::kBundleCopyName;
    fs::create_directories(bundle);
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    auto stamp = [&bundle](const std::string& suffix) {
        return bundle / (std::string(NRVStartupBundle::kClockStampPrefix) + suffix);
    };
    for (auto& suffix : { std::to_string(ended), std::to_string(::getpid()), std::string("1"), std::string("12ab") })
        std::ofstream(stamp(suffix)) << "";
    int live = ::open(stamp("1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(platform::lockAsOwner(live));

    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), 2u);
    for (auto& path : theirs)
        EXPECT_EQ(bytesOf(path), "theirs") << path;
    EXPECT_TRUE(fs::is_symlink(platform::Sandbox::caches() / ".linked.nrvtmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(stamp(std::to_string(ended))));
    EXPECT_FALSE(fs::exists(stamp(std::to_string(::getpid()))));
    for (auto& suffix : { std::string("1"), std::string("12ab") })
        EXPECT_TRUE(fs::exists(stamp(suffix))) << suffix;
    ::close(live);
    EXPECT_EQ(NRVRunHousekeeping::sweepInterruptedWrites(), 1u);
    EXPECT_FALSE(fs::exists(stamp("1")));
}

// Skipped where the machine allows no mount.
TEST(NRVRunHousekeeping, AHomeOnARefusingDiskIsToldAndTheCheckLeavesNothingBehind)
{
    using platform::SmallDisk::Fault;
    for (auto fault : { Fault::ReadOnly, Fault::Full }) {
        auto failures = platform::SmallDisk::runInChild([fault]() -> std::string {
            platform::TestEnvironment env;
            auto home = platform::Sandbox::home();
            platform::SmallDisk::Mounted disk(home, 64 * 1024);
            platform::Sandbox::setHome(home);
            std::string failures;
            if (NRVRunHousekeeping::homeWriteRefusal())
                failures += "a writable home was refused\n";
            auto before = platform::SmallDisk::contentsOf(home);
            if (!disk.refuse(fault))
                return "the fault could not be turned on";
            auto expected = fault == Fault::ReadOnly ? "Read-only file system" : "No space left on device";
            auto refusal = NRVRunHousekeeping::homeWriteRefusal();
            if (!refusal || !refusal->isWhole || refusal->description() != expected)
                failures += std::string("the refusal is not the whole home's \"") + expected + "\"\n";
            if (platform::SmallDisk::contentsOf(home) != before)
                failures += "the check left a file\n";
            return failures;
        });
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures) << (fault == Fault::ReadOnly ? "read-only" : "full");
    }
}

// The check asks every folder where the program writes, and says each refusing part of the home once,
// at its uppermost folder: a file or a link that leads nowhere in the place of a folder, a read-only
// disk under the caches only, a "Library" the run may not write in above sub-folders it may. A link
// to a folder that exists is the person's choice and is written through. Skipped where no mount is
// allowed.
TEST(NRVRunHousekeeping, TheCheckAsksEveryFolderWhereTheProgramWrites)
{
    auto aFile = [](const fs::path& path) {
        fs::remove_all(path);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "a file";
    };
    auto aLink = [](const fs::path& target, const fs::path& path) {
        fs::remove_all(path);
        fs::create_directories(path.parent_path());
        fs::create_directory_symlink(target, path);
    };
    const struct {
        const char* name;
        std::function<void(const fs::path& home)> plant;
        const char* refusal;
    } cases[] = {
        { "a file for the library", [&](const fs::path& home) { aFile(home / "Library"); },
            "Library (Not a directory)" },
        { "a file for tmp, above the bundle copy", [&](const fs::path& home) { aFile(home / "tmp"); },
            "tmp (Not a directory)" },
        { "a link that leads nowhere",
            [&](const fs::path& home) { aLink("/nonexistent/x", home / "Library" / "Private Documents"); },
            "Library/Private Documents (Not a directory)" },
        { "a loop of links",
            [&](const fs::path& home) {
                aLink(home / "Library" / "loop", home / "Library" / "Private Documents");
                aLink(home / "Library" / "Private Documents", home / "Library" / "loop");
            },
            "Library/Private Documents (Too many levels of symbolic links)" },
        { "a link to a folder of the home that is gone",
            [&](const fs::path& home) { aLink(home / "gone", home / "Library" / "Caches"); },
            "Library/Caches (Not a directory)" },
        { "a link to a folder that exists",
            [&](const fs::path& home) {
                fs::create_directories(home / "person");
                aLink(home / "person", home / "Library" / "Private Documents");
            },
            "" },
        { "a file for a store's folder", [&](const fs::path& home) { aFile(home / "Library/Caches/AppCache"); },
            "Library/Caches/AppCache (Not a directory)" },
        { "a file for a service's folder",
            [&](const fs::path& home) { aFile(home / "Library/Private Documents/NRVBeaconService"); },
            "Library/Private Documents/NRVBeaconService (Not a directory)" },
    };
    for (auto& check : cases) {
        platform::TestEnvironment env;
        auto home = platform::Sandbox::home();
        check.plant(home);
        auto refusal = NRVRunHousekeeping::homeWriteRefusal();
        EXPECT_EQ(refusal ? refusal->description() : "", check.refusal) << check.name;
        EXPECT_FALSE(refusal && refusal->isWhole) << check.name;
    }

    auto failures = platform::SmallDisk::runInChild([]() -> std::string {
        platform::TestEnvironment env;
        auto home = platform::Sandbox::home();
        platform::SmallDisk::Mounted disk(platform::Sandbox::caches(), 64 * 1024);
        fs::create_directories(platform::Sandbox::caches() / "MapCache");
        if (!disk.refuse(platform::SmallDisk::Fault::ReadOnly))
            return "the fault could not be turned on";
        std::string failures;
        auto refusal = NRVRunHousekeeping::homeWriteRefusal();
        if (!refusal || refusal->isWhole || refusal->description() != "Library/Caches (Read-only file system)")
            failures += "the caches' disk is told as \"" + (refusal ? refusal->description() : "") + "\"\n";

        // Folders of the run's user that it may write in, below a "Library" it may not; asked as that
        // user, since the machine's administrator may write anywhere.
        auto run = env.sandbox() / "home-of-a-user";
        for (auto folder : { "Library/Caches/MapCache", "Library/Preferences", "Documents", "tmp" })
            fs::create_directories(run / folder);
        for (auto& entry : fs::recursive_directory_iterator(run))
            (void)::chown(entry.path().c_str(), 65534, 65534);
        (void)::chown(run.c_str(), 65534, 65534);
        fs::permissions(run / "Library", fs::perms(0555));
        fs::permissions(env.sandbox(), fs::perms(0755));
        // Inside a root of its own: the user may not enter the folders above the test's own, wherever
        // the temporary folder lies.
        auto asUser = platform::SmallDisk::runInChild([&run, &env]() -> std::string {
            if (::chroot(env.sandbox().c_str()) != 0 || ::chdir("/") != 0)
                return "the test's folder could not be made the root\n";
            platform::Sandbox::setHome(fs::path("/") / run.filename(), false);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return "the run's user could not be taken\n";
            auto refusal = NRVRunHousekeeping::homeWriteRefusal();
            if (!refusal || refusal->isWhole || refusal->description() != "Library (Permission denied)")
                return "the library is told as \"" + (refusal ? refusal->description() : "") + "\"\n";
            return "";
        });
        return failures + asUser.value_or("");
    });
    if (!failures)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ("", *failures);
}

// A file system without unnamed files (NFS, FUSE, an older overlayfs) cannot be asked by writing
// one, but a full one is told by its free blocks, and one with room is not refused. Skipped where no
// mount is allowed or no system call can be refused.
TEST(NRVRunHousekeeping, AFullDiskWithoutUnnamedFilesIsTold)
{
    constexpr const char* kNoFilter = "no system call can be refused here";
    auto failures = platform::SmallDisk::runInChild([kNoFilter]() -> std::string {
        platform::TestEnvironment env;
        auto home = platform::Sandbox::home();
        platform::SmallDisk::Mounted disk(home, 64 * 1024);
        platform::Sandbox::setHome(home);
        if (!refuseUnnamedFiles())
            return kNoFilter;
        int unnamed = ::open(home.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (unnamed >= 0 || errno != EOPNOTSUPP)
            return "unnamed files are still made";
        std::string failures;
        if (auto refusal = NRVRunHousekeeping::homeWriteRefusal())
            failures += "a home with room was refused: " + refusal->description() + "\n";
        if (!disk.refuse(platform::SmallDisk::Fault::Full))
            return "the fault could not be turned on";
        auto refusal = NRVRunHousekeeping::homeWriteRefusal();
        if (!refusal || !refusal->isWhole || refusal->description() != "No space left on device")
            failures += "the full home is told as \"" + (refusal ? refusal->description() : "") + "\"\n";
        return failures;
    });
    if (!failures)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    if (*failures == kNoFilter)
        GTEST_SKIP() << kNoFilter;
    EXPECT_EQ("", *failures);
}

// The start asks the home before it makes, moves or removes anything there: a full or read-only
// home keeps its earlier logs and what killed runs left, and the run's lines go to its copy of the
// log; a home that takes writes gets a new log, the earlier one aside, and is swept. What the run
// writes later leaves a refusing home as it was too: the end's sweep of a cut-off download would
// otherwise free the room for the settings to be written. Skipped where no mount is allowed.
TEST(NRVRunHousekeeping, TheStartAsksTheHomeBeforeItMovesOrRemovesAnything)
{
    auto plant = [](const fs::path& home) {
        fs::create_directories(home / "Library" / "Caches");
        std::ofstream(home / "Library" / "norvane.log") << "the last run\n";
        std::ofstream(home / "Library" / "norvane.log.1") << "the run before\n";
        std::ofstream(home / "Library" / "Caches" / ".settings.plist.nrvtmp-Ab12Cd") << "cut off";
    };
    auto previousSink = platform::setLogSink({});
    {
        platform::TestEnvironment env;
        auto home = env.sandbox() / "writable";
        plant(home);
        EXPECT_FALSE(NRVRunHousekeeping::startOnHome(home).refusal);
        platform::log("this run");
        auto log = bytesOf(home / "Library" / "norvane.log");
        EXPECT_TRUE(log.ends_with("Removed 1 files of writes that a stopped run left unfinished\nthis run\n")) << log;
        EXPECT_EQ(bytesOf(home / "Library" / "norvane.log.1"), "the last run\n");
        EXPECT_FALSE(fs::exists(home / "Library" / "Caches" / ".settings.plist.nrvtmp-Ab12Cd"));
        EXPECT_TRUE(fs::is_directory(home / "tmp"));
    }
    using platform::SmallDisk::Fault;
    for (auto fault : { Fault::ReadOnly, Fault::Full }) {
        auto failures = platform::SmallDisk::runInChild([&plant, fault]() -> std::string {
            platform::TestEnvironment env;
            auto home = env.sandbox() / "disk";
            platform::SmallDisk::Mounted disk(home, 64 * 1024);
            plant(home);
            fs::create_directories(home / "tmp");
            std::ofstream(home / "tmp" / kDownloadName) << std::string(16 * 1024, 'd');
            auto entriesOf = [&home] {
                std::vector<fs::path> entries;
                for (auto& entry : fs::recursive_directory_iterator(home))
                    entries.push_back(entry.path());
                std::sort(entries.begin(), entries.end());
                return entries;
            };
            auto before = platform::SmallDisk::contentsOf(home);
            if (!disk.refuse(fault))
                return "the fault could not be turned on";
            // A full disk's filler counts as the home's own.
            auto entriesBefore = entriesOf();
            std::string failures;
            if (!NRVRunHousekeeping::startOnHome(home).refusal)
                failures += "the refusing home was not told\n";
            platform::log("this run");
            // The run's writers, the end's sweep first.
            NRVRunHousekeeping::sweepTemporaryFiles();
            auto defaults = platform::UserDefaults::standardUserDefaults();
            defaults->setObjectForKey(platform::Value("changed"), "NRVSetting");
            defaults->synchronize();
            platform::FileManager::defaultManager()->createDirectoryAtPathWithIntermediateDirectories(
                platform::Sandbox::caches() / "AppCache", true);
            platform::SQLiteDatabase::open(platform::Sandbox::library() / "PrivateDocuments" / "sponsoredservice.db",
                platform::SQLiteDatabase::Mode::ReadWriteCreate);
            auto entriesAfter = entriesOf();
            for (auto& entry : entriesAfter) {
                if (!std::binary_search(entriesBefore.begin(), entriesBefore.end(), entry))
                    failures += "made " + entry.lexically_relative(home).string() + "\n";
            }
            for (auto& entry : entriesBefore) {
                if (!std::binary_search(entriesAfter.begin(), entriesAfter.end(), entry))
                    failures += "gone " + entry.lexically_relative(home).string() + "\n";
            }
            if (platform::SmallDisk::contentsOf(home) != before)
                failures += "a file changed\n";
            auto copy = env.sandbox() / "norvane.log";
            if (!platform::copyRunLogTo(copy) || bytesOf(copy).find("this run\n") == std::string::npos)
                failures += "the run's lines are not in its copy of the log\n";
            return failures;
        });
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures) << (fault == Fault::ReadOnly ? "read-only" : "full");
    }
    platform::setLogSink(std::move(previousSink));
}

// A home that another run holds is left to it, whichever name it is given: the start says so and
// makes, moves and removes nothing there, and asks nothing of what the other run may be making.
// Once that run has ended, the home is this run's; a missing home is held as soon as it is made.
TEST(NRVRunHousekeeping, AHomeThatAnotherRunHoldsIsLeftToIt)
{
    using Hold = platform::Sandbox::HomeHold;
    auto previousSink = platform::setLogSink({});
    {
        platform::TestEnvironment env;
        auto home = env.sandbox() / "home";
        auto link = env.sandbox() / "link";
        auto own = env.sandbox() / "own";
        fs::create_directories(home / "Library" / "Caches");
        fs::create_directories(own);
        fs::create_symlink(home, link);
        std::ofstream(home / "Library" / "norvane.log") << "the other run's\n";
        std::ofstream(home / "Library" / "Caches" / ".settings.plist.nrvtmp-Ab12Cd") << "being written";
        // The other run makes its "tmp" where a file stands for a moment.
        std::ofstream(home / "tmp") << "not yet a folder";
        auto entriesOf = [&home] {
            std::vector<std::string> entries;
            for (auto& entry : fs::recursive_directory_iterator(home))
                entries.push_back(entry.path().string() + " " + (entry.is_regular_file() ? bytesOf(entry.path()) : ""));
            std::sort(entries.begin(), entries.end());
            return entries;
        };
        auto before = entriesOf();

        platform::testing::HomeHeldElsewhere other(home, own);
        ASSERT_EQ(other.answer(), Hold::Held);
        for (auto& name : { home, link }) {
            auto start = NRVRunHousekeeping::startOnHome(name);
            EXPECT_TRUE(start.isInUse) << name;
            EXPECT_FALSE(start.refusal) << start.refusal->description();
        }
        EXPECT_EQ(entriesOf(), before);

        other.release();
        fs::remove(home / "tmp");
        auto start = NRVRunHousekeeping::startOnHome(link);
        EXPECT_FALSE(start.isInUse);
        EXPECT_FALSE(start.refusal);
        EXPECT_EQ(bytesOf(home / "Library" / "norvane.log.1"), "the other run's\n");
        EXPECT_FALSE(fs::exists(home / "Library" / "Caches" / ".settings.plist.nrvtmp-Ab12Cd"));
        EXPECT_EQ(platform::testing::HomeHeldElsewhere::askedElsewhere(home, own), Hold::InUse);

        auto made = env.sandbox() / "made" / "home";
        start = NRVRunHousekeeping::startOnHome(made);
        EXPECT_FALSE(start.isInUse);
        EXPECT_FALSE(start.refusal);
        EXPECT_TRUE(fs::is_directory(made / "Library"));
        EXPECT_EQ(platform::testing::HomeHeldElsewhere::askedElsewhere(made, own), Hold::InUse);
        EXPECT_EQ(platform::testing::HomeHeldElsewhere::askedElsewhere(home, own), Hold::Held);
    }
    platform::setLogSink(std::move(previousSink));
}

TEST(NRVRunHousekeeping, StoppingCancelsDownloadsAndLeavesNoTemporaryFile)
{
    platform::TestEnvironment env;
    int failures = 0;
    auto target = platform::Sandbox::library() / "config.xml";
    NRVNetworkService::sharedInstance()->downloadURLToPathSuccessFailure(
        *platform::URL::create("http://127.0.0.1:8080/config.xml"), target,
        [](const platform::URL&, const fs::path&) { FAIL() << "a cancelled download succeeded"; },
        [&failures](const platform::URL&, const fs::path&, const NRVNetworkService::DownloadError&) { ++failures; });
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request && request->request.bodyDestination());
    // What the transport had written when the program was told to end.
    fs::create_directories(request->request.bodyDestination()->parent_path());
    std::ofstream(*request->request.bodyDestination()) << "<config>half";
    ASSERT_FALSE(namesInTemporaryFolder().empty());

    auto isStopped = NRVRunHousekeeping::beginStoppingServices();
    env.runUntilIdle();
    EXPECT_TRUE(isStopped());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(namesInTemporaryFolder().empty());
    EXPECT_FALSE(fs::exists(target));
}

} // namespace

namespace {

// What the program does to a home before anything else at its start.
void start()
{
    NRVRunHousekeeping::sweepTemporaryFiles();
    NRVRunHousekeeping::sweepInterruptedWrites();
    NRVRunHousekeeping::removeKeptDocumentsNamingLoopbackPorts();
}

} // namespace

// A person's files that name a loopback address with a port are theirs: two starts leave every
// byte on disk as it was, however often the home is looked at, even where links lead there from
// the program's own folders (one in the place of a whole folder, one to a folder below).
TEST(NRVRunHousekeeping, APersonsFilesNamingALoopbackPortStayByteForByteOverTwoStarts)
{
    platform::TestEnvironment env;
    auto documents = platform::Sandbox::documents();
    fs::create_directories(documents / "project");
    auto list = platform::PropertyList::write(platform::Value::makeDictionary({ { "server", "http://127.0.0.1:8080" },
                                                  { "when", platform::Value(platform::Date(1e9)) } }),
        platform::PropertyList::Format::Binary);
    ASSERT_TRUE(list);
    std::ofstream(documents / "servers.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(list->data()), static_cast<std::streamsize>(list->size()));
    std::ofstream(documents / "project" / "notes.txt")
        << "ssh to 127.0.0.1:22, the feed at http://127.0.0.1:8080/feed\n";
    {
        auto store = platform::SQLiteDatabase::open(
            documents / "feeds.sqlite", platform::SQLiteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->execute("CREATE TABLE feed (url TEXT)"));
        ASSERT_TRUE(store->execute("INSERT INTO feed VALUES ('http://127.0.0.1:8080/feed')"));
    }
    auto library = platform::Sandbox::library();
    fs::create_directories(library / "PrivateDocuments" / "services");
    fs::create_directory_symlink(documents, library / "Private Documents");
    fs::create_directory_symlink(documents / "project", library / "PrivateDocuments" / "services" / "project");
    std::map<fs::path, std::string> planted;
    for (auto& entry : fs::recursive_directory_iterator(documents)) {
        if (entry.is_regular_file())
            planted[entry.path()] = bytesOf(entry.path());
    }
    ASSERT_EQ(planted.size(), 3u);

    start();
    // A home whose record of the check was lost is looked at again.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        NRVRunHousekeeping::kKeptSampleAddressesCheckedKey);
    start();
    for (auto& [path, bytes] : planted)
        EXPECT_EQ(bytesOf(path), bytes) << path;
    auto kept = bytesOf(documents / "servers.plist");
    auto reread = platform::PropertyList::parse(platform::Value::Data(kept.begin(), kept.end()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->optionalString("server"), "http://127.0.0.1:8080");
    EXPECT_TRUE(fs::is_symlink(library / "Private Documents"));
}

// Documents the program kept from a build that named the sample service by its loopback port go
// once, so they are fetched again; what names the service by its reserved name, what is not a
// loopback port and what a link leads to stay.
TEST(NRVRunHousekeeping, KeptDocumentsNamingALoopbackPortAreRemovedOnceAndNothingElse)
{
    platform::TestEnvironment env;
    auto application = platform::Sandbox::library() / "Private Documents";
    auto core = platform::Sandbox::library() / "PrivateDocuments" / "services";
    fs::create_directories(application / "NRVUSVideoService");
    fs::create_directories(core);
    auto write = [](const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    write(application / "NRVUSVideoService" / "config.xml",
        "<rss><thumbnail url=\"http://127.0.0.1:41234/t.png\"/></rss>");
    write(application / "NRVBeaconService.xml", "<beacons>http://sample.norvane.test/usage?</beacons>");
    write(application / "other.xml", "<a>10.127.0.0.1:80 and 127.0.0.1: and 127.0.0.1</a>");
    // A name across two blocks of the reader.
    write(core / "large.js", std::string(64 * 1024 - 5, ' ') + "https://127.0.0.1:41235/soap");
    write(core / "campaigns.sqlite", std::string("SQLite format 3\0", 16) + "http://127.0.0.1:41234/click");
    write(core / "campaigns.sqlite-wal", "journal");
    write(env.sandbox() / "elsewhere.txt", "http://127.0.0.1:8080/");
    fs::create_symlink(env.sandbox() / "elsewhere.txt", core / "link.txt");

    EXPECT_EQ(NRVRunHousekeeping::removeKeptDocumentsNamingLoopbackPorts(), 3u);
    EXPECT_FALSE(fs::exists(application / "NRVUSVideoService" / "config.xml"));
    EXPECT_FALSE(fs::exists(core / "large.js"));
    EXPECT_FALSE(fs::exists(core / "campaigns.sqlite"));
    EXPECT_FALSE(fs::exists(core / "campaigns.sqlite-wal"));
    EXPECT_TRUE(fs::exists(application / "NRVBeaconService.xml"));
    EXPECT_TRUE(fs::exists(application / "other.xml"));
    EXPECT_TRUE(fs::is_symlink(core / "link.txt"));
    EXPECT_EQ(bytesOf(env.sandbox() / "elsewhere.txt"), "http://127.0.0.1:8080/");
    EXPECT_TRUE(env.log().contains("Removed 3 kept documents"));

    // Once per home: later starts do not look again.
    write(application / "later.xml", "http://127.0.0.1:41234/");
    EXPECT_EQ(NRVRunHousekeeping::removeKeptDocumentsNamingLoopbackPorts(), 0u);
    EXPECT_TRUE(fs::exists(application / "later.xml"));
}

// The home of an earlier build keeps its settings in the file that the installed bundle's
// identifier names. The check records itself there, beside those settings, which stay; a service
// whose document went is due for a refresh at this start, the others keep their last refresh.
TEST(NRVRunHousekeeping, TheOneTimeCheckRunsOnTheInstalledBundlesUserDefaults)
{
    platform::TestEnvironment env;
    auto bundle = env.sandbox() / "Installed.app";
    fs::create_directories(bundle);
    auto write = [](const fs::path& path, const platform::Value& value) {
        fs::create_directories(path.parent_path());
        auto bytes = platform::PropertyList::write(value, platform::PropertyList::Format::XML);
        ASSERT_TRUE(bytes);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    };
    write(
        bundle / "Info.plist", platform::Value::makeDictionary({ { "CFBundleIdentifier", "com.norvane.installed" } }));
    auto settings = platform::Sandbox::preferences() / "com.norvane.installed.plist";
    platform::Value lastRefresh(platform::Date(1e9));
    write(settings,
        platform::Value::makeDictionary(
            { { "lastVersionRan", "5.2" }, { "NRVUSVideoServiceLastRefreshDateKey", lastRefresh },
                { "NRVBeaconServiceLastRefreshDateKey", lastRefresh } }));
    auto feed = platform::Sandbox::library() / "Private Documents" / "NRVUSVideoService" / "config.xml";
    fs::create_directories(feed.parent_path());
    std::ofstream(feed) << "<rss><thumbnail url=\"http://127.0.0.1:41234/t.png\"/></rss>";

    NRVRunHousekeeping::useMainBundle(bundle);
    EXPECT_FALSE(fs::exists(feed));
    platform::UserDefaults::resetStandardUserDefaults();
    EXPECT_FALSE(fs::exists(platform::Sandbox::preferences()
        / (std::string(platform::UserDefaults::kFallbackBundleIdentifier) + ".plist")));
    auto kept = bytesOf(settings);
    auto read = platform::PropertyList::parse(platform::Value::Data(kept.begin(), kept.end()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->optionalString("lastVersionRan"), "5.2");
    EXPECT_TRUE(read->dictionary()->contains(NRVRunHousekeeping::kKeptSampleAddressesCheckedKey));
    EXPECT_FALSE(read->dictionary()->contains("NRVUSVideoServiceLastRefreshDateKey"));
    EXPECT_TRUE(read->dictionary()->contains("NRVBeaconServiceLastRefreshDateKey"));
}

// A home is the folder the system reaches by its name, resolved once: the run holds the folder it
// makes and uses, so another run given any name of it is told it is in use. A ".." after a link
// leads to the parent of the folder the link names, whatever the name's text reads.
TEST(NRVRunHousekeeping, AHomeIsHeldMadeAndUsedAsTheFolderItsNameReaches)
{
    using Hold = platform::Sandbox::HomeHold;
    auto previousSink = platform::setLogSink({});
    {
        platform::TestEnvironment env;
        auto base = env.sandbox() / "names é";
        auto own = env.sandbox() / "own";
        fs::create_directories(base / "deep" / "inner");
        fs::create_directories(base / "real parent");
        fs::create_directories(base / "linked home");
        fs::create_directories(base / "kept");
        fs::create_directories(own);
        fs::create_symlink("deep/inner", base / "lnk");
        fs::create_symlink(base / "real parent", base / "parent link");
        fs::create_symlink("linked home", base / "home link");
        auto longName = base;
        for (int level = 0; longName.string().size() < 430; ++level)
            longName /= "a long folder name of the home, level " + std::to_string(level);
        struct Case {
            fs::path name;
            fs::path reached;
        };
        auto real = fs::canonical(base);
        std::vector<Case> cases {
            { base / "lnk" / ".." / "home", real / "deep" / "home" },
            { base / "lnk" / ".." / "inner" / "home", real / "deep" / "inner" / "home" },
            { base / "home link", real / "linked home" },
            { base / "parent link" / "home", real / "real parent" / "home" },
            { base / "spaces and ünïcode", real / "spaces and ünïcode" },
            { longName, fs::weakly_canonical(longName) },
            { base / "kept" / ".", real / "kept" },
            { (base / "slashed").string() + "/", real / "slashed" },
            { "relative/./home", real / "relative" / "home" },
            { "lnk/../relative through a link", real / "deep" / "relative through a link" },
        };
        // Relative names are read from the working folder, as a person's shell gives them.
        struct WorkingFolder {
            fs::path previous { fs::current_path() };
            ~WorkingFolder() { fs::current_path(previous); }
        } workingFolder;
        fs::current_path(base);
        for (auto& [name, reached] : cases) {
            SCOPED_TRACE(name.string());
            auto start = NRVRunHousekeeping::startOnHome(name);
            EXPECT_FALSE(start.isInUse);
            EXPECT_FALSE(start.refusal) << start.refusal->description();
            EXPECT_EQ(platform::Sandbox::home(), reached);
            EXPECT_TRUE(fs::is_directory(reached / "Library" / "Caches"));
            EXPECT_TRUE(fs::is_regular_file(reached / "Library" / "norvane.log"));
            EXPECT_EQ(platform::testing::HomeHeldElsewhere::askedElsewhere(reached, own), Hold::InUse);
            EXPECT_EQ(platform::testing::HomeHeldElsewhere::askedElsewhere(name, own), Hold::InUse);
        }
        // Nothing was made where the names' text alone leads.
        EXPECT_FALSE(fs::exists(base / "home"));
        EXPECT_FALSE(fs::exists(base / "relative through a link"));

        // Another run holding the home by one name is told to the start by the other.
        platform::testing::HomeHeldElsewhere other(real / "deep" / "home", own);
        ASSERT_EQ(other.answer(), Hold::Held);
        EXPECT_TRUE(NRVRunHousekeeping::startOnHome("lnk/../home").isInUse);
    }
    platform::setLogSink(std::move(previousSink));
}

namespace {

// Runs' folders in a temporary folder of the test's own, named as TMPDIR for its life.
class EndedRunsFolders {
public:
    explicit EndedRunsFolders(fs::path temporary)
        : m_temporary(std::move(temporary))
    {
        if (auto* earlier = std::getenv("TMPDIR"))
            m_earlier = earlier;
        fs::create_directories(m_temporary / "not a run's");
        ::setenv("TMPDIR", m_temporary.c_str(), 1);
    }
    ~EndedRunsFolders()
    {
        if (m_earlier)
            ::setenv("TMPDIR", m_earlier->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    EndedRunsFolders(const EndedRunsFolders&) = delete;
    EndedRunsFolders& operator=(const EndedRunsFolders&) = delete;

    // Leaves `count` folders of each kind, as killed runs did: their own files and copies of the resources.
    void leave(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto files
                = m_temporary / (std::string(NRVRunHousekeeping::kRunsOwnFilesPrefix) + "7-f" + std::to_string(i));
            auto copy = m_temporary / (std::string(NRVStartupBundle::kRunsOwnCopyPrefix) + "7-c" + std::to_string(i));
            fs::create_directories(files / "SampleDataService");
            std::ofstream(files / "SampleDataService" / "certificate.pem") << "a killed run's";
            fs::create_directories(copy / NRVRunHousekeeping::kBundleCopyName);
            std::ofstream(copy / NRVRunHousekeeping::kBundleCopyName / "Info.plist") << "a killed run's";
        }
    }
    // The runs' folders left, the others aside.
    size_t left() const
    {
        size_t count = 0;
        for (auto& entry : fs::directory_iterator(m_temporary))
            count += entry.path().filename() != "not a run's";
        return count;
    }
    bool keepsOthers() const { return fs::is_directory(m_temporary / "not a run's"); }

private:
    fs::path m_temporary;
    std::optional<std::string> m_earlier;
};

} // namespace

// The sweep of what ended runs left asks before each folder and each entry whether to stop, and
// stopped it leaves the rest for the next run's. The run's own sweep, on a thread of its own, stops where it is
// when the run ends: it tells what it took, and nothing goes once it has stopped.
TEST(NRVRunHousekeeping, AStoppedSweepOfEndedRunsLeavesTheRestForTheNextRun)
{
    platform::TestEnvironment env;
    EndedRunsFolders temporary(env.sandbox() / "temporary");
    temporary.leave(3);
    // Asked before each folder and each entry inside one: stopped once a folder has gone.
    EXPECT_EQ(NRVRunHousekeeping::sweepFoldersOfEndedRuns([&temporary] { return temporary.left() < 6; }), 1u);
    EXPECT_EQ(temporary.left(), 5u);
    EXPECT_EQ(NRVRunHousekeeping::sweepFoldersOfEndedRuns([] { return true; }), 0u);
    EXPECT_EQ(temporary.left(), 5u);
    EXPECT_EQ(NRVRunHousekeeping::sweepFoldersOfEndedRuns(), 5u);
    EXPECT_EQ(temporary.left(), 0u);

    temporary.leave(2);
    size_t removed = 0;
    {
        NRVEndedRunsSweep sweep;
        removed = sweep.stop();
        EXPECT_LE(removed, 4u);
        EXPECT_EQ(temporary.left(), 4u - removed);
    }
    env.runUntilIdle();
    EXPECT_EQ(temporary.left(), 4u - removed);
    EXPECT_TRUE(temporary.keepsOthers());
}
