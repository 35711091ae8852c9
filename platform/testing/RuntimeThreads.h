#pragma once

#include "platform/base/ProcessThreads.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::testing {

// The threads a sanitizer's runtime keeps for itself. ThreadSanitizer's starts a background thread
// of its own with the program's first thread and keeps it until the process goes; it carries the
// name of the thread that started it, the program's own name when that is the main thread, like any
// unnamed thread of ours. The checks that no thread of ours is left count every other thread.
class RuntimeThreads {
public:
    // Starts a thread and joins it, so that whatever the runtime starts alongside the first thread
    // is running now, and remembers those threads by their ids. Called first thing in `main`: only
    // while the main thread is alone can a thread that appears then be told from one of ours, so
    // nothing is remembered otherwise.
    static void start()
    {
        auto before = taskIds();
        if (before.size() != 1)
            return;
        std::string first;
        std::thread([&first] { first = std::to_string(::syscall(SYS_gettid)); }).join();
        // The joined thread may still be listed for a moment after it ended.
        for (auto& id : taskIds()) {
            if (!before.count(id) && id != first)
                ids().push_back(id);
        }
    }

    // The names of this process's threads other than the caller's and the runtime's.
    static std::vector<std::string> otherThreadNames()
    {
        auto names = ProcessThreads::otherThreadNames();
        // A runtime's thread is listed once under its name, which may also be the name of one of ours:
        // one entry of that name goes for each.
        for (auto& id : ids()) {
            std::ifstream comm("/proc/self/task/" + id + "/comm");
            std::string name;
            if (!comm || !std::getline(comm, name))
                continue;
            if (auto entry = std::find(names.begin(), names.end(), name); entry != names.end())
                names.erase(entry);
        }
        return names;
    }

private:
    static std::vector<std::string>& ids()
    {
        // Read by the check that runs as the process exits, after the statics have gone.
        static auto* ids = new std::vector<std::string>;
        return *ids;
    }

    static std::set<std::string> taskIds()
    {
        std::set<std::string> ids;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ids.insert(it->path().filename());
        return ids;
    }
};

} // namespace platform::testing
