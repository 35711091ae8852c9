#pragma once

#include "platform/base/Sandbox.h"

#include <filesystem>
#include <sys/types.h>

namespace platform::testing {

// Another run holding a home: a child process that holds it (`Sandbox::holdHome`) from the
// constructor until `release` or the object goes. A forked child shares its parent's hold, so it
// first lets go of that by holding `own`, a folder of its own.
class HomeHeldElsewhere {
public:
    HomeHeldElsewhere(const std::filesystem::path& home, const std::filesystem::path& own);
    ~HomeHeldElsewhere() { release(); }
    HomeHeldElsewhere(const HomeHeldElsewhere&) = delete;
    HomeHeldElsewhere& operator=(const HomeHeldElsewhere&) = delete;

    // What the child answered when it asked for the home.
    Sandbox::HomeHold answer() const { return m_answer; }
    // Ends the child, and with it its hold.
    void release();

    // What `holdHome` answers for `home` in another process that holds `own` of its own.
    static Sandbox::HomeHold askedElsewhere(const std::filesystem::path& home, const std::filesystem::path& own);

private:
    pid_t m_child { -1 };
    int m_release { -1 };
    Sandbox::HomeHold m_answer { Sandbox::HomeHold::NotHeld };
};

} // namespace platform::testing
