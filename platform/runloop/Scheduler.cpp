#include "platform/runloop/Scheduler.h"

#include "platform/runloop/SystemScheduler.h"

namespace platform {

namespace {
    std::atomic<Scheduler*> s_current { nullptr };
}

Scheduler& Scheduler::current()
{
    Scheduler* scheduler = s_current.load(std::memory_order_acquire);
    return scheduler ? *scheduler : SystemScheduler::shared();
}

void Scheduler::setCurrent(Scheduler* scheduler) { s_current.store(scheduler, std::memory_order_release); }

} // namespace platform
