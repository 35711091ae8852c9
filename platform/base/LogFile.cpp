#include "platform/base/LogFile.h"

#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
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
            // Without a file every line is kept as a refused one, as in a home that refuses writes.
            if (!m_file.empty() && Sandbox::writeRefusal(m_file))
                m_file.clear();
            if (m_file.empty())
                return;
            std::error_code error;
            if (startsNewFile && std::filesystem::file_size(m_file, error) > 0 && !error)
                moveAside();
            open();
            // Unless the earlier lines went aside, the file is not the run's own to copy.
            m_isRunsOwnFile = startsNewFile && m_descriptor >= 0 && m_size == 0;
        }
        ~BoundedLogFile()
        {
            if (m_descriptor >= 0)
                ::close(m_descriptor);
        }

        void write(std::string_view line)
        {
            // Asked with no lock held, as the failure is told: telling it logs a line too. A home
            // that came to refuse writes during the run gets no more lines, the file stays as it is
            // and the lines are kept for the run's copy.
            bool isRefused = !m_file.empty() && Sandbox::writeRefusal(m_file);
            int failure = 0;
            {
                std::lock_guard guard(m_lock);
                if (isRefused && m_descriptor >= 0) {
                    ::close(m_descriptor);
                    m_descriptor = -1;
                }
                if (m_descriptor >= 0 && m_size > 0 && m_size + line.size() + 1 > m_maximumBytes)
                    rotate();
                std::string text(line);
                text += '\n';
                bool isWritten = m_descriptor >= 0;
                for (size_t written = 0; isWritten && written < text.size();) {
                    ssize_t count = ::write(m_descriptor, text.data() + written, text.size() - written);
                    if (count < 0 && errno == EINTR)
                        continue;
                    isWritten = count > 0;
                    if (isWritten)
                        written += static_cast<size_t>(count);
                    else
                        failure = count < 0 ? errno : ENOSPC;
                }
                if (isWritten)
                    m_size += text.size();
                else
                    keepRefused(std::move(text));
            }
            if (failure)
                Sandbox::noteWriteFailure(m_file, failure);
        }

        // The run's lines: what its own file holds, then those that the file refused.
        std::string runLines()
        {
            std::lock_guard guard(m_lock);
            std::string lines;
            if (m_isRunsOwnFile) {
                std::ifstream stream(m_file, std::ios::binary);
                std::ostringstream text;
                text << stream.rdbuf();
                lines = text.str();
            }
            for (auto& line : m_refused)
                lines += line;
            return lines;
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
            // A link in the log's place is not followed: it goes the way of an earlier log.
            int descriptor
                = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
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
            if (Sandbox::writeRefusal(m_file))
                return;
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

        // A read-only or full disk loses no line of the run, only the oldest of those it refused
        // once they pass the file's bound.
        void keepRefused(std::string text)
        {
            m_refusedBytes += text.size();
            m_refused.push_back(std::move(text));
            while (m_refusedBytes > m_maximumBytes && !m_refused.empty()) {
                m_refusedBytes -= m_refused.front().size();
                m_refused.pop_front();
            }
        }

        std::mutex m_lock;
        std::filesystem::path m_file;
        std::deque<std::string> m_refused;
        uint64_t m_refusedBytes { 0 };
        bool m_isRunsOwnFile { false };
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

    std::mutex s_currentLock;
    std::weak_ptr<BoundedLogFile> s_current;

    void logToBoundedFile(const std::filesystem::path& file, uint64_t maximumBytes, bool startsNewFile)
    {
        auto sink = std::make_shared<BoundedLogFile>(file, maximumBytes, startsNewFile);
        {
            std::lock_guard guard(s_currentLock);
            s_current = sink;
        }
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

void logInMemory(uint64_t maximumBytes) { logToBoundedFile({}, maximumBytes, false); }

bool copyRunLogTo(const std::filesystem::path& destination)
{
    std::shared_ptr<BoundedLogFile> current;
    {
        std::lock_guard guard(s_currentLock);
        current = s_current.lock();
    }
    if (!current)
        return false;
    std::ofstream stream(destination, std::ios::binary | std::ios::trunc);
    stream << current->runLines();
    stream.flush();
    return static_cast<bool>(stream);
}

} // namespace platform
