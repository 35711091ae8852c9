#include "platform/base/LogFile.h"

#include "platform/base/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

    class BoundedLogFile {
    public:
        BoundedLogFile(std::filesystem::path file, uint64_t maximumBytes, bool startsNewFile)
            : m_file(std::move(file))
            , m_maximumBytes(maximumBytes)
        {
            std::error_code error;
            if (startsNewFile && std::filesystem::file_size(m_file, error) > 0 && !error)
                moveAside();
            open();
        }
        ~BoundedLogFile()
        {
            if (m_descriptor >= 0)
                ::close(m_descriptor);
        }

        void write(std::string_view line)
        {
            std::lock_guard guard(m_lock);
            if (m_size > 0 && m_size + line.size() + 1 > m_maximumBytes)
                rotate();
            if (m_descriptor < 0)
                return;
            std::string text(line);
            text += '\n';
            for (size_t written = 0; written < text.size();) {
                ssize_t count = ::write(m_descriptor, text.data() + written, text.size() - written);
                if (count < 0 && errno == EINTR)
                    continue;
                // A full disk loses the line, not the run.
                if (count <= 0)
                    break;
                written += static_cast<size_t>(count);
            }
            m_size += text.size();
        }

    private:
        void open()
        {
            m_descriptor = openRegularFile();
            if (m_descriptor < 0) {
                // Something that is no regular file in the log's place (a pipe that nobody reads
                // would block the start for ever, a folder) goes the way of an earlier log.
                std::error_code error;
                auto status = std::filesystem::symlink_status(m_file, error);
                if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
                    moveAside();
                    m_descriptor = openRegularFile();
                }
            }
            struct stat info { };
            m_size = m_descriptor >= 0 && ::fstat(m_descriptor, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        }

        int openRegularFile() const
        {
            int descriptor = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
            if (descriptor < 0)
                return -1;
            struct stat info { };
            if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
                ::close(descriptor);
                return -1;
            }
            return descriptor;
        }

        void rotate()
        {
            if (m_descriptor >= 0)
                ::close(m_descriptor);
            m_descriptor = -1;
            moveAside();
            open();
        }

        void moveAside()
        {
            auto previous = previousLogFilePath(m_file);
            std::error_code error;
            std::filesystem::rename(m_file, previous, error);
            if (error) {
                // An earlier "<name>.1" of another kind is in the way.
                std::filesystem::remove_all(previous, error);
                std::filesystem::rename(m_file, previous, error);
            }
            if (error)
                std::filesystem::remove(m_file, error);
        }

        std::mutex m_lock;
        std::filesystem::path m_file;
        uint64_t m_maximumBytes;
        uint64_t m_size { 0 };
        int m_descriptor { -1 };
    };

} // namespace

std::filesystem::path previousLogFilePath(const std::filesystem::path& file)
{
    auto previous = file;
    previous += ".1";
    return previous;
}

namespace {

    void logToBoundedFile(const std::filesystem::path& file, uint64_t maximumBytes, bool startsNewFile)
    {
        auto sink = std::make_shared<BoundedLogFile>(file, maximumBytes, startsNewFile);
        setLogSink([sink](std::string_view line) { sink->write(line); });
    }

} // namespace

void logToFile(const std::filesystem::path& file, uint64_t maximumBytes)
{
    logToBoundedFile(file, maximumBytes, false);
}

void logToNewFile(const std::filesystem::path& file, uint64_t maximumBytes)
{
    logToBoundedFile(file, maximumBytes, true);
}

} // namespace platform
