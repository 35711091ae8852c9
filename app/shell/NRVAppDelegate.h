#pragma once

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

#include <memory>

class NRVRootScreen;

// The base of the application's delegate, as the screens see it: the way to the root view
// controller.
class NRVAppDelegate : public platform::Responder, public platform::ApplicationDelegate {
    PLATFORM_OBJECT(NRVAppDelegate, platform::Responder)
public:
    // The shared application's delegate when it is one of ours; null otherwise.
    static std::shared_ptr<NRVAppDelegate> currentAppDelegate();
    // The root view controller; null until it is installed.
    virtual std::shared_ptr<NRVRootScreen> masterViewController() const { return nullptr; }
};

// The root, when there is one: what the screens and the background send their root operations to.
std::shared_ptr<NRVRootScreen> currentRootScreen();
