#include "app/screens/weather/tiles/VideoTile.h"

#include "app/video/NRVMustSeeVideoService.h"
#include "app/video/VideoItem.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ImageViewLoader.h"

void VideoTile::setupTile()
{
    if (backgroundImage)
        backgroundImage->setImage(nullptr);
}

void VideoTile::setupForLocation(const std::shared_ptr<NRVLocation>& place) { rebuildLocalVideo(place); }

void VideoTile::buttonPressed(const std::shared_ptr<platform::Object>&) { runCustomBlock(); }

void VideoTile::rebuildLocalVideo(const std::shared_ptr<NRVLocation>&)
{
    auto videos = NRVMustSeeVideoService::sharedInstance()->availableVideos();
    setLocalizedTitle("tile.video.title");
    if (!backgroundImage)
        return;
    auto placeholder = platform::Image::imageNamed(kPlaceholderImageName);
    const auto& thumbnail = videos.empty() ? std::nullopt : videos.front()->thumbnailURL();
    // Only web addresses are fetched; anything else from the feed shows the placeholder.
    if (thumbnail && thumbnail->isHTTP()) {
        platform::ImageViewLoader::setImageWithURLPlaceholderImage(backgroundImage, *thumbnail, placeholder);
        return;
    }
    // A picture still on its way for an earlier clip must not replace the placeholder.
    platform::ImageViewLoader::cancelImageLoad(*backgroundImage);
    backgroundImage->setImage(placeholder);
}
