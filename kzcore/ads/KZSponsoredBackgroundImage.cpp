/*
 * Makes the two kinds of look-up result and their text form. Each factory starts from a blank
 * object and sets the kind flag, which has no setter, so the kind is settled here and the fields
 * of the other kind stay unset.
 */
#include "kzcore/ads/KZSponsoredBackgroundImage.h"

#include "platform/base/Format.h"

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundImage::initDefaultImage(
    std::optional<std::string> imagePath, std::optional<std::string> maskPath, int32_t weatherIcon)
{
    auto image = std::make_shared<KZSponsoredBackgroundImage>();
    image->m_isDefault = true;
    image->m_imagePath = std::move(imagePath);
    image->m_maskPath = std::move(maskPath);
    image->m_weatherIcon = weatherIcon;
    return image;
}

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundImage::initCampaignImageWithData(
    std::vector<uint8_t> imageData, std::optional<std::string> clickURL, std::optional<std::string> beaconURL,
    std::optional<std::string> imageName)
{
    auto image = std::make_shared<KZSponsoredBackgroundImage>();
    image->m_isDefault = false;
    // Moving the vector in sets the optional even when there are no bytes, so imageData() is never
    // unset on a fresh campaign picture.
    image->m_imageData = std::move(imageData);
    image->m_clickURL = std::move(clickURL);
    image->m_beaconURL = std::move(beaconURL);
    image->m_imageName = std::move(imageName);
    image->m_weatherIcon = kCampaignWeatherIcon;
    return image;
}

std::string KZSponsoredBackgroundImage::description() const
{
    // An unset string prints as "(null)".
    if (m_isDefault)
        return platform::format("<KZSponsoredBackgroundImage default %@ mask %@ icon %d>", m_imagePath.value_or("(null)"),
            m_maskPath.value_or("(null)"), m_weatherIcon);
    return platform::format("<KZSponsoredBackgroundImage campaign %@>", m_imageName.value_or("(null)"));
}
