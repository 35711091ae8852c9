#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The threads the platform keeps for the life of the process (the real scheduler's workers, the
// shared transport's network thread) and those that ended where nobody could join them. A program
// ends them all before it exits, so that nothing still runs while the process is taken down: a
// thread that works on through `exit` meets destroyed statics, and the leak checker's scan of a
// sanitized build has to stop threads that may be starting or ending under it.
class ProcessThreads {
public:
    // Adds a way to end some of the process's threads: it joins them and lets no new ones start
    // until they are needed again. Enders run newest first.
    static void addEnder(std::function<void()>);
    // Keeps a thread that is on its way out but cannot be joined where it ends (its owner let go on
    // that very thread). Joined by the next adoption on another thread, or by endAll().
    static void adopt(std::thread);
    // Runs every ender and joins every adopted thread. Called from neither a worker nor a thread
    // that an ender joins. Safe to call again, and from several threads at once: each call returns
    // once every thread has ended.
    static void endAll();

    // Names the calling thread for the system's lists (at most 15 bytes are kept).
    static void nameCurrentThread(const char*);
    // The names of this process's threads other than the caller's, as the system lists them.
    static std::vector<std::string> otherThreadNames();
};

} // namespace platform
