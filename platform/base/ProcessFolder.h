#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace platform {

// A folder of this process's own inside `parent`, named "<prefix><process id>-<random>" and made
// for this user alone, removed when the process exits (by the process that made it, not by a child
// forked from it). A process that ends through _Exit or a signal runs no exit handler: so before
// making its own, a process removes the folders of `prefix` in `parent` that this user made for
// processes that no longer run. Nothing when the folder cannot be made.
std::filesystem::path makeProcessFolder(const std::filesystem::path& parent, std::string_view prefix);

// Whether `name` is "<prefix><process id>-..." of a process other than this one that has ended.
bool isProcessFolderOfAnEndedProcess(std::string_view name, std::string_view prefix);

// Whether no process has the number `process` now (one that this user may not signal is alive).
bool hasProcessEnded(pid_t process);

// The system's temporary folder (TMPDIR), or "/tmp" when TMPDIR names no folder.
std::filesystem::path systemTemporaryFolder();

} // namespace platform
