#include "platform/foundation/FileChanges.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/StreamedFile.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestEnvironment.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

    namespace fs = std::filesystem;

    void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

    // Each entry below `folder` (itself included) with its kind, size, mode and modification time.
    // The times are put back to one long past first by `ageEntriesBelow`, so that a file made and
    // removed again within a tick of a coarse clock still shows in its folder's time.
    std::map<std::string, std::string> entriesBelow(const fs::path& folder)
    {
        std::map<std::string, std::string> entries;
        auto describe = [&](const fs::path& path) {
            struct stat status { };
            if (::lstat(path.c_str(), &status) != 0)
                return;
            entries[path.lexically_relative(folder).string()] = std::to_string(status.st_mode) + " "
                + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "."
                + std::to_string(status.st_mtim.tv_nsec);
        };
        describe(folder);
        for (auto& entry : fs::recursive_directory_iterator(folder))
            describe(entry.path());
        return entries;
    }

    void ageEntriesBelow(const fs::path& folder)
    {
        const struct timespec longAgo[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
        ::utimensat(AT_FDCWD, folder.c_str(), longAgo, AT_SYMLINK_NOFOLLOW);
        for (auto& entry : fs::recursive_directory_iterator(folder))
            ::utimensat(AT_FDCWD, entry.path().c_str(), longAgo, AT_SYMLINK_NOFOLLOW);
    }

    // What each change does to the folder `at`: the error it answers (0 for none).
    using Change = std::function<int(const fs::path& at)>;

    int errorOf(const std::error_code& error) { return error.value(); }

    const struct {
        const char* name;
        Change change;
    } kChanges[] = {
        { "folders",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::createDirectories(at / "new" / "deeper", error);
                return errorOf(error);
            } },
        { "a folder",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::createDirectory(at / "new", error);
                return errorOf(error);
            } },
        { "a removal",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::removeAll(at / "folder", error);
                return errorOf(error);
            } },
        { "folders walked",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::createDirectoriesBelow(at, fs::path("new") / "deeper", error);
                return errorOf(error);
            } },
        { "a walked removal",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::removeTree(at / "folder", error);
                return errorOf(error);
            } },
        { "a rename",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::rename(at / "kept", at / "renamed", error);
                return errorOf(error);
            } },
        { "a copy",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::copy(at / "folder", at / "copied", fs::copy_options::recursive, error);
                return errorOf(error);
            } },
        { "a copied file",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::copyFile(at / "kept", at / "copied", fs::copy_options::none, error);
                return errorOf(error);
            } },
        { "permissions",
            [](const fs::path& at) {
                std::error_code error;
                FileChanges::setPermissions(at / "kept", fs::perms::owner_read, error);
                return errorOf(error);
            } },
        { "a folder of a unique name",
            [](const fs::path& at) {
                int error = 0;
                FileChanges::makeUniqueFolder((at / "unique.XXXXXX").string(), error);
                return error;
            } },
        { "a removal in an open folder",
            [](const fs::path& at) {
                int folder = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                bool isRemoved = FileChanges::removeFileOfOpenFolder(folder, "kept", at / "kept");
                ::close(folder);
                return isRemoved ? 0 : errno;
            } },
        { "a streamed file",
            [](const fs::path& at) {
                StreamedFile file;
                FileError error;
                if (!file.open(at / "kept", &error))
                    return error.code;
                return file.write("streamed") && file.close() ? 0 : -1;
            } },
    };

    void makeFixture(const fs::path& at)
    {
        fs::create_directories(at / "folder");
        writeText(at / "kept", "kept");
        writeText(at / "folder" / "inside", "inside");
    }

    // In a home that refuses writes for the run every change answers the home's error and leaves
    // every entry, size, mode and time as it was; in a folder outside the home each is made.
    TEST(FileChangesTests, AHomeThatRefusesWritesIsLeftAsItWasByEveryChange)
    {
        TestEnvironment env;
        auto inside = Sandbox::library() / "fixture";
        auto outside = env.sandbox().parent_path() / (env.sandbox().filename().string() + "-outside");
        for (auto& change : kChanges) {
            Sandbox::setHome(Sandbox::home());
            fs::remove_all(inside);
            fs::remove_all(outside);
            makeFixture(inside);
            makeFixture(outside);
            Sandbox::refuseWritesForTheRun(EROFS);
            ageEntriesBelow(Sandbox::home());
            auto before = entriesBelow(Sandbox::home());
            EXPECT_EQ(change.change(inside), EROFS) << change.name;
            EXPECT_EQ(entriesBelow(Sandbox::home()), before) << change.name;

            auto outsideBefore = entriesBelow(outside);
            EXPECT_EQ(change.change(outside), 0) << change.name;
            EXPECT_NE(entriesBelow(outside), outsideBefore) << change.name;
        }
        fs::remove_all(outside);
    }

    // A folder of a unique name that the run made is its own to take away, with what it holds, once
    // the home refuses writes: each remover takes it, and nothing else of the home. One the run put in
    // place, or made before the home was set anew, is the home's like every other folder.
    TEST(FileChangesTests, AFolderTheRunMadeGoesInAHomeThatRefusesWrites)
    {
        TestEnvironment env;
        using Remover = std::uintmax_t (*)(const fs::path&, std::error_code&);
        for (auto [name, remove] : { std::pair<const char*, Remover> { "removeAll", FileChanges::removeAll },
                 std::pair<const char*, Remover> { "removeTree", FileChanges::removeTree } }) {
            SCOPED_TRACE(name);
            Sandbox::setHome(Sandbox::home());
            auto temporary = Sandbox::temporary();
            int errorNumber = 0;
            auto made = FileChanges::makeUniqueFolder((temporary / ".copy.XXXXXX").string(), errorNumber);
            auto placed = FileChanges::makeUniqueFolder((temporary / ".copy.XXXXXX").string(), errorNumber);
            ASSERT_TRUE(made && placed) << errorNumber;
            fs::create_directories(*made / "half" / "made");
            writeText(*made / "half" / "made" / "file", "cut short");
            std::error_code error;
            FileChanges::rename(*placed, temporary / "placed", error);
            ASSERT_FALSE(error) << error.message();
            makeFixture(temporary / "kept");
            Sandbox::refuseWritesForTheRun(ENOSPC);

            EXPECT_EQ(remove(*made / "half" / "made" / "file", error), 1u);
            EXPECT_FALSE(error) << error.message();
            EXPECT_GT(remove(*made, error), 0u);
            EXPECT_FALSE(error) << error.message();
            EXPECT_FALSE(fs::exists(*made));
            for (auto& other : { temporary / "placed", temporary / "kept", temporary / "kept" / "folder" }) {
                remove(other, error);
                EXPECT_EQ(error.value(), ENOSPC) << other;
                EXPECT_TRUE(fs::exists(other)) << other;
            }
            // Gone, its name is the home's again.
            fs::create_directories(*made);
            remove(*made, error);
            EXPECT_EQ(error.value(), ENOSPC);
        }
        Sandbox::setHome(Sandbox::home());
        int errorNumber = 0;
        auto made = FileChanges::makeUniqueFolder((Sandbox::temporary() / ".copy.XXXXXX").string(), errorNumber);
        ASSERT_TRUE(made) << errorNumber;
        Sandbox::setHome(Sandbox::home());
        Sandbox::refuseWritesForTheRun(EROFS);
        std::error_code error;
        FileChanges::removeAll(*made, error);
        EXPECT_EQ(error.value(), EROFS);
        EXPECT_TRUE(fs::exists(*made));
    }

    // A copy that fills the disk part way is a full disk, whatever std::filesystem names it: the
    // home refuses writes from then on. Skipped where the machine allows no mount.
    TEST(FileChangesTests, ACopyCutShortByAFullDiskRefusesTheHome)
    {
        using Copy = std::function<std::error_code(const fs::path& from, const fs::path& to)>;
        const std::pair<const char*, Copy> copies[] = {
            { "copy",
                [](const fs::path& from, const fs::path& to) {
                    std::error_code error;
                    FileChanges::copy(from, to, fs::copy_options::recursive, error);
                    return error;
                } },
            { "copyFile",
                [](const fs::path& from, const fs::path& to) {
                    std::error_code error;
                    FileChanges::copyFile(from / "large", to, fs::copy_options::none, error);
                    return error;
                } },
        };
        for (auto& [name, copy] : copies) {
            auto failures = SmallDisk::runInChild([&copy = copy]() -> std::string {
                TestEnvironment env;
                auto source = env.sandbox() / "source";
                fs::create_directories(source);
                writeText(source / "large", std::string(512 * 1024, 'x'));
                auto home = env.sandbox() / "home";
                SmallDisk::Mounted disk(home, 256 * 1024);
                Sandbox::setHome(home);
                auto error = copy(source, Sandbox::temporary() / "copied");
                if (error.value() != ENOSPC)
                    return "the copy answered " + error.message() + "\n";
                if (Sandbox::writeRefusal(home) != ENOSPC)
                    return "the home takes writes still\n";
                return "";
            });
            if (!failures)
                GTEST_SKIP() << "no tmpfs can be mounted here";
            EXPECT_EQ("", *failures) << name;
        }
    }

    // The walk through open folders reaches the folder it starts from as the system does, through a
    // link too, and follows none in what it makes or removes; its depth is bounded neither by the
    // length of a path nor by the folders it may hold open.
    TEST(FileChangesTests, TheWalkThroughOpenFoldersFollowsNoLinkOfItsOwn)
    {
        TestEnvironment env;
        auto real = Sandbox::temporary() / "real folder é";
        auto outside = Sandbox::temporary() / "outside";
        auto linked = Sandbox::temporary() / "linked";
        fs::create_directories(real / "file's folder");
        fs::create_directories(outside);
        writeText(outside / "kept", "kept");
        writeText(real / "file", "file");
        fs::create_directory_symlink(real, linked);
        fs::create_directory_symlink(outside, real / "link");

        const struct {
            const char* name;
            fs::path relative;
            int error;
            bool isMade;
        } chains[] = {
            { "a chain under a linked folder", "a/b/c", 0, true },
            { "a chain that stands", "a/b", 0, false },
            { "a chain on one that stands", "file's folder/new", 0, true },
            { "a link in the chain", "link/new", ENOTDIR, false },
            { "a file in the chain", "file/new", ENOTDIR, false },
            { "a way up", "a/../b", EINVAL, false },
        };
        for (auto& chain : chains) {
            std::error_code error;
            EXPECT_EQ(FileChanges::createDirectoriesBelow(linked, chain.relative, error), chain.isMade) << chain.name;
            EXPECT_EQ(error.value(), chain.error) << chain.name;
            if (!chain.error) {
                EXPECT_TRUE(fs::is_directory(real / chain.relative)) << chain.name;
            }
        }
        EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "kept");
        EXPECT_FALSE(fs::exists(real / "b"));

        // A chain deeper than any path may be long, made and removed whole; a file on each level, and
        // the link in the tree goes as the name it is.
        constexpr int depth = 2100;
        std::string deep = "tree/";
        for (int level = 0; level < depth; ++level)
            deep += "d/";
        std::error_code error;
        EXPECT_TRUE(FileChanges::createDirectoriesBelow(linked, deep, error));
        ASSERT_FALSE(error);
        int folder = ::open((real / "tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < depth; ++level) {
            ::close(::openat(folder, "file", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            int below = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = below;
        }
        ::symlinkat(outside.c_str(), folder, "link");
        ::close(folder);
        EXPECT_EQ(FileChanges::removeTree(linked / "tree", error), 2u * depth + 2) << error.message();
        EXPECT_FALSE(error);
        EXPECT_FALSE(fs::exists(real / "tree"));
        EXPECT_TRUE(fs::exists(outside / "kept"));

        // A file goes as itself, and what is not there is no failure.
        EXPECT_EQ(FileChanges::removeTree(linked / "file", error), 1u);
        EXPECT_EQ(FileChanges::removeTree(linked / "file", error), 0u);
        EXPECT_FALSE(error);
        EXPECT_EQ(FileChanges::removeTree(linked / "file" / "below", error), 0u);
        EXPECT_FALSE(error);
    }

    // The file system's time is read from a file without a name, or, where there are none, from a
    // named one that goes at once; a home that refuses writes answers nothing and gets no file.
    TEST(FileChangesTests, TheFileSystemsTimeLeavesNoFileBehind)
    {
        TestEnvironment env;
        auto folder = Sandbox::temporary();
        for (bool hasUnnamedFiles : { true, false }) {
            FileChanges::setRefusesUnnamedFilesForTesting(!hasUnnamedFiles);
            int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ageEntriesBelow(folder);
            auto before = entriesBelow(folder);
            struct timespec then { };
            ::clock_gettime(CLOCK_REALTIME, &then);
            auto time = FileChanges::fileSystemTime(descriptor, folder, ".stamp");
            ASSERT_TRUE(time) << hasUnnamedFiles;
            // The file system's clock may lag the system's by a tick.
            EXPECT_GE(time->tv_sec, then.tv_sec - 1) << hasUnnamedFiles;
            EXPECT_FALSE(fs::exists(folder / ".stamp")) << hasUnnamedFiles;
            int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (unnamed >= 0 && hasUnnamedFiles) {
                EXPECT_EQ(entriesBelow(folder), before);
            }
            if (unnamed >= 0)
                ::close(unnamed);

            Sandbox::refuseWritesForTheRun(EROFS);
            ageEntriesBelow(folder);
            before = entriesBelow(folder);
            EXPECT_FALSE(FileChanges::fileSystemTime(descriptor, folder, ".stamp")) << hasUnnamedFiles;
            EXPECT_EQ(entriesBelow(folder), before) << hasUnnamedFiles;
            ::close(descriptor);
            Sandbox::setHome(Sandbox::home());
        }
        FileChanges::setRefusesUnnamedFilesForTesting(false);
    }

    // Every piece is checked: a device that takes nothing (a full disk) fails the write and the
    // close, never reported as written.
    TEST(FileChangesTests, AStreamedFileTellsAPieceThatWasNotWritten)
    {
        TestEnvironment env;
        if (!fs::exists("/dev/full"))
            GTEST_SKIP() << "no /dev/full here";
        StreamedFile full;
        ASSERT_TRUE(full.open("/dev/full"));
        EXPECT_FALSE(full.write("lost"));
        EXPECT_FALSE(full.write("also lost"));
        EXPECT_FALSE(full.close());

        StreamedFile file;
        EXPECT_FALSE(file.write("not open"));
        EXPECT_FALSE(file.close());
        auto path = Sandbox::temporary() / "streamed";
        writeText(path, "an earlier and longer text");
        ASSERT_TRUE(file.open(path));
        EXPECT_TRUE(file.write("new "));
        EXPECT_TRUE(file.write("text"));
        EXPECT_TRUE(file.close());
        std::ifstream input(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(input), {}), "new text");
    }

    // A file cut off by a write that failed is discarded whole, even from a home that refused writes
    // since it was made; a file that took its name meanwhile, and a device, stay.
    TEST(FileChangesTests, AStreamedFileCutOffByAFailedWriteIsDiscardedWhole)
    {
        TestEnvironment env;
        auto path = Sandbox::temporary() / "download";
        StreamedFile file;
        ASSERT_TRUE(file.open(path));
        EXPECT_TRUE(file.write(std::string(3000, 'a')));
        {
            platform::testing::FileSizeLimit disk(4096);
            EXPECT_FALSE(file.write(std::string(3000, 'b')));
        }
        EXPECT_EQ(fs::file_size(path), 4096u);
        Sandbox::refuseWritesForTheRun(ENOSPC);
        file.discard();
        EXPECT_FALSE(fs::exists(path));
        Sandbox::setHome(Sandbox::home());

        ASSERT_TRUE(file.open(path));
        EXPECT_TRUE(file.close());
        writeText(Sandbox::temporary() / "other", "someone else's");
        fs::rename(Sandbox::temporary() / "other", path);
        file.discard();
        EXPECT_TRUE(fs::exists(path));

        if (fs::exists("/dev/full")) {
            StreamedFile full;
            ASSERT_TRUE(full.open("/dev/full"));
            EXPECT_FALSE(full.write("lost"));
            full.discard();
            EXPECT_TRUE(fs::exists("/dev/full"));
        }
    }

} // namespace
} // namespace platform
