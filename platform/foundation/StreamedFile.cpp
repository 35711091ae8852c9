#include "platform/foundation/StreamedFile.h"

#include "platform/base/Format.h"
#include "platform/base/Sandbox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

StreamedFile::~StreamedFile() { close(); }

bool StreamedFile::open(const std::filesystem::path& path, FileError* error)
{
    close();
    m_hasFailed = false;
    int code = Sandbox::writeRefusal(path).value_or(0);
    if (!code) {
        // Made with the permissions the process's mask leaves, as a stream of the library makes it.
        m_descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_descriptor < 0) {
            code = errno;
            Sandbox::noteWriteFailure(path, code);
        }
    }
    if (!code) {
        m_path = path;
        return true;
    }
    if (error)
        *error = FileError { code, path, format("Could not write %s: %s", path.string(), std::strerror(code)) };
    return false;
}

bool StreamedFile::write(std::string_view bytes)
{
    if (m_descriptor < 0 || m_hasFailed)
        return false;
    while (!bytes.empty()) {
        ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_hasFailed = true;
            // A write that takes nothing without an error has met the end of the disk.
            Sandbox::noteWriteFailure(m_path, written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool StreamedFile::close()
{
    if (m_descriptor < 0)
        return false;
    bool isClosed = ::close(m_descriptor) == 0;
    // A full disk may answer only when the file is closed.
    if (!isClosed)
        Sandbox::noteWriteFailure(m_path, errno);
    bool isWhole = isClosed && !m_hasFailed;
    m_descriptor = -1;
    return isWhole;
}

} // namespace platform
