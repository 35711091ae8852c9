#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Lists, in order, the calls that the device services and kits receive while it lives, so a test
// can check the order in which the application drives them. Recorders nest: the newest one
// records. Nothing is kept while no recorder lives.
//
//   platform::CallRecorder calls;
//   ... the code under test makes the window key, starts the kits ...
//   EXPECT_EQ(calls.calls(), (std::vector<std::string> { "crash reports: identifier", "window: key and visible" }));
class CallRecorder {
public:
    CallRecorder();
    ~CallRecorder();
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    std::vector<std::string> calls() const;
    void clear();

    // Called by the services for every call worth recording; safe from any thread.
    static void record(const std::string& call);

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    CallRecorder* m_previous { nullptr };
};

} // namespace platform
