/*
 * Stores, loads and deletes one small secret per path. Writing goes through the file manager,
 * while reading and deleting work on the path directly, and failures come back as false or an
 * empty optional.
 */
#include "platform/foundation/SecretFile.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::SecretFile {

bool write(const std::filesystem::path& path, const std::string& secret, FileError* error)
{
    // The writer's temporary file is made with mode 0600 and keeps it, so the secret is never
    // readable by others, not even for a moment.
    return FileManager::defaultManager()->writeDataToPathWithOptions(
        Value::Data(secret.begin(), secret.end()), path, { .permissions = 0600 }, error);
}

std::optional<std::string> read(const std::filesystem::path& path)
{
    std::error_code code;
    auto size = std::filesystem::file_size(path, code);
    // Checked before the buffer is allocated: 65536 bytes still pass, 65537 do not.
    if (code || size > kMaximumSize)
        return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string secret(size, '\0');
    // A file that shrank since its size was taken reads short and gives nothing, not a secret
    // padded with zero bytes. An empty file gives an empty string.
    if (!stream.read(secret.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return secret;
}

bool remove(const std::filesystem::path& path, FileError* error)
{
    // Asked before the unlink, so a refused path is left untouched.
    if (auto refused = Sandbox::writeRefusal(path)) {
        if (error)
            *error = { *refused, path, "Could not remove " + path.string() + ": " + std::strerror(*refused) };
        return false;
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        if (error)
            *error = { errno, path, "Could not remove " + path.string() + ": " + std::strerror(errno) };
        return false;
    }
    return true;
}

} // namespace platform::SecretFile
