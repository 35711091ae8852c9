#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A folder of this process's own inside `parent`, named "<prefix><process id>-<random>" and made
// for this user alone, removed when the process exits (by the process that made it, not by a child
// forked from it). The process holds the folder's owner lock (`lockAsOwner`) from before the folder
// bears that name until it ends, so another process tells a live owner's folder from one left
// behind by what only a live owner holds, whatever process numbers it sees: in another pid
// namespace the number means nothing, and a container's first process has the same number every
// run. A process that ends through _Exit or a signal runs no exit handler, so what such processes
// left is swept (`sweepEndedProcessFolders`), by the caller, where it can wait for it: with a
// thousand folders left that takes seconds. Making its own folder sweeps nothing, and a sweep
// running beside it never takes it. Nothing when the folder cannot be made or locked, or when
// sweepers took it each of the kProcessFolderAttempts times it was made, before it was locked.
std::filesystem::path makeProcessFolder(const std::filesystem::path& parent, std::string_view prefix);
constexpr int kProcessFolderAttempts = 8;

// Removes, with all they hold, the folders of `prefix` in `parent` (those `makeProcessFolder`
// makes, and those it was making) that this user made and whose owner lock no process holds.
// Answers how many went. A folder made by a build that took no lock counts as left behind. In a
// home that refuses writes (`Sandbox::writeRefusal`) nothing goes. `isStopped`, when given, is asked
// before each folder and before each entry inside one: once it answers true the sweep ends, leaving
// the rest for a later one, the folder in hand too, with what it still holds (an ended run may have
// left a folder of a million files).
size_t sweepEndedProcessFolders(
    const std::filesystem::path& parent, std::string_view prefix, const std::function<bool()>& isStopped = nullptr);

// Takes the owner lock on the open file or folder `descriptor`, held until every descriptor of its
// opening is closed (a forked child's copy too). False when it is taken already or the file system
// has no locks.
bool lockAsOwner(int descriptor);

// Removes the entry `name` of the open folder `parent`, which lies at `path`, when it is a file or a
// folder (never a link) of this user's whose owner lock it can take: a folder with all it holds, no
// link inside followed. It goes while the lock is held, and only when the name still names what was
// locked. Nothing goes at a path in a home that refuses writes (`Sandbox::writeRefusal`; errno is
// then its error). Answers whether it went.
bool removeUnlessOwnerRuns(int parent, const std::string& name, const std::filesystem::path& path);

// The system's temporary folder (TMPDIR), or "/tmp" when TMPDIR names no folder.
std::filesystem::path systemTemporaryFolder();

} // namespace platform
