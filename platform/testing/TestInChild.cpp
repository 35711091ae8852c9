/*
 * Starts the running test binary again through a shell, filtered to one test, and gathers what it
 * prints until its end of the pipe closes.
 */
#include "platform/testing/TestInChild.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <system_error>

namespace platform::testing {

std::optional<ChildTestRun> runTestInChild(const std::string& test, const std::string& environment, bool withErrors)
{
    std::error_code error;
    // Resolved here because inside the shell the same link would name the shell.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    std::string command = environment + " '" + program.string() + "' --gtest_also_run_disabled_tests --gtest_filter='"
        + test + "'" + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return std::nullopt;
    ChildTestRun run;
    char block[4096];
    size_t count;
    // Drained before pclose, since closing early could end a child still writing.
    while ((count = std::fread(block, 1, sizeof block, child)) > 0)
        run.output.append(block, count);
    int status = ::pclose(child);
    if (status == -1)
        return std::nullopt;
    // An exit with 1 arrives as status 256 and becomes 1 here.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string currentTestName()
{
    // Null outside a running test, so call this only from within one.
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

} // namespace platform::testing
