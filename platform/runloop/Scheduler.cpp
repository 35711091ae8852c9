/*
 * Holds the process-wide scheduler pointer and the steps for running one task. While none is
 * installed, current() falls back to the system scheduler. runPosted() runs a task through
 * runTask() inside the task's work, then tells that work whether the task counts as movement. What
 * a main-queue task throws is logged with its origin and thrown on.
 */
#include "platform/runloop/Scheduler.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SchedulerHandle.h"
#include "platform/runloop/SystemScheduler.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace platform {

namespace {
    std::atomic<Scheduler*> s_current { nullptr };
}

Scheduler::Scheduler()
    : m_handle(std::make_shared<SchedulerHandle>(*this))
{
}

Scheduler& Scheduler::current()
{
    // Pairs with the release store in setCurrent(), so a thread that sees the pointer also sees
    // what was written to the scheduler before it was installed.
    Scheduler* scheduler = s_current.load(std::memory_order_acquire);
    return scheduler ? *scheduler : SystemScheduler::shared();
}

void Scheduler::setCurrent(Scheduler* scheduler) { s_current.store(scheduler, std::memory_order_release); }

namespace {

    std::string typeName(const std::type_info& type)
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        // Copied before the buffer is freed below; the mangled name stands in when demangling
        // fails.
        std::string name = status == 0 && demangled ? demangled : type.name();
        std::free(demangled);
        return name;
    }

    void logUncaught(const std::string& name, const std::string& reason, const TaskOrigin& origin)
    {
        logFormat("*** Terminating app due to uncaught exception '%@', reason: '%@' in a main-queue task posted at "
                  "%@:%@ (%@)",
            name, reason, origin.file_name(), origin.line(), origin.function_name());
    }

} // namespace

void Scheduler::runTask(const DispatchQueue& queue, const Task& task, const TaskOrigin& origin)
{
    if (queue.kind() != DispatchQueue::Kind::Main) {
        task();
        return;
    }
    try {
        task();
    } catch (const Exception& exception) {
        logUncaught(exception.name(), exception.reason(), origin);
        throw;
    } catch (const std::exception& exception) {
        logUncaught(typeName(typeid(exception)), exception.what(), origin);
        // A bare throw passes on the same object; throwing `exception` would slice it to
        // std::exception.
        throw;
    } catch (...) {
        // Null for an exception that did not come from C++, hence the fallback name.
        auto* type = abi::__cxa_current_exception_type();
        logUncaught(type ? typeName(*type) : "unknown", "", origin);
        throw;
    }
}

void Scheduler::runPosted(
    const DispatchQueue& queue, const Task& task, const TaskOrigin& origin, Progress::Work& work, bool isTimed)
{
    work.run([&] { runTask(queue, task, origin); });
    // The main thread's own work is not counted by a quiet wait either way; a worker's is what such
    // a wait on the main thread sees move.
    work.ran(!isTimed && queue.kind() != DispatchQueue::Kind::Main);
}

} // namespace platform
