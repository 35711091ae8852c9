/*
 * Checks when deferred calls run: after the outermost section ends, in queue order and with the
 * lock free. It also covers the two failures, a section left by an exception and a deferred call
 * that throws. Each case records names in a vector, whose contents then show which calls ran and
 * in what order.
 */
#include "platform/base/DeferringMutex.h"
#include "platform/testing/ThreadProbe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::DeferringMutex;

TEST(DeferringMutex, CallsOutRunInOrderOnceTheOutermostSectionHasLetGo)
{
    DeferringMutex mutex;
    platform::ThreadProbe threads;
    std::vector<std::string> calls;
    std::vector<bool> wasFree;
    auto callOut = [&](const std::string& name) {
        return [&, name] {
            calls.push_back(name);
            // The lock is re-entrant, so its holder could always take it again; only an attempt
            // from another thread can show that it is free.
            wasFree.push_back(threads.finishesInTime([&mutex] { DeferringMutex::Section section(mutex); }));
        };
    };
    {
        DeferringMutex::Section outer(mutex);
        mutex.defer(callOut("first"));
        {
            DeferringMutex::Section inner(mutex);
            mutex.defer(callOut("second"));
        }
        EXPECT_TRUE(calls.empty()) << "an inner section leaves the calls to the outermost one";
    }
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(wasFree, (std::vector<bool> { true, true }));

    // A call out that takes the lock again and defers more runs that at once, before the calls
    // queued after it.
    calls.clear();
    {
        DeferringMutex::Section section(mutex);
        mutex.defer([&] {
            calls.push_back("outer");
            DeferringMutex::Section again(mutex);
            // The outer queue was already swapped into a local vector, so the section `again`
            // finds only this call in the queue and runs it as it closes, before the loop reaches
            // "last".
            mutex.defer([&] { calls.push_back("nested"); });
        });
        mutex.defer([&] { calls.push_back("last"); });
    }
    EXPECT_EQ(calls, (std::vector<std::string> { "outer", "nested", "last" }));
}

TEST(DeferringMutex, AChangeThatFailsTellsNobodyAndAFailingCallOutStopsTheRest)
{
    DeferringMutex mutex;
    std::vector<std::string> calls;
    try {
        DeferringMutex::Section section(mutex);
        mutex.defer([&] { calls.push_back("told"); });
        // The section closes during unwinding, with one uncaught exception against the zero noted
        // at lock time, so its queue is dropped unrun.
        throw std::runtime_error("the change failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(calls.empty());

    try {
        DeferringMutex::Section section(mutex);
        // This leaves through the section's destructor, which is declared noexcept(false);
        // otherwise the program would terminate here.
        mutex.defer([] { throw std::runtime_error("a listener failed"); });
        mutex.defer([&] { calls.push_back("after the failure"); });
    } catch (const std::runtime_error& error) {
        calls.push_back(error.what());
    }
    EXPECT_EQ(calls, (std::vector<std::string> { "a listener failed" }));

    // The lock is free and works afterwards.
    {
        DeferringMutex::Section section(mutex);
        mutex.defer([&] { calls.push_back("again"); });
    }
    EXPECT_EQ(calls.back(), "again");
}

} // namespace
