#pragma once

#include "platform/base/Format.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The system log: free-form lines, no levels. Secrets never reach it; addresses are masked by
// their owners before they are logged.
void log(std::string_view line);

template <typename... Args> void logFormat(std::string_view text, const Args&... args) { log(format(text, args...)); }

using LogSink = std::function<void(std::string_view)>;
// Replaces where lines go; an empty sink restores standard error. Answers the previous sink.
LogSink setLogSink(LogSink);

// A line that the person running the program must see, not only the log: said once on standard
// error as "norvane: <line>" (or to the sink set for tests) and logged as well. For what changes
// how the run goes on (a home that refuses writes, a store that cannot be opened), never for
// routine progress.
void tell(std::string_view line);
// Replaces where told lines go; an empty sink restores standard error. Answers the previous sink.
LogSink setTellSink(LogSink);

// Collects every logged line while it lives, for tests. Captures nest: the newest one collects.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

} // namespace platform
