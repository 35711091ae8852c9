#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SystemScheduler.h"

#include <cstdio>

int main()
{
    auto& scheduler = platform::SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    platform::DispatchQueue::main()->async([&scheduler] {
        std::printf("norvane: the Norvane weather application, running headless on its platform stand-in\n");
        std::fflush(stdout);
        scheduler.stopMainLoop();
    });
    scheduler.runMainLoop();
    return 0;
}
