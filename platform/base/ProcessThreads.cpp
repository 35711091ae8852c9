#include "platform/base/ProcessThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

    struct State {
        std::mutex lock;
        std::vector<std::function<void()>> enders;
        std::vector<std::thread> adopted;
        // Adopted threads that a call of endAll() has taken and is joining; another call waits for
        // them, so that each returns with every adopted thread joined.
        std::vector<std::thread::id> beingJoined;
        std::condition_variable joined;
    };

    State& state()
    {
        static State* state = new State;
        return *state;
    }

    void joinAll(std::vector<std::thread>& threads)
    {
        for (auto& thread : threads) {
            if (thread.get_id() == std::this_thread::get_id()) {
                // A thread never joins itself: it stays for whoever comes next.
                std::lock_guard lock(state().lock);
                state().adopted.push_back(std::move(thread));
            } else if (thread.joinable())
                thread.join();
        }
        threads.clear();
    }

} // namespace

void ProcessThreads::addEnder(std::function<void()> ender)
{
    std::lock_guard lock(state().lock);
    state().enders.push_back(std::move(ender));
}

void ProcessThreads::adopt(std::thread thread)
{
    std::vector<std::thread> earlier;
    {
        std::lock_guard lock(state().lock);
        earlier.swap(state().adopted);
        state().adopted.push_back(std::move(thread));
    }
    // The earlier ones were already on their way out; joined outside the lock, which their ends
    // never take.
    joinAll(earlier);
}

void ProcessThreads::endAll()
{
    std::vector<std::function<void()>> enders;
    {
        std::lock_guard lock(state().lock);
        enders = state().enders;
    }
    // An ender may let go of something whose thread then adopts itself, so the adopted ones are
    // joined after every ender has run.
    for (auto ender = enders.rbegin(); ender != enders.rend(); ++ender)
        (*ender)();
    std::vector<std::thread> adopted;
    std::vector<std::thread::id> taken;
    {
        std::lock_guard lock(state().lock);
        adopted.swap(state().adopted);
        for (auto& thread : adopted)
            taken.push_back(thread.get_id());
        state().beingJoined.insert(state().beingJoined.end(), taken.begin(), taken.end());
    }
    joinAll(adopted);
    std::unique_lock lock(state().lock);
    auto& joining = state().beingJoined;
    for (auto id : taken)
        joining.erase(std::find(joining.begin(), joining.end(), id));
    state().joined.notify_all();
    // An adopted thread that ended the others itself (against the rule above) would wait for its own
    // join for ever: it does not wait.
    auto isJoiningCaller
        = [&] { return std::find(joining.begin(), joining.end(), std::this_thread::get_id()) != joining.end(); };
    state().joined.wait(lock, [&] { return joining.empty() || isJoiningCaller(); });
}

void ProcessThreads::nameCurrentThread(const char* name)
{
    char kept[16] = {};
    std::strncpy(kept, name, sizeof kept - 1);
    ::pthread_setname_np(::pthread_self(), kept);
}

std::vector<std::string> ProcessThreads::otherThreadNames()
{
    std::vector<std::string> names;
    auto self = std::to_string(::syscall(SYS_gettid));
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->path().filename() == self)
            continue;
        // A thread whose name cannot be read any more has ended since the folder was listed.
        std::ifstream comm(it->path() / "comm");
        std::string name;
        if (comm && std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

} // namespace platform
