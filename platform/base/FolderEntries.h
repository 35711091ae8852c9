#pragma once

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

// Removes what the open folder holds, down to `depth` levels of folders below it, following no link:
// a link goes as the name it is, and what it leads to stays. Answers whether the folder is empty.
bool removeContentsOfOpenFolder(int folder, int depth);

} // namespace platform
