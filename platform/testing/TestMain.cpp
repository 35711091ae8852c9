// The test programs' main: GoogleTest's own, then every thread that the platform keeps for the
// life of the process is ended before the process goes (see ProcessThreads), so that no test's end
// depends on how busy the machine is when the process is taken down and the sanitizers' last scan
// runs. They are ended after each test as well: a test finds the process as a fresh one has it,
// whichever tests ran before it in the same process (a program run whole, shuffled or repeated, as
// well as one test at a time under ctest). A thread still running then fails the program and is named; a sanitizer runtime's own
// thread is no thread of the program's and is not counted (see RuntimeThreads).

#include "platform/base/ProcessThreads.h"
#include "platform/testing/RuntimeThreads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <thread>

namespace {

// Ends what still runs; answers whether the calling thread is alone, telling which threads are not
// otherwise.
bool endThreads(const char* when)
{
    platform::ProcessThreads::endAll();
    // A library's own short-lived thread (the text libraries start one as they first load their
    // fonts) is given time to end on a busy machine.
    auto names = platform::testing::RuntimeThreads::otherThreadNames();
    for (int wait = 0; !names.empty() && wait < 500; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        names = platform::testing::RuntimeThreads::otherThreadNames();
    }
    if (names.empty())
        return true;
    std::fprintf(stderr, "%zu thread(s) still run %s:", names.size(), when);
    for (auto& name : names)
        std::fprintf(stderr, " \"%s\"", name.c_str());
    std::fprintf(stderr, "\n");
    return false;
}

// Ends the platform's threads after every test, so that the workers a test started are not found
// by the next one.
class EndThreadsAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { platform::ProcessThreads::endAll(); }
};

} // namespace

int main(int argc, char** argv)
{
    // Before anything else starts a thread, so that the runtime's threads are told from the tests'.
    platform::testing::RuntimeThreads::start();
    // Handlers run last registered first: this one runs after the statics that the tests made have
    // gone (which may start work as they go) and before the leak checker's scan, registered by the
    // sanitizers' runtime before anything else.
    std::atexit([] { endThreads("as the process exits"); });
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new EndThreadsAfterEachTest);
    int status = RUN_ALL_TESTS();
    if (!endThreads("after the tests"))
        status = 1;
    return status;
}
