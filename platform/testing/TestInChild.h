#pragma once

#include <optional>
#include <string>

namespace platform::testing {

struct ChildTestRun {
    int exitCode = -1; // -1 when a signal ended it
    std::string output; // standard output, then standard error when asked for
};

// Runs `test` ("Suite.Name", a disabled one too) of this test program again in a new process, with
// `environment` (NAME='value' words for the shell) before it; nothing when it could not be started.
std::optional<ChildTestRun> runTestInChild(
    const std::string& test, const std::string& environment = {}, bool withErrors = false);

// The name of the test that runs now, as runTestInChild takes it.
std::string currentTestName();

} // namespace platform::testing
