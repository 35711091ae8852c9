/*
 * Runs a test body in a forked child, which can have a mount namespace of its own, and brings its
 * text back through a pipe. Inside such a child, a small tmpfs can be mounted over a folder and
 * then made read-only or filled up, and the files left in a folder can be read out as one string.
 * The child's exit status tells the parent whether the text is the body's answer, a report of an
 * exception, or void because mounting was impossible.
 */
#include "platform/testing/SmallDisk.h"

#include "platform/base/Format.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::SmallDisk {

namespace {

    // Exit statuses by which the child tells the parent how it ended; a body that exits with one
    // of them itself is read the same way.
    constexpr int kCannotMount = 77;
    constexpr int kBodyThrew = 70;

    std::optional<std::string> answerOfChild(const std::function<std::string()>& body, bool hasOwnMounts);

} // namespace

std::optional<std::string> runInChild(const std::function<std::string()>& body)
{
    return answerOfChild(body, true);
}

std::string runInPlainChild(const std::function<std::string()>& body)
{
    // No mount is tried on the way in, so an empty answer means the body itself ended with
    // kCannotMount, as a failing Mounted does.
    auto answer = answerOfChild(body, false);
    return answer ? *answer : "the child ended with the status of a machine without mounts";
}

namespace {

std::optional<std::string> answerOfChild(const std::function<std::string()>& body, bool hasOwnMounts)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe to the child";
    pid_t child = ::fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        ::close(channel[0]);
        // A new namespace starts as a copy whose mounts may still propagate to the parent's.
        // Making the whole tree private keeps what the body mounts inside the child.
        if (hasOwnMounts
            && (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
            ::_exit(kCannotMount);
        // Whatever the body does, the child ends here: an exception that left it would unwind into
        // the test program's own loop and run the rest of its tests in the child.
        std::string answer;
        int status = 0;
        try {
            answer = body();
        } catch (const std::exception& exception) {
            answer = std::string("the child's body threw: ") + exception.what();
            status = kBodyThrew;
        } catch (...) {
            answer = "the child's body threw something that is not an exception";
            status = kBodyThrew;
        }
        // A pipe can take less than it is offered, so a long answer goes out in pieces.
        for (size_t written = 0; written < answer.size();) {
            auto count = ::write(channel[1], answer.data() + written, answer.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            written += static_cast<size_t>(count);
        }
        ::_exit(status);
    }
    ::close(channel[1]);
    // Read to end of file before waiting: a child with an answer larger than the pipe holds would
    // block in its write, and a parent already waiting for it would never return.
    std::string answer;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        answer.append(buffer, static_cast<size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // An exit status has meaning only for a child that was not killed by a signal, so this is
    // asked first.
    if (WIFSIGNALED(status))
        return answer + format("the child ended with signal %i (%s)", WTERMSIG(status), ::strsignal(WTERMSIG(status)));
    if (WEXITSTATUS(status) == kCannotMount)
        return std::nullopt;
    if (WEXITSTATUS(status) == kBodyThrew)
        return answer;
    if (WEXITSTATUS(status) != 0)
        return answer + format("the child ended with exit status %i", WEXITSTATUS(status));
    return answer;
}

} // namespace

// Ends the whole process when the mount fails, so it belongs in a body given to runInChild, which
// turns that status into an empty optional.
Mounted::Mounted(std::filesystem::path folder, uint64_t bytes)
    : m_folder(std::move(folder))
{
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    auto options = format("size=%llu", static_cast<unsigned long long>(bytes));
    if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        ::_exit(kCannotMount);
}

// Detaching takes the mount out of the tree at once, even while files on it are still open.
Mounted::~Mounted() { ::umount2(m_folder.c_str(), MNT_DETACH); }

bool Mounted::refuse(Fault fault)
{
    if (fault == Fault::ReadOnly)
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    // The filler stays in place after this returns, which is what keeps the disk full.
    int filler = ::open((m_folder / ".filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (filler < 0)
        return false;
    std::vector<char> block(4096, 'f');
    ssize_t count;
    // A short write is no failure yet; the loop goes on until a write takes nothing, so the last
    // bytes are used up too.
    while ((count = ::write(filler, block.data(), block.size())) > 0) { }
    // Kept before the close, which may change errno.
    int reason = errno;
    ::close(filler);
    return count < 0 && reason == ENOSPC;
}

// Gives each file as its relative path, a newline, its bytes and a newline. A folder that cannot
// be opened gives an empty string.
std::string contentsOf(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && it->path().filename() != ".filler")
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the strings of two equal folders compare
    // equal.
    std::sort(files.begin(), files.end());
    std::string contents;
    for (auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        contents += std::filesystem::relative(file, folder).string() + "\n" + bytes.str() + "\n";
    }
    return contents;
}

} // namespace platform::SmallDisk
