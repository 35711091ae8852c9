/*
 * Lists and empties folders through an open descriptor, which stays the caller's to close. A
 * reading hands out entries in parts, and both the full listing and the removal loop until a part
 * comes back empty. Removal names entries relative to the descriptor and calls itself for
 * subfolders.
 */
#include "platform/base/FolderEntries.h"

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    // How many entries a removal reads before it removes them: a few pages of names.
    constexpr size_t kEntriesReadAtOnce = 256;

} // namespace

FolderReading::FolderReading(int folder)
    : m_folder(folder)
{
    // closedir also closes the stream's descriptor, so the stream gets a copy and `folder` stays
    // open.
    int listing = ::dup(folder);
    m_entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!m_entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    // The copy shares its reading position with `folder`, which may have been read before.
    ::rewinddir(m_entries);
}

FolderReading::~FolderReading()
{
    if (m_entries)
        ::closedir(m_entries);
}

std::vector<FolderEntry> FolderReading::next(size_t count)
{
    std::vector<FolderEntry> found;
    while (m_entries && found.size() < count) {
        auto* entry = ::readdir(m_entries);
        if (!entry)
            break;
        std::string_view name = entry->d_name;
        // Skipped names do not count towards `count`, so a part is never empty just because it met
        // these two.
        if (name == "." || name == "..")
            continue;
        auto type = entry->d_type;
        // Some file systems give no type. The status is then read without following links, so a
        // link to a folder becomes Other; an entry whose status cannot be read is left out.
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(m_folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        auto kind = type == DT_DIR ? FolderEntry::Kind::Folder
            : type == DT_REG       ? FolderEntry::Kind::File
                                   : FolderEntry::Kind::Other;
        found.push_back({ std::string(name), kind });
    }
    return found;
}

std::vector<FolderEntry> entriesOfOpenFolder(int folder)
{
    FolderReading reading(folder);
    std::vector<FolderEntry> found;
    for (auto part = reading.next(kEntriesReadAtOnce); !part.empty(); part = reading.next(kEntriesReadAtOnce))
        found.insert(found.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    return found;
}

bool removeContentsOfOpenFolder(int folder, int depth, const std::function<bool()>& isStopped)
{
    bool isEmpty = true;
    FolderReading reading(folder);
    for (auto part = reading.next(kEntriesReadAtOnce); !part.empty(); part = reading.next(kEntriesReadAtOnce)) {
        for (auto& entry : part) {
            if (isStopped && isStopped())
                return false;
            if (entry.kind != FolderEntry::Kind::Folder) {
                // The call stands before `&& isEmpty`, so removal is still tried after an earlier
                // entry failed.
                isEmpty = ::unlinkat(folder, entry.name.c_str(), 0) == 0 && isEmpty;
                continue;
            }
            // At depth 0 a subfolder is not opened and stays, even if it is empty. With depth 1, a
            // file in a/ goes, but a/b/ stays and so does a/.
            int below = depth > 0
                ? ::openat(folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : -1;
            bool isBelowEmpty = below >= 0 && removeContentsOfOpenFolder(below, depth - 1, isStopped);
            if (below >= 0)
                ::close(below);
            isEmpty = isBelowEmpty && ::unlinkat(folder, entry.name.c_str(), AT_REMOVEDIR) == 0 && isEmpty;
        }
    }
    return isEmpty;
}

} // namespace platform
