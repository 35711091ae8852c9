/*
 * Keeps one starter function for the whole process; starting calls it if one is set and otherwise
 * does nothing.
 */
#include "app/screens/search/LocationServicesStarter.h"

#include <utility>

namespace LocationServicesStarter {

namespace {
    Starter& starter()
    {
        static Starter s_starter;
        return s_starter;
    }
}

void setStarter(Starter newStarter) { starter() = std::move(newStarter); }

void startLocationServices()
{
    if (auto start = starter())
        start();
}

} // namespace LocationServicesStarter
