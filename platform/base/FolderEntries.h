#pragma once

#include <cstddef>
#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// One entry of a folder, of the kind the folder itself gives it: a link is neither a file nor a
// folder, whatever it leads to.
struct FolderEntry {
    enum class Kind { File, Folder, Other };
    std::string name;
    Kind kind;
};

// The entries of the open folder ("." and ".." aside), read from its start and taken whole before
// the caller changes any. The entry's own type is enough where the file system gives one; nothing
// is followed.
std::vector<FolderEntry> entriesOfOpenFolder(int folder);

// The entries of the open folder read a part at a time from its start, as `entriesOfOpenFolder` reads
// them, for a caller that changes the folder between parts: an entry it removes after it was read
// leaves the reading of the others as it was, while one added meanwhile may be read or not.
class FolderReading {
public:
    explicit FolderReading(int folder);
    ~FolderReading();
    FolderReading(const FolderReading&) = delete;
    FolderReading& operator=(const FolderReading&) = delete;

    // Up to `count` more entries; none at the folder's end or where it cannot be read.
    std::vector<FolderEntry> next(size_t count);

private:
    int m_folder;
    DIR* m_entries { nullptr };
};

// Removes what the open folder holds, down to `depth` levels of folders below it, following no link:
// a link goes as the name it is, and what it leads to stays. Answers whether the folder is empty.
// `isStopped`, when given, is asked before each entry, at every level: once it answers true the
// removal ends there, leaving the rest, and the folder is not empty. A folder of a million files is
// read a part at a time, so that nothing waits for the whole of it before the first goes.
bool removeContentsOfOpenFolder(int folder, int depth, const std::function<bool()>& isStopped = nullptr);

} // namespace platform
