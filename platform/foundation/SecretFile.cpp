#include "platform/foundation/SecretFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::SecretFile {

namespace {

    bool fail(FileError* error, int code, const std::filesystem::path& path, const char* what)
    {
        if (error)
            *error
                = { code, path, std::string("Could not ") + what + " " + path.string() + ": " + std::strerror(code) };
        return false;
    }

} // namespace

bool write(const std::filesystem::path& path, const std::string& secret, FileError* error)
{
    std::string temporary = path.string() + ".XXXXXX";
    // mkstemp makes the file with mode 0600 and a name nobody else holds.
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return fail(error, errno, path, "write");
    if (fchmod(descriptor, 0600) != 0) {
        int code = errno;
        close(descriptor);
        unlink(temporary.c_str());
        return fail(error, code, path, "write");
    }
    size_t written = 0;
    while (written < secret.size()) {
        ssize_t count = ::write(descriptor, secret.data() + written, secret.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            int code = errno ? errno : EIO;
            close(descriptor);
            unlink(temporary.c_str());
            return fail(error, code, path, "write");
        }
        written += static_cast<size_t>(count);
    }
    if (fsync(descriptor) != 0 || close(descriptor) != 0) {
        int code = errno;
        unlink(temporary.c_str());
        return fail(error, code, path, "write");
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        unlink(temporary.c_str());
        return fail(error, code, path, "write");
    }
    return true;
}

std::optional<std::string> read(const std::filesystem::path& path)
{
    std::error_code code;
    auto size = std::filesystem::file_size(path, code);
    if (code || size > kMaximumSize)
        return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string secret(size, '\0');
    if (!stream.read(secret.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return secret;
}

bool remove(const std::filesystem::path& path, FileError* error)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return fail(error, errno, path, "remove");
    return true;
}

} // namespace platform::SecretFile
