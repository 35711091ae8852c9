/*
 * Builds a clip by moving the seven arguments into an empty item, absent values included. Five of
 * them share one string type and two share the URL type, so the compiler does not notice swapped
 * arguments.
 */
#include "app/video/VideoItem.h"

std::shared_ptr<VideoItem> VideoItem::videoItemWithTitleAndThumbnailURLAndVideoURLAndDMAAndKeywordsAndCountryAndRegion(
    std::optional<std::string> title, std::optional<platform::URL> thumbnailURL, std::optional<platform::URL> videoURL,
    std::optional<std::string> dma, std::optional<std::string> keywords, std::optional<std::string> country,
    std::optional<std::string> region)
{
    auto item = std::make_shared<VideoItem>();
    item->setTitle(std::move(title));
    item->setThumbnailURL(std::move(thumbnailURL));
    item->setVideoURL(std::move(videoURL));
    item->setDma(std::move(dma));
    item->setKeywords(std::move(keywords));
    item->setCountry(std::move(country));
    item->setRegion(std::move(region));
    return item;
}
