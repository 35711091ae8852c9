#pragma once

#include <string>

namespace platform {

// The program's entry into the platform: makes the main thread, starts the application with the
// delegate class named by `delegateClassName` on the first turn of the main queue, and runs the
// main loop until it is stopped. The platform knows no other application class, so
// `principalClassName` must be empty. Options the command line may give:
//   --device-token <hex>   the token the push service hands out
//   --launch-url <url>     launch to open this address
int applicationMain(int argc, char** argv, const std::string& principalClassName, const std::string& delegateClassName);

} // namespace platform
