/*
 * Reads one element of a campaign's image list into texts, without setting the parent, which the
 * campaign does once its list is built.
 */
#include "kzcore/ads/KZSponsoredBackgroundCampaignImage.h"

std::shared_ptr<KZSponsoredBackgroundCampaignImage> KZSponsoredBackgroundCampaignImage::sponsoredBackgroundCampaignImageWithJSON(
    const platform::Value& json)
{
    auto image = std::make_shared<KZSponsoredBackgroundCampaignImage>();
    return image->populateWithJSON(json) ? image : nullptr;
}

bool KZSponsoredBackgroundCampaignImage::populateWithJSON(const platform::Value& json)
{
    if (!ensureObjectIsDictionary(json))
        return false;
    m_smallImageUrl = stringNamedFromDictionary("imageUrlSm", json);
    m_mediumImageUrl = stringNamedFromDictionary("imageUrlMe", json);
    m_largeImageUrl = stringNamedFromDictionary("imageUrlLg", json);
    // An id written as a number arrives as text, 42 as "42", so look-ups compare texts. A missing
    // id does not refuse the image here.
    m_imageId = stringNamedFromDictionary("id", json);
    m_startTime = stringNamedFromDictionary("startTime", json);
    m_endTime = stringNamedFromDictionary("endTime", json);
    m_condition = stringNamedFromDictionary("cnd", json);
    return true;
}
