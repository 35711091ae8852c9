#include "platform/graphics/MainBundleImageProvider.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

    struct NamedImageCache {
        std::mutex lock;
        std::map<std::string, std::shared_ptr<Image>> images;
    };

    std::shared_ptr<Image> findInBundles(const std::string& name)
    {
        auto folder = Bundle::mainBundle()->bundlePath();
        if (folder.empty())
            return nullptr;
        double scale = Screen::scale().value_or(1);
        if (auto image = Image::imageNamedInFolder(name, folder, scale))
            return image;
        return Image::imageNamedInFolder(name, folder / MainBundleImageProvider::kLibraryBundleName, scale);
    }

} // namespace

void MainBundleImageProvider::install()
{
    // The cache lives with the installed provider: resetting the singletons drops both.
    auto cache = std::make_shared<NamedImageCache>();
    Image::setNamedImageProvider([cache](const std::string& name) -> std::shared_ptr<Image> {
        {
            std::lock_guard guard(cache->lock);
            if (auto found = cache->images.find(name); found != cache->images.end())
                return found->second;
        }
        // Decoding happens outside the lock; when two threads race, the first kept picture wins.
        auto image = findInBundles(name);
        if (!image)
            return nullptr;
        std::lock_guard guard(cache->lock);
        return cache->images.try_emplace(name, image).first->second;
    });
}

} // namespace platform
