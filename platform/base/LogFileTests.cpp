#include "platform/base/LogFile.h"

#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/testing/SmallDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class LogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "nrv-log-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
        m_previousSink = platform::setLogSink({});
    }
    void TearDown() override
    {
        platform::setLogSink(std::move(m_previousSink));
        fs::remove_all(m_folder);
    }

    static std::string contents(const fs::path& file)
    {
        std::ifstream stream(file);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    fs::path m_folder;
    platform::LogSink m_previousSink;
};

TEST_F(LogFileTest, TheFileRotatesToOnePreviousFilePastItsBound)
{
    auto file = m_folder / "norvane.log";
    // A file left far past the bound by an earlier run is moved aside at the first line.
    std::ofstream(file) << std::string(5000, 'x') << '\n';
    platform::logToFile(file, 1000);
    platform::log("first");
    EXPECT_EQ(contents(file), "first\n");
    EXPECT_EQ(fs::file_size(platform::previousLogFilePath(file)), 5001u);

    for (int i = 0; i < 100; ++i)
        platform::log(std::string(99, 'a' + i % 26));
    EXPECT_LE(fs::file_size(file), 1000u);
    EXPECT_LE(fs::file_size(platform::previousLogFilePath(file)), 1000u);
    EXPECT_EQ(contents(file).substr(contents(file).size() - 100), std::string(99, 'a' + 99 % 26) + "\n");
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(m_folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u) << "one previous file only";
}

TEST_F(LogFileTest, ARunOfItsOwnStartsANewFileAndKeepsTheEarlierRunsAsThePreviousFile)
{
    auto file = m_folder / "norvane.log";
    std::ofstream(file) << "Default background 4_day.jpg could not be loaded\n";
    platform::logToNewFile(file, 1000);
    platform::log("this run");
    EXPECT_EQ(contents(file), "this run\n");
    EXPECT_EQ(contents(platform::previousLogFilePath(file)), "Default background 4_day.jpg could not be loaded\n");

    // An empty or missing file leaves the previous one as it is.
    fs::remove(file);
    platform::logToNewFile(file, 1000);
    platform::log("next run");
    EXPECT_EQ(contents(file), "next run\n");
    EXPECT_EQ(contents(platform::previousLogFilePath(file)), "Default background 4_day.jpg could not be loaded\n");
}

// A run on a home that refuses writes keeps its lines in memory, the latest within the bound, and
// makes no file.
TEST_F(LogFileTest, ALogInMemoryMakesNoFileAndItsCopyHasTheLatestLines)
{
    platform::logInMemory(250);
    for (int i = 0; i < 5; ++i)
        platform::log(std::string(99, 'a' + i));
    auto copy = m_folder / "run.log";
    ASSERT_TRUE(platform::copyRunLogTo(copy));
    EXPECT_EQ(contents(copy), std::string(99, 'd') + "\n" + std::string(99, 'e') + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(LogFileTest, SomethingThatIsNoFileInTheLogsPlaceNeitherBlocksNorTakesTheLines)
{
    auto file = m_folder / "norvane.log";
    for (bool startsNewFile : { false, true }) {
        SCOPED_TRACE(startsNewFile);
        fs::remove_all(file);
        fs::remove_all(platform::previousLogFilePath(file));
        // Opening a pipe that nobody reads for writing would wait for a reader for ever.
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        if (startsNewFile)
            platform::logToNewFile(file, 1000);
        else
            platform::logToFile(file, 1000);
        platform::log("a line");
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(contents(file), "a line\n");
        EXPECT_TRUE(fs::is_fifo(platform::previousLogFilePath(file))) << "moved aside like an earlier log";
    }
    // A folder in its place goes the same way, and so does a folder in the previous log's place.
    fs::remove_all(file);
    fs::remove_all(platform::previousLogFilePath(file));
    fs::create_directories(file / "inside");
    fs::create_directories(platform::previousLogFilePath(file) / "inside");
    platform::logToNewFile(file, 1000);
    platform::log("another line");
    EXPECT_EQ(contents(file), "another line\n");
}

// A link in the log's place (to a person's file, say) is not written through: it goes the way of
// an earlier log, and what it leads to stays as it was.
TEST_F(LogFileTest, ALinkInTheLogsPlaceIsMovedAsideAndWhatItLeadsToStays)
{
    auto file = m_folder / "norvane.log";
    auto persons = m_folder / "notes.txt";
    for (auto text : { "", "the person's notes\n" }) {
        std::ofstream(persons) << text;
        fs::remove_all(platform::previousLogFilePath(file));
        fs::create_symlink(persons, file);
        platform::logToNewFile(file, 1000);
        platform::log("a line");
        EXPECT_EQ(contents(persons), text);
        EXPECT_TRUE(fs::is_symlink(platform::previousLogFilePath(file)));
        EXPECT_EQ(contents(file), "a line\n");
        fs::remove(file);
    }
}

// Once the home refuses writes, a log in it is neither made, moved nor written: the run's lines are
// kept for its copy. In a child, whose home is its own.
TEST_F(LogFileTest, ALogInAHomeThatRefusesWritesKeepsItsLinesInMemory)
{
    auto home = m_folder / "home";
    auto file = home / "Library" / "norvane.log";
    auto copy = m_folder / "run.log";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "the last run\n";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::Sandbox::setHome(home, false);
        platform::Sandbox::refuseWritesForTheRun(EROFS);
        platform::logToNewFile(file, 1000);
        platform::log("this run");
        ::_exit(platform::copyRunLogTo(copy) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(file), "the last run\n");
    EXPECT_FALSE(fs::exists(platform::previousLogFilePath(file)));
    EXPECT_EQ(contents(copy), "this run\n");
}

// A home on a read-only or full disk: the run's copy of its log has the lines that the file refused
// (the latest, within the bound), and none of an earlier run's. Skipped where no mount is allowed.
TEST_F(LogFileTest, TheRunsCopyHasTheLinesThatADiskRefused)
{
    using platform::SmallDisk::Fault;
    for (auto fault : { Fault::ReadOnly, Fault::Full }) {
        auto failures = platform::SmallDisk::runInChild([&]() -> std::string {
            auto home = m_folder / "home";
            platform::SmallDisk::Mounted disk(home, 64 * 1024);
            auto file = home / "norvane.log";
            std::ofstream(file) << "an earlier run\n";
            if (!disk.refuse(fault))
                return "the fault could not be turned on";
            platform::logToNewFile(file, 1000);
            std::string expected;
            for (int i = 0; i < 30; ++i)
                platform::log(std::string(99, 'a' + i % 26));
            for (int i = 20; i < 30; ++i)
                expected += std::string(99, 'a' + i % 26) + "\n";
            auto copy = m_folder / "run.log";
            if (!platform::copyRunLogTo(copy))
                return "no copy";
            std::string failures;
            if (contents(copy) != expected)
                failures += "the copy holds \"" + contents(copy) + "\"\n";
            if (contents(fault == Fault::ReadOnly ? file : platform::previousLogFilePath(file)) != "an earlier run\n")
                failures += "the earlier run's lines are gone\n";
            return failures;
        });
        if (!failures)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ("", *failures) << (fault == Fault::ReadOnly ? "read-only" : "full");
    }
}

TEST(Log, ALongLineKeepsItsStartAndStatesItsLength)
{
    platform::LogCapture capture;
    std::string answer = "Error processing JSON: " + std::string(100000, '[') + "é";
    platform::log(answer);
    platform::log("short");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0].size(), platform::kMaximumLogLineLength + 40);
    EXPECT_EQ(lines[0].substr(0, 23), "Error processing JSON: ");
    EXPECT_NE(lines[0].find("(100025 bytes in all)"), std::string::npos) << lines[0].substr(4000);
    EXPECT_EQ(lines[1], "short");
    // A cut never splits a character.
    EXPECT_EQ(platform::boundedLogLine(std::string(4095, 'a') + "é" + std::string(10, 'b')).substr(4095, 3), "...");
}

} // namespace
