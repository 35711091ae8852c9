#include "app/shell/NRVAppDelegate.h"

#include "app/shell/NRVRootScreen.h"
#include "platform/ui/Application.h"

std::shared_ptr<NRVAppDelegate> NRVAppDelegate::currentAppDelegate()
{
    return std::dynamic_pointer_cast<NRVAppDelegate>(platform::Application::sharedApplication()->delegate());
}

std::shared_ptr<NRVRootScreen> currentRootScreen()
{
    auto delegate = NRVAppDelegate::currentAppDelegate();
    return delegate ? delegate->masterViewController() : nullptr;
}
