#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A logged line longer than this many bytes (a whole answer logged with its error) keeps its first
// part and states its full length.
inline constexpr size_t kMaximumLogLineLength = 4096;
// The line as the log passes it on.
std::string boundedLogLine(std::string_view line);

inline constexpr uint64_t kDefaultMaximumLogFileBytes = 1024 * 1024;

// Sends the system log to a file, appending, and keeps it bounded: once a line would take the
// file past `maximumBytes`, the file becomes "<name>.1" (replacing the previous one) and a new
// file starts. So the log never holds more than about twice the bound on disk.
void logToFile(const std::filesystem::path& file, uint64_t maximumBytes = kDefaultMaximumLogFileBytes);
// The same for a run that keeps a log of its own: what the file holds from an earlier run becomes
// "<name>.1" first, so that the file holds this run's lines only and none of an older program's.
void logToNewFile(const std::filesystem::path& file, uint64_t maximumBytes = kDefaultMaximumLogFileBytes);

// For a run whose home refuses writes: the log's lines are kept in memory only (the latest, within
// `maximumBytes`), for `copyRunLogTo`. No file is opened, made or moved.
void logInMemory(uint64_t maximumBytes = kDefaultMaximumLogFileBytes);

// Writes the lines of this run that the log file took (when it is the run's own, started by
// `logToNewFile`) and, after them, those it refused or kept in memory (`logInMemory`) (a read-only or full disk) to
// `destination`. False when no log file was started or `destination` cannot be written.
bool copyRunLogTo(const std::filesystem::path& destination);

// "<file>.1".
std::filesystem::path previousLogFilePath(const std::filesystem::path& file);

} // namespace platform
