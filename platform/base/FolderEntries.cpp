#include "platform/base/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::vector<FolderEntry> entriesOfOpenFolder(int folder)
{
    std::vector<FolderEntry> found;
    int listing = ::dup(folder);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return found;
    }
    // The copy shares its reading position with `folder`, which may have been read before.
    ::rewinddir(entries);
    while (auto* entry = ::readdir(entries)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        auto kind = type == DT_DIR ? FolderEntry::Kind::Folder
            : type == DT_REG       ? FolderEntry::Kind::File
                                   : FolderEntry::Kind::Other;
        found.push_back({ std::string(name), kind });
    }
    ::closedir(entries);
    return found;
}

bool removeContentsOfOpenFolder(int folder, int depth)
{
    bool isEmpty = true;
    for (auto& entry : entriesOfOpenFolder(folder)) {
        if (entry.kind != FolderEntry::Kind::Folder) {
            isEmpty = ::unlinkat(folder, entry.name.c_str(), 0) == 0 && isEmpty;
            continue;
        }
        int below
            = depth > 0 ? ::openat(folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        bool isBelowEmpty = below >= 0 && removeContentsOfOpenFolder(below, depth - 1);
        if (below >= 0)
            ::close(below);
        isEmpty = isBelowEmpty && ::unlinkat(folder, entry.name.c_str(), AT_REMOVEDIR) == 0 && isEmpty;
    }
    return isEmpty;
}

} // namespace platform
