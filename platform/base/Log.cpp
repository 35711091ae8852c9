/*
 * Bounds each line's length and hands it to a replaceable sink, or to standard error when that
 * sink is empty. Both sinks share one mutex, which is held to copy or swap them but released
 * before they are called, so a sink may log or replace a sink itself. A capture takes the log
 * sink's place and puts the former one back when destroyed, so nested captures must end in reverse
 * order.
 */
#include "platform/base/Log.h"

#include "platform/base/LogFile.h"
#include "platform/base/TextLimit.h"

#include <cstdio>

namespace platform {

namespace {

    std::mutex& sinkLock()
    {
        // Never deleted, so a line logged by a static destructor at exit still finds it.
        static std::mutex* lock = new std::mutex;
        return *lock;
    }

    LogSink& currentSink()
    {
        static LogSink* sink = new LogSink;
        return *sink;
    }

    LogSink& tellSink()
    {
        static LogSink* sink = new LogSink;
        return *sink;
    }

    void printToStandardError(std::string_view line)
    {
        std::fprintf(stderr, "norvane: %.*s\n", static_cast<int>(line.size()), line.data());
    }

} // namespace

std::string boundedLogLine(std::string_view line)
{
    if (line.size() <= kMaximumLogLineLength)
        return std::string(line);
    // The suffix comes on top of the limit: 4095 letters, a two-byte "é" and ten letters make 4107
    // bytes, cut before the "é" and ended with "... (4107 bytes in all)".
    return std::string(utf8PrefixOfAtMost(line, kMaximumLogLineLength)) + "... (" + std::to_string(line.size())
        + " bytes in all)";
}

void log(std::string_view whole)
{
    // Owns the cut text that `line` views, so it must live until the sink returns.
    std::string bounded;
    std::string_view line = whole;
    if (whole.size() > kMaximumLogLineLength) {
        bounded = boundedLogLine(whole);
        line = bounded;
    }
    LogSink sink;
    {
        std::lock_guard lock(sinkLock());
        sink = currentSink();
    }
    if (sink) {
        sink(line);
        return;
    }
    std::lock_guard lock(sinkLock());
    printToStandardError(line);
}

void tell(std::string_view whole)
{
    auto line = boundedLogLine(whole);
    LogSink logSink;
    LogSink sink;
    {
        std::lock_guard lock(sinkLock());
        logSink = currentSink();
        sink = tellSink();
    }
    // A log that goes to standard error already is not told the line twice.
    if (logSink)
        logSink(line);
    if (sink) {
        sink(line);
        return;
    }
    std::lock_guard lock(sinkLock());
    printToStandardError(line);
}

LogSink setTellSink(LogSink sink)
{
    std::lock_guard lock(sinkLock());
    LogSink previous = std::move(tellSink());
    tellSink() = std::move(sink);
    return previous;
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkLock());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture()
{
    m_previous = setLogSink([this](std::string_view line) {
        std::lock_guard lock(m_lock);
        m_lines.emplace_back(line);
    });
}

LogCapture::~LogCapture() { setLogSink(std::move(m_previous)); }

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(m_lock);
    return m_lines;
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

size_t LogCapture::count(std::string_view fragment) const
{
    std::lock_guard lock(m_lock);
    size_t n = 0;
    for (auto& line : m_lines) {
        // Counts lines, not occurrences; an empty fragment matches every line.
        if (line.find(fragment) != std::string::npos)
            ++n;
    }
    return n;
}

void LogCapture::clear()
{
    std::lock_guard lock(m_lock);
    m_lines.clear();
}

} // namespace platform
