/*
 * Drives the file layer against real files, folders, pipes and links, and checks the answers, the
 * error numbers and what is left on disk afterwards. Tests that work in the sandbox construct a
 * `TestEnvironment` before asking for any sandbox path. Failures come from three sources: an
 * injected error that the next operation of its kind takes, a small disk mounted in a child
 * process, and a home told to refuse writes. Steps within a test build on each other, so a later
 * check often needs the files an earlier one left.
 */
#include "platform/foundation/FileManager.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/StreamedFile.h"
#include "platform/testing/SmallDisk.h"
#include "platform/testing/TestEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

    namespace fs = std::filesystem;

    // Takes the characters without a terminator, so bytes("plain") holds 5 bytes and can be
    // compared directly with what a read gives back.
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
        // Neither `a` nor `a/b` exists yet, so without intermediates there is no parent to hold
        // `c` and the call fails with ENOENT. The failed call must not make part of the chain.
        auto deep = Sandbox::caches() / "a" / "b" / "c";
        FileError error;
        EXPECT_FALSE(manager->createDirectoryAtPathWithIntermediateDirectories(deep, false, &error));
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_NE(error.description.find("Could not create the folder"), std::string::npos);
        EXPECT_TRUE(manager->createDirectoryAtPathWithIntermediateDirectories(deep, true));
        // The repeat is deliberate: the folder now exists, which counts as success with
        // intermediates and as failure without them. `one` below needs none, because its parent is
        // already there.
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
        // A missing file gives no value at all, which is different from the empty data of an empty
        // file.
        EXPECT_EQ(manager->contentsAtPath(file), std::nullopt);

        ASSERT_TRUE(manager->writeDataToPathAtomically(bytes("first"), file));
        EXPECT_TRUE(manager->isReadableFileAtPath(file));
        EXPECT_EQ(manager->contentsAtPath(file), bytes("first"));
        // The in-place text has the same length as the first one, so the size of 5 would fit
        // either. The contents check is what proves that this write took effect.
        ASSERT_TRUE(manager->writeDataToPathAtomically(bytes("plain"), file, false));
        EXPECT_EQ(manager->contentsAtPath(file), bytes("plain"));
        EXPECT_EQ(manager->fileSizeAtPath(file), 5u);
        EXPECT_TRUE(manager->creationDateOfItemAtPath(file));

        auto copy = folder / "copy";
        EXPECT_TRUE(manager->copyItemAtPathToPath(file, copy));
        // The destination exists from the line before, so the same copy that has just worked is
        // now refused instead of overwriting it.
        EXPECT_FALSE(manager->copyItemAtPathToPath(file, copy));
        auto moved = folder / "moved";
        EXPECT_TRUE(manager->moveItemAtPathToPath(copy, moved));
        EXPECT_FALSE(manager->fileExistsAtPath(copy));
        FileError error;
        // Both reasons to fail hold here: the source has been moved away and the destination
        // exists. ENOENT shows that the missing source is the one reported.
        EXPECT_FALSE(manager->moveItemAtPathToPath(copy, moved, &error));
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_EQ(
            manager->contentsOfDirectoryAtPath(folder), (std::vector<std::string> { "moved", "place.LocationCache" }));
        // A regular file has no listing, and the answer is no value rather than an empty list, so
        // a caller can tell it from an empty folder.
        EXPECT_EQ(manager->contentsOfDirectoryAtPath(file), std::nullopt);

        // Copying and removing whole folders.
        EXPECT_TRUE(manager->copyItemAtPathToPath(folder, Sandbox::documents() / "Backup"));
        // The text has come a long way: written to `file`, copied to `copy`, renamed to `moved`,
        // then copied along with its folder. One nested file is enough to show that the folder
        // copy takes its contents too.
        EXPECT_EQ(manager->contentsAtPath(Sandbox::documents() / "Backup" / "moved"), bytes("plain"));
        EXPECT_TRUE(manager->removeItemAtPath(folder));
        EXPECT_FALSE(manager->fileExistsAtPath(folder));
        // Removing something that is already gone is a failure, so a caller that doesn't care
        // whether the item existed must allow for that.
        EXPECT_FALSE(manager->removeItemAtPath(folder));
        // The folder exists and has an entry in it, yet reading it as a file gives nothing.
        EXPECT_EQ(manager->contentsAtPath(Sandbox::documents()), std::nullopt);
    }

    TEST(FileManagerTests, FailedAtomicWriteLeavesTheOldFileWhole)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto file = Sandbox::caches() / "settings.plist";
        ASSERT_TRUE(manager->writeDataToPathAtomically(bytes("the old contents"), file));

        // The injected error is spent by the next write only. The old and new texts differ in
        // length and content, so any mixture of the two would fail the comparison below.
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
        // Only the loss of the old text is checked, not what stands in its place, since how far a
        // torn write gets is not something callers may count on.
        EXPECT_NE(manager->contentsAtPath(file), bytes("the old contents"));

        // Injected failures of the other operations.
        struct Case {
            // Must be the kind that `run` performs. With another kind the injected error would not
            // be met and the first call would succeed.
            FileManager::Operation operation;
            // Called twice per row, so it must be able to succeed after a failed attempt, which
            // holds only if the failure changed nothing.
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
        // The row order matters. Each second call succeeds and leaves what the next row needs: the
        // copy makes ".copy", the move turns it into ".moved", and the removal takes that away.
        // The second call also shows that an injected error is used up after one operation.
        for (auto& c : cases) {
            manager->failNextOperation(c.operation);
            EXPECT_FALSE(c.run());
            EXPECT_TRUE(c.run());
        }
    }

    // A real full file system, skipped where the machine allows no mount.
    TEST(FileManagerTests, AWriteOnAFullFileSystemLeavesTheOldFileWholeAndNothingBehind)
    {
        // `mkdtemp` writes the chosen letters over the six X's in place, so the string must be
        // writable, and `pattern` holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "nrv-full-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        fs::path folder = pattern;
        // Test assertions made in a child process would not reach the parent's results, so the
        // body answers with text instead: empty for success, otherwise what went wrong.
        auto failures = SmallDisk::runInChild([&]() -> std::string {
            // The disk holds 65536 bytes and is set up before the first write, so the old file and
            // the attempted new one are both on it.
            SmallDisk::Mounted disk(folder, 64 * 1024);
            auto manager = FileManager::defaultManager();
            auto file = folder / "com.norvane.settings.plist";
            std::string old(1000, 'o');
            if (!manager->writeStringToPathAtomically(old, file))
                return "the first write failed";
            // Filled only after the old file is written. In the other order the first 1000 bytes
            // would have no room and there would be no old file to protect.
            if (!disk.refuse(SmallDisk::Fault::Full))
                return "the disk could not be filled";
            FileError error;
            bool isWritten = manager->writeStringToPathAtomically(std::string(8000, 'n'), file, true, &error);
            auto kept = manager->contentsAtPath(file);
            auto names = manager->contentsOfDirectoryAtPath(folder);
            // `.filler` belongs to the full disk and is expected. A third name in the list would
            // be a temporary file that the failed write left behind.
            bool isClean = names == std::vector<std::string> { ".filler", "com.norvane.settings.plist" };
            // All four must hold: the write answered no, it gave the disk's own error number, the
            // old 1000 bytes are intact, and the folder has no extra name.
            return !isWritten && error.code == ENOSPC && kept == bytes(old) && isClean
                ? ""
                : "the failed write was not clean";
        });
        // Done before the result is looked at, because the skip below leaves the test at once and
        // would otherwise leave the folder behind.
        fs::remove_all(folder);
        // No value means the disk could not be mounted, while an empty text means the checks
        // passed. The two must not be confused, or a machine without mounts would count as a pass.
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures);
    }

    // A check that throws inside the child is the child's failure: the child tells it and ends there,
    // rather than going back into the test program and running the tests after this one.
    TEST(FileManagerTests, AChildWhoseCheckThrowsTellsItAndEndsThere)
    {
        // Taken before any child is started. A child that escaped from its body would run on from
        // the same place with another process id, which the check in the loop notices.
        auto parent = ::getpid();
        for (bool isException : { true, false }) {
            auto failures = SmallDisk::runInChild([isException]() -> std::string {
                if (isException)
                    throw std::runtime_error("the disk was gone");
                // An int does not derive from `std::exception`, so a handler for that type alone
                // would miss it, and there is no message to pass on.
                throw 42;
            });
            ASSERT_EQ(::getpid(), parent) << "the child came back into the tests";
            if (!failures)
                GTEST_SKIP() << "no tmpfs can be mounted here";
            EXPECT_EQ(*failures,
                isException ? "the child's body threw: the disk was gone"
                            : "the child's body threw something that is not an exception");
        }
    }

    TEST(FileManagerTests, APipeOrAFolderIsNoFileToReadAndIsNotWaitedOn)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto pipe = Sandbox::caches() / "pipe";
        // Nothing opens the other end of this pipe. An ordinary blocking open for reading would
        // wait for a writer without end, so a regression here shows as a hanging test rather than
        // a failed check.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        FileError error;
        EXPECT_FALSE(manager->contentsAtPath(pipe, &error));
        // The two refusals have different numbers: EINVAL for the pipe and EISDIR for the folder
        // just below.
        EXPECT_EQ(error.code, EINVAL);
        EXPECT_FALSE(manager->contentsAtPath(Sandbox::caches(), &error));
        EXPECT_EQ(error.code, EISDIR);
        // A plain write to a pipe nobody reads fails rather than waits.
        EXPECT_FALSE(manager->writeDataToPathAtomically(bytes("x"), pipe, false));
        // The writer replaces it with a file.
        EXPECT_TRUE(manager->writeDataToPathAtomically(bytes("x"), pipe));
        // The read that was refused above now works on the same path, because the rename put a
        // regular file where the pipe stood.
        EXPECT_EQ(manager->contentsAtPath(pipe), bytes("x"));
    }

    TEST(FileManagerTests, TemporaryFilesOfCutOffWritesAreKnownAndSwept)
    {
        TestEnvironment env;
        struct Case {
            const char* name;
            // False rows cover the ways a name can miss the form: no marker, no leading dot,
            // nothing between the dot and the marker, or a wrong ending. "a1B2c3d" is seven
            // characters, "a1B2" is four, and "a1B2c!" has the right length but ends in a
            // character that is neither letter nor digit.
            bool isTemporary;
        } cases[] = {
            { ".settings.plist.nrvtmp-a1B2c3", true },
            { ".x.nrvtmp-000000", true },
            // Hidden names of a person's that earlier builds took for theirs.
            { ".com.norvane.plist.Xy12ab", false },
            { ".x.123456", false },
            { ".journal.backup", false },
            { ".settings.plist.tmp", false },
            { ".nrvtmp-a1B2c3", false },
            { "settings.plist.nrvtmp-a1B2c3", false },
            { ".settings.plist.nrvtmp-a1B2c3d", false },
            { "settings.plist", false },
            { ".settings.plist.nrvtmp-a1B2", false },
            { ".NorvaneBundleSources", false },
            { ".plist", false },
            { ".settings.plist.nrvtmp-a1B2c!", false },
        };
        for (auto& c : cases)
            EXPECT_EQ(FileManager::isTemporaryWriteName(c.name), c.isTemporary) << c.name;

        auto manager = FileManager::defaultManager();
        // Lies two levels below `Library`, so that a sweep of the top level alone and a recursive
        // one give different counts.
        auto folder = Sandbox::library() / "Private Documents" / "NRVBeaconService";
        ASSERT_TRUE(manager->createDirectoryAtPathWithIntermediateDirectories(folder, true));
        // Writes all 14 names as real files, so the sweep is judged by the same table as the name
        // check: 2 should go and 12 should stay.
        for (auto& c : cases)
            ASSERT_TRUE(manager->writeStringToPathAtomically("x", folder / c.name));
        // The writer's own temporary names are of the swept kind: a kill between its write and its
        // rename leaves one of them.
        std::vector<std::string> kept;
        for (auto& c : cases) {
            if (!c.isTemporary)
                kept.push_back(c.name);
        }
        // The folder listing comes back sorted, so the expected names must be sorted too before
        // they are compared.
        std::sort(kept.begin(), kept.end());
        // The flat sweep comes first, while the files are still there. It finds none in `Library`
        // itself, and the recursive one then removes the two further down.
        EXPECT_EQ(manager->removeTemporaryWriteFilesInFolder(Sandbox::home(), "Library", false), 0u);
        EXPECT_EQ(manager->removeTemporaryWriteFilesInFolder(Sandbox::home(), "Library", true), 2u);
        EXPECT_EQ(manager->contentsOfDirectoryAtPath(folder), kept);

        auto fresh = FileManager::freshTemporaryWritePath(folder, "config.xml");
        EXPECT_EQ(fresh.parent_path(), folder);
        EXPECT_TRUE(fresh.filename().string().starts_with(".config.xml.nrvtmp-")) << fresh;
        EXPECT_TRUE(FileManager::isTemporaryWriteName(fresh.filename().string())) << fresh;
        // Two calls for the same name and folder must differ in their last six characters, so that
        // two writes of one file do not share a temporary file.
        EXPECT_NE(fresh, FileManager::freshTemporaryWritePath(folder, "config.xml"));
        EXPECT_FALSE(manager->fileExistsAtPath(fresh));
    }

    // The walk sees a folder's regular files and its sub-folders' down to the depth asked, and nothing
    // that a link leads to: a link on the way to the folder, to a sub-folder or to a file, or a way
    // out of the root.
    TEST(FileManagerTests, TheWalkBelowAFolderFollowsNoLink)
    {
        TestEnvironment env;
        namespace fs = std::filesystem;
        auto root = env.sandbox() / "root";
        // Stands beside `root`, not below it, so its files can be reached only through a link or
        // by climbing out. Any "theirs" in a result proves that the walk left the root.
        auto elsewhere = env.sandbox() / "elsewhere";
        for (auto folder : { root / "kept" / "a" / "b", elsewhere / "inside" })
            fs::create_directories(folder);
        for (auto file : { root / "kept" / "top", root / "kept" / "a" / "one", root / "kept" / "a" / "b" / "two",
                 elsewhere / "theirs", elsewhere / "inside" / "theirs too" })
            std::ofstream(file) << "x";
        // The three links cover different places: a folder link inside the walked folder, a folder
        // link directly below the root, and a link to a single file.
        fs::create_directory_symlink(elsewhere, root / "kept" / "linked");
        fs::create_directory_symlink(elsewhere, root / "linked");
        fs::create_symlink(elsewhere / "theirs", root / "kept" / "a" / "file link");

        // Collects paths only and sorts them, so the checks do not depend on the order in which
        // the file system lists entries.
        auto walk = [&root](const fs::path& relative, int depth) {
            std::vector<std::string> seen;
            FileManager::forEachRegularFileBelow(root, relative, depth,
                [&seen](int, const std::string&, const std::string& path) { seen.push_back(path); });
            std::sort(seen.begin(), seen.end());
            return seen;
        };
        // Depth 0 means the folder's own files and no sub-folder. Paths count from the walked
        // folder, not from the root, so the same file is "a/one" when walking `kept` and "one"
        // when walking `kept/a`.
        EXPECT_EQ(walk("kept", 0), std::vector<std::string> { "top" });
        EXPECT_EQ(walk("kept", 16), (std::vector<std::string> { "a/b/two", "a/one", "top" }));
        EXPECT_EQ(walk("kept/a", 0), std::vector<std::string> { "one" });
        // The refused ways are a link as the folder, a link on the way to it, a link further down,
        // a path with "..", and an absolute path. Joining an absolute path to `root` with `/`
        // would drop `root` altogether and yield "/tmp".
        for (auto refused : { "linked", "linked/inside", "kept/linked", "kept/../linked", "/tmp" })
            EXPECT_TRUE(walk(refused, 16).empty()) << refused;
        // Compared without sorting: the parent comes before its child, and `linked` is absent
        // though it leads to a folder.
        EXPECT_EQ(FileManager::foldersBelow(root, "kept", 16), (std::vector<fs::path> { "a", "a/b" }));
    }

    // The program's temporary files and folders at the top of a folder go, a folder with what it
    // holds; a link in the folder's place, in it or below a temporary folder is never followed, and
    // what it leads to stays.
    TEST(FileManagerTests, TheSweepOfTemporaryItemsFollowsNoLink)
    {
        TestEnvironment env;
        namespace fs = std::filesystem;
        auto root = env.sandbox() / "root";
        // Its entries have names of the temporary form on purpose. Only their place outside `root`
        // protects them, so following a link would remove them and change the count.
        auto person = env.sandbox() / "person";
        for (auto folder : { root / "tmp" / ".album.nrvtmp-Zz9Yy8" / "inner", person / ".album.nrvtmp-Zz9Yy8" })
            fs::create_directories(folder);
        for (auto file : { root / "tmp" / ".film.download.nrvtmp-Dl0001", root / "tmp" / "kept.txt",
                 root / "tmp" / ".album.nrvtmp-Zz9Yy8" / "inner" / "photo", person / ".report.docx.nrvtmp-Ab12Cd",
                 person / ".album.nrvtmp-Zz9Yy8" / "photo" })
            std::ofstream(file) << "x";
        // The link itself has a temporary name too, but it is neither listed nor removed, since
        // the sweep takes only real files and folders.
        fs::create_symlink(person / ".report.docx.nrvtmp-Ab12Cd", root / "tmp" / ".report.docx.nrvtmp-Ab12Cd");
        // Sits inside a folder that is to be removed with all it holds. The removal must delete
        // the link and not go through it into `person`.
        fs::create_directory_symlink(person, root / "tmp" / ".album.nrvtmp-Zz9Yy8" / "inner" / "linked");
        fs::create_directory_symlink(person, root / "linked-tmp");

        auto manager = FileManager::defaultManager();
        // Counts everything below `person` before any sweep, here three entries: the folder, the
        // photo in it and the document. The same count is taken again at the end.
        auto personsEntries
            = std::distance(fs::recursive_directory_iterator(person), fs::recursive_directory_iterator());
        EXPECT_TRUE(manager->temporaryItemsInFolder(root, "linked-tmp").empty());
        EXPECT_EQ(manager->removeTemporaryItemsInFolder(root, "linked-tmp"), 0u);
        // The order matters in this comparison: the file comes before the folder, although
        // ".album" would sort ahead of ".film".
        std::vector<std::string> expected { ".film.download.nrvtmp-Dl0001", ".album.nrvtmp-Zz9Yy8" };
        EXPECT_EQ(manager->temporaryItemsInFolder(root, "tmp"), expected);
        // The folder counts as one item however much it holds, so the file and the folder make 2.
        EXPECT_EQ(manager->removeTemporaryItemsInFolder(root, "tmp"), 2u);
        EXPECT_EQ(manager->contentsOfDirectoryAtPath(root / "tmp"),
            (std::vector<std::string> { ".report.docx.nrvtmp-Ab12Cd", "kept.txt" }));
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(person), fs::recursive_directory_iterator()),
            personsEntries);
        EXPECT_TRUE(fs::exists(person / ".album.nrvtmp-Zz9Yy8" / "photo"));
    }

    // Once the home refuses writes for the run, every writer of the file layer fails inside it with
    // the home's error and leaves it as it was; outside the home nothing changes, and a new home
    // takes writes again.
    TEST(FileManagerTests, AHomeThatRefusesWritesIsLeftAsItWasByEveryWriter)
    {
        TestEnvironment env;
        namespace fs = std::filesystem;
        auto manager = FileManager::defaultManager();
        auto kept = Sandbox::caches() / "kept";
        // Its path begins with the very text of the sandbox's path. A plain comparison of leading
        // characters would take it for something inside, while a comparison by path parts does
        // not.
        auto outside = env.sandbox().parent_path() / (env.sandbox().filename().string() + "-outside");
        ASSERT_TRUE(manager->writeStringToPathAtomically("kept", kept));
        // Has a name that the sweeps look for, and is written before the refusal starts, since
        // afterwards it could not be made.
        ASSERT_TRUE(manager->writeStringToPathAtomically("download", Sandbox::temporary() / ".a.nrvtmp-Ab12Cd"));
        // Holds from here until `setHome` near the end, and the error number given here is the one
        // that each refused operation must report.
        Sandbox::refuseWritesForTheRun(ENOSPC);
        auto entriesOfTheHome = [] {
            std::vector<fs::path> entries;
            for (auto& entry : fs::recursive_directory_iterator(Sandbox::home()))
                entries.push_back(entry.path());
            std::sort(entries.begin(), entries.end());
            return entries;
        };
        // Records names only. A file overwritten in place would not show in it, so the contents of
        // `kept` are checked separately at the end.
        auto entries = entriesOfTheHome();

        const struct {
            const char* name;
            // Passes the error on to the operation under test, so that one loop can check the
            // answer and the number for all of them.
            std::function<bool(FileError*)> write;
        } writers[] = {
            { "a folder",
                [&](FileError* e) {
                    return manager->createDirectoryAtPathWithIntermediateDirectories(
                        Sandbox::caches() / "new", true, e);
                } },
            { "an atomic write",
                [&](FileError* e) { return manager->writeStringToPathAtomically("new", kept, true, e); } },
            { "a write in place",
                [&](FileError* e) { return manager->writeStringToPathAtomically("new", kept, false, e); } },
            { "a move",
                [&](FileError* e) { return manager->moveItemAtPathToPath(kept, Sandbox::caches() / "moved", e); } },
            { "a copy",
                [&](FileError* e) { return manager->copyItemAtPathToPath(kept, Sandbox::caches() / "copied", e); } },
            { "a removal", [&](FileError* e) { return manager->removeItemAtPath(kept, e); } },
            { "a finished file",
                [&](FileError* e) {
                    return manager->replaceItemAtPathWithFinishedFile(
                        kept, Sandbox::temporary() / ".a.nrvtmp-Ab12Cd", e);
                } },
            { "a mark", [&](FileError* e) { return manager->setExcludedFromBackup(kept, true, e); } },
            { "the home itself",
                [&](FileError* e) { return manager->removeItemAtPath(Sandbox::home() / "Library" / "..", e); } },
        };
        // The last row names the home by way of "Library/..", which must be recognized as the home
        // although it is spelled differently. The mark must report the error as well, even where
        // the file system has no extended attributes and setting one would otherwise answer yes.
        for (auto& writer : writers) {
            FileError error;
            EXPECT_FALSE(writer.write(&error)) << writer.name;
            EXPECT_EQ(error.code, ENOSPC) << writer.name;
        }
        // The sweeps have no error to fill, so a refusal shows only as a count of 0, although a
        // file with a matching name is there.
        EXPECT_EQ(manager->removeTemporaryItemsInFolder(Sandbox::home(), "tmp"), 0u);
        EXPECT_EQ(manager->removeTemporaryWriteFilesInFolder(Sandbox::home(), "tmp", true), 0u);
        EXPECT_EQ(entriesOfTheHome(), entries);
        EXPECT_EQ(manager->contentsAtPath(kept), bytes("kept"));

        // A folder whose name only starts like the home's is not in it.
        EXPECT_TRUE(manager->writeStringToPathAtomically("theirs", outside));
        EXPECT_TRUE(manager->removeItemAtPath(outside));
        // Sets the same path again, so it is the call that ends the refusal and not a move to
        // another place.
        Sandbox::setHome(Sandbox::home());
        EXPECT_TRUE(manager->writeStringToPathAtomically("new", kept));
    }

    // A download this run streamed under a temporary name is its own to take back once the home
    // refuses writes, so that one it could not put in place does not stay in tmp/. A file of such a
    // name that no streamed file of the run made, or that was put in the place of one, stays.
    TEST(FileManagerTests, AHomeThatRefusesWritesLetsTheRunTakeBackItsOwnDownloads)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        // Closes the file before returning, so that each download is finished when the refusal
        // begins.
        auto stream = [](const fs::path& path) {
            StreamedFile file;
            EXPECT_TRUE(file.open(path)) << path;
            EXPECT_TRUE(file.write("download"));
            EXPECT_TRUE(file.close());
        };
        // The four files differ in one condition each. `own` is streamed under a temporary name,
        // `replaced` will have another file put over it, `streamedUnderAKeptName` lacks the
        // temporary form, and `written` has the form but comes from the ordinary writer.
        auto own = FileManager::freshTemporaryWritePath(Sandbox::temporary(), "download");
        auto replaced = FileManager::freshTemporaryWritePath(Sandbox::temporary(), "download");
        auto streamedUnderAKeptName = Sandbox::temporary() / "download";
        auto written = FileManager::freshTemporaryWritePath(Sandbox::temporary(), "written");
        stream(own);
        stream(replaced);
        stream(streamedUnderAKeptName);
        ASSERT_TRUE(manager->writeStringToPathAtomically("theirs", written));
        // Made while the streamed one still stands, so it is no file the system could take for it.
        auto other = Sandbox::temporary() / "other";
        ASSERT_TRUE(manager->writeStringToPathAtomically("theirs", other));
        // Afterwards the path still reads like a streamed download but names a different file.
        // Going by the path alone would delete that other file.
        fs::rename(other, replaced);
        Sandbox::refuseWritesForTheRun(EROFS);

        EXPECT_TRUE(manager->removeItemAtPath(own));
        EXPECT_FALSE(fs::exists(own));
        // `own` is in the list a second time, now that it is gone. It gets the home's error and
        // not ENOENT, so the permission ended with the file.
        for (auto& stays : { replaced, streamedUnderAKeptName, written, own }) {
            FileError error;
            EXPECT_FALSE(manager->removeItemAtPath(stays, &error)) << stays;
            EXPECT_EQ(error.code, EROFS) << stays;
        }
        EXPECT_EQ(manager->contentsAtPath(replaced), bytes("theirs"));
        EXPECT_EQ(manager->contentsAtPath(streamedUnderAKeptName), bytes("download"));
        EXPECT_EQ(manager->contentsAtPath(written), bytes("theirs"));
    }

    TEST(FileManagerTests, AFinishedFileReplacesTheTargetInOneStep)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto target = Sandbox::library() / "config.xml";
        auto finished = Sandbox::temporary() / "download";
        ASSERT_TRUE(manager->writeStringToPathAtomically("old", target));
        ASSERT_TRUE(manager->writeStringToPathAtomically("new", finished));
        // Putting a finished file in place counts as a move for the injector, not as a write. The
        // failed call must leave both files standing, because the next one repeats it with the
        // same paths.
        manager->failNextOperation(FileManager::Operation::Move, ENOSPC);
        EXPECT_FALSE(manager->replaceItemAtPathWithFinishedFile(target, finished));
        EXPECT_EQ(manager->contentsAtPath(target), bytes("old"));
        EXPECT_TRUE(manager->replaceItemAtPathWithFinishedFile(target, finished));
        EXPECT_EQ(manager->contentsAtPath(target), bytes("new"));
        // The finished file was renamed, not copied, so its old path is empty and a further call
        // has no source.
        EXPECT_FALSE(manager->fileExistsAtPath(finished));
        EXPECT_FALSE(manager->replaceItemAtPathWithFinishedFile(target, finished)) << "nothing left to put in place";
    }

    TEST(FileManagerTests, ExcludedFromBackupMarker)
    {
        TestEnvironment env;
        auto manager = FileManager::defaultManager();
        auto file = Sandbox::documents() / "store.sqlite";
        // The file has not been written yet, and a marker cannot be put on something that does not
        // exist.
        EXPECT_FALSE(manager->setExcludedFromBackup(file, true));
        ASSERT_TRUE(manager->writeStringToPathAtomically("x", file));
        EXPECT_TRUE(manager->setExcludedFromBackup(file, true));
        // The marker is not read back after being set, because a file system without extended
        // attributes answers yes and keeps nothing. That it is absent after clearing holds on
        // either kind, so only that is checked.
        EXPECT_TRUE(manager->setExcludedFromBackup(file, false));
        EXPECT_FALSE(manager->isExcludedFromBackup(file));
    }

} // namespace
} // namespace platform
