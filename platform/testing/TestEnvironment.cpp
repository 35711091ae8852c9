#include "platform/testing/TestEnvironment.h"

#include "platform/base/Check.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/SchedulerHandle.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {
    std::atomic<bool> s_isActive { false };
}

TestEnvironment::TestEnvironment(TimeInterval startDate)
    : m_clock(startDate)
{
    PLATFORM_CHECK(!s_isActive.exchange(true));
    m_scheduler = std::make_unique<ManualScheduler>(m_clock);
    Clock::setCurrent(&m_clock);
    Scheduler::setCurrent(m_scheduler.get());
    m_log = std::make_unique<LogCapture>();

    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-test-XXXXXX").string();
    PLATFORM_CHECK(mkdtemp(pattern.data()) != nullptr);
    m_sandbox = pattern;
    Sandbox::setHome(m_sandbox);
    // A test starts from nothing, even after code that ran without an environment.
    SingletonRegistry::shared().resetAllForTesting();
    // No test reaches the network unless it says so.
    m_transport = FakeTransport::install();
    // Pictures by name come from the main bundle the test names, as in the program.
    MainBundleImageProvider::install();
}

TestEnvironment::~TestEnvironment()
{
    // From here on, what other threads still hand to the test (a late answer) is dropped.
    m_scheduler->handle()->schedulerWillEnd();
    // Pending tasks may hold objects that reach singletons as they go, so they go first.
    m_scheduler->discardPendingTasks();
    m_transport = nullptr;
    SingletonRegistry::shared().resetAllForTesting();
    m_scheduler->discardPendingTasks();
    if (std::getenv("NRV_KEEP_TEST_SANDBOX") == nullptr) {
        std::error_code error;
        std::filesystem::remove_all(m_sandbox, error);
    }
    m_log.reset();
    Scheduler::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
    s_isActive.store(false);
}

} // namespace platform
