#include "platform/base/LogFile.h"

#include "platform/base/Log.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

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

        void write(std::string_view line)
        {
            std::lock_guard guard(m_lock);
            if (m_size > 0 && m_size + line.size() + 1 > m_maximumBytes)
                rotate();
            m_stream << line << '\n';
            m_stream.flush();
            m_size += line.size() + 1;
        }

    private:
        void open()
        {
            m_stream.open(m_file, std::ios::app);
            std::error_code error;
            auto size = std::filesystem::file_size(m_file, error);
            m_size = error ? 0 : size;
        }

        void rotate()
        {
            m_stream.close();
            moveAside();
            open();
        }

        void moveAside()
        {
            std::error_code error;
            std::filesystem::rename(m_file, previousLogFilePath(m_file), error);
            if (error)
                std::filesystem::remove(m_file, error);
        }

        std::mutex m_lock;
        std::filesystem::path m_file;
        uint64_t m_maximumBytes;
        uint64_t m_size { 0 };
        std::ofstream m_stream;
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
