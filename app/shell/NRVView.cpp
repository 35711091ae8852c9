/*
 * Loads a layout by class name from the main bundle's folder and answers its first object;
 * checking the class is left to the callers.
 */
#include "app/shell/NRVView.h"

#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/ui/LayoutLoader.h"

std::shared_ptr<platform::Object> NRVView::viewFromNIBNamed(const std::string& className)
{
    auto objects = platform::LayoutLoader::loadNamedInFolder(className, NRVMainBundle::folder(), nullptr);
    if (objects.empty()) {
        platform::logFormat("No layout named %@ holds a view", className);
        return nullptr;
    }
    return objects.front();
}

// The object must not be null, since its class name is read for the message.
void NRVView::logWrongClass(const std::shared_ptr<platform::Object>& object, const char* className)
{
    platform::logFormat("The layout %@ holds a %@ first, not a %@", className, object->className(), className);
}
