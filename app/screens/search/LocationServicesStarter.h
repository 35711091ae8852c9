#pragma once

#include <functional>

// How the place search starts the application's location services once the user turned them on.
// The launch path installs the real starter; until then nothing is started.
namespace LocationServicesStarter {
using Starter = std::function<void()>;
void setStarter(Starter);
void startLocationServices();
}
