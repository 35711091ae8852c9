// The leak checker's scan at a test program's exit, with a loaded library's thread-local block where
// the sanitizer runtime once misread it.

#include "platform/testing/TestInChild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>
#include <utility>

namespace {

constexpr const char* kChildVariable = "NRV_LEAK_SCAN_CHILD";

// Allocations of the block's size, kept until the process ends (reachable, so no leak).
void* gKept[1 << 14];

// Places this thread's block of the library 16 bytes into a page: allocations of the block's size
// are made until one starts there, which is then freed for the block to take (the child runs without
// quarantine, so the next allocation of that size reuses it). Says where the block landed.
void placeThreadBlock()
{
    void* library = ::dlopen(NRV_THREAD_SLOT_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto slot = reinterpret_cast<long* (*)()>(::dlsym(library, "nrvThreadSlotAddress"));
    ASSERT_NE(slot, nullptr);
    void* chosen = nullptr;
    for (size_t i = 0; i < std::size(gKept) && !chosen; ++i) {
        gKept[i] = std::malloc(2 * sizeof(long));
        if (reinterpret_cast<uintptr_t>(gKept[i]) % 4096 == 16)
            std::swap(chosen, gKept[i]);
    }
    ASSERT_NE(chosen, nullptr);
    std::free(chosen);
    long* block = slot();
    std::printf("thread block %s 16 bytes into a page\n", block == chosen ? "at" : "not at");
}

// A block placed so is scanned as an allocation; the scan must not take it for an old C library's
// block and read past it (which ended such a process with "Tracer caught signal 11" at its exit).
TEST(LeakScan, AThreadBlockSixteenBytesIntoAPageEndsTheProcessCleanly)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak checker runs in the instrumented build";
#endif
    if (std::getenv(kChildVariable)) {
        placeThreadBlock();
        return;
    }
    auto run = platform::testing::runTestInChild(platform::testing::currentTestName(),
        std::string(kChildVariable) + "=1 ASAN_OPTIONS='detect_leaks=1:quarantine_size_mb=0:thread_local_quarantine_size_kb=0'",
        true);
    ASSERT_TRUE(run) << "the test program did not run again";
    EXPECT_NE(run->output.find("thread block at 16 bytes into a page"), std::string::npos) << run->output;
    EXPECT_EQ(run->output.find("Tracer caught"), std::string::npos) << run->output;
    EXPECT_EQ(run->exitCode, 0) << run->output;
}

} // namespace
