/*
 * Forks a child that takes a hold on a home and keeps it until told to go. Two pipes join the
 * processes: one carries the child's one-byte answer back, the other stays silent and ends the
 * child when the parent's end closes.
 */
#include "platform/testing/HomeHeldElsewhere.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::testing {

HomeHeldElsewhere::HomeHeldElsewhere(const std::filesystem::path& home, const std::filesystem::path& own)
{
    int answer[2];
    int release[2];
    if (::pipe(answer) != 0)
        return;
    if (::pipe(release) != 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return;
    }
    m_child = ::fork();
    // The child must close its copy of the release pipe's write end, or its own read would never
    // see end of file.
    if (m_child == 0) {
        ::close(answer[0]);
        ::close(release[1]);
        Sandbox::holdHome(own);
        auto held = static_cast<char>(Sandbox::holdHome(home));
        (void)!::write(answer[1], &held, 1);
        // Until the parent closes its end, or ends.
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(answer[1]);
    ::close(release[0]);
    m_release = release[1];
    char held = 0;
    ssize_t count;
    while ((count = ::read(answer[0], &held, 1)) < 0 && errno == EINTR) { }
    ::close(answer[0]);
    // A child that ended without answering leaves the count at 0, and the answer stays NotHeld.
    if (count == 1)
        m_answer = static_cast<Sandbox::HomeHold>(held);
}

void HomeHeldElsewhere::release()
{
    if (m_release >= 0)
        ::close(m_release);
    // Resetting both members lets the destructor call this again after an explicit release.
    m_release = -1;
    if (m_child > 0) {
        while (::waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) { }
    }
    m_child = -1;
}

Sandbox::HomeHold HomeHeldElsewhere::askedElsewhere(const std::filesystem::path& home, const std::filesystem::path& own)
{
    HomeHeldElsewhere asker(home, own);
    return asker.answer();
}

} // namespace platform::testing
