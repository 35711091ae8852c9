/*
 * Builds a storm's gallery object from the layout and fills it with empty pages. Both factories
 * pass through make, which loads the view, stores the storm's details and then prepares the view.
 */
#include "app/features/storms/SDImageGallery.h"

#include "app/features/storms/NRVImageGallery.h"
#include "app/services/NRVMainBundle.h"
#include "platform/ui/LayoutLoader.h"

std::shared_ptr<SDImageGallery> SDImageGallery::createWithStormIdStormNameAndCategory(
    std::optional<std::string> stormId, std::optional<std::string> stormName, std::optional<std::string> category)
{
    return make(std::move(stormId), std::move(stormName), std::move(category), true);
}

std::shared_ptr<SDImageGallery> SDImageGallery::createWithStormId(std::optional<std::string> stormId)
{
    // Name and category become empty strings rather than unset values.
    return make(std::move(stormId), std::string(), std::string(), false);
}

std::shared_ptr<SDImageGallery> SDImageGallery::make(std::optional<std::string> stormId,
    std::optional<std::string> stormName, std::optional<std::string> category, bool withBeacons)
{
    auto gallery = std::make_shared<SDImageGallery>();
    // The new object is handed to the loader along with the layout, and the first gallery view
    // among the loaded objects is kept. If there is none, the view stays null, the setup below is
    // skipped and the object is still returned.
    for (auto& object : platform::LayoutLoader::loadNamedInFolder(
             NRVImageGallery::staticClassName(), NRVMainBundle::folder(), gallery)) {
        if (auto view = std::dynamic_pointer_cast<NRVImageGallery>(object)) {
            gallery->m_stormGallery = std::move(view);
            break;
        }
    }
    gallery->m_stormId = std::move(stormId);
    gallery->m_stormName = std::move(stormName);
    gallery->m_category = std::move(category);
    if (auto& view = gallery->m_stormGallery) {
        view->setAutoresizingMask(platform::AutoresizingNone);
        std::vector<NRVImageGallery::Item> placeholders;
        placeholders.reserve(kMapPageCount + 1);
        // The added items are null pointers, each a page without a picture yet.
        placeholders.resize(kMapPageCount);
        view->setImages(std::move(placeholders));
        if (withBeacons) {
            view->setSwipeLeftBeacon(std::string(kSwipeLeftBeacon));
            view->setSwipeRightBeacon(std::string(kSwipeRightBeacon));
        }
    }
    return gallery;
}
