#pragma once

#include "platform/foundation/FileError.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// A file written in pieces as they come (a download, an entry of an archive, a run's own log), made
// anew when it opens: an earlier file of the name is cut to nothing. It asks the home's refusal
// before anything is made and checks every write. It writes in place, not through a temporary file:
// its callers write under a name of their own and move the finished file into place, or keep a file
// that is whole after every piece.
class StreamedFile {
public:
    StreamedFile() = default;
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    bool open(const std::filesystem::path&, FileError* = nullptr);
    // Makes the file `name` in the open folder `folder`, which lies at `path`: only a new one, never
    // through a link, so that what a walk to the folder checked still holds when the file is made.
    bool openNewInFolder(int folder, const std::string& name, const std::filesystem::path& path, FileError* = nullptr);
    bool isOpen() const { return m_descriptor >= 0; }
    // False once a piece could not be written whole; later pieces are then not written.
    bool write(std::string_view bytes);
    // False when the file never opened, a piece failed or the close did (a full disk may answer
    // only there).
    bool close();
    // Closes the file and removes it while its name still names the file this opened: what a
    // download cut off by a failed write leaves is no file at all. The file is this run's own, so it
    // goes even from a home that refused writes since it was made.
    void discard();

    // Removes the file at `path` when a streamed file of this run made it under one of the
    // program's temporary names (`FileManager::isTemporaryWriteName`: a download on its way) and
    // the name still names that file. It goes even from a home that refused writes since it was
    // made: the home is left as the run found it, without the download that could not be put in
    // place. Answers whether it went.
    static bool removeRunsOwnTemporaryFile(const std::filesystem::path&);

private:
    bool openAt(int folder, const char* name, int flags, const std::filesystem::path&, FileError*);

    std::filesystem::path m_path;
    int m_descriptor { -1 };
    bool m_hasFailed { false };
    // The file that was opened, as the system knows it, so that no other file of its name goes.
    dev_t m_device { 0 };
    ino_t m_inode { 0 };
};

} // namespace platform
