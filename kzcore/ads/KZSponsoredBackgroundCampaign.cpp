/*
 * Builds a campaign from one element of the campaign document and finds its images by id. The
 * factory makes an empty campaign and has populateWithJSON fill it: texts first, then images, geo
 * targets and demographics, each list built by one shared helper. The id index holds positions in
 * m_images, so whatever replaces that list must call indexImages afterwards, as populateWithJSON
 * and setImages do.
 */
#include "kzcore/ads/KZSponsoredBackgroundCampaign.h"

namespace {

// The records the constructor builds from the elements of one array member; a missing or
// malformed member gives none.
template <typename Record, typename Build>
std::vector<std::shared_ptr<Record>> recordsFromArray(const KZJSONObject& reader, const platform::Value& json,
    const char* key, Build build)
{
    std::vector<std::shared_ptr<Record>> records;
    auto array = reader.arrayFromJSONUsingKey(json, key);
    if (!array || !array->array())
        return records;
    for (auto& element : *array->array()) {
        // An element its factory refuses is dropped and the rest move up: of an image, a plain
        // text and an image, the second image lands at position 1.
        if (auto record = build(element))
            records.push_back(std::move(record));
    }
    return records;
}

} // namespace

std::shared_ptr<KZSponsoredBackgroundCampaign> KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(
    const platform::Value& json)
{
    // It must be owned by a shared pointer before it is filled, or populateWithJSON finds no owner
    // to give the images as their parent.
    auto campaign = std::make_shared<KZSponsoredBackgroundCampaign>();
    return campaign->populateWithJSON(json) ? campaign : nullptr;
}

bool KZSponsoredBackgroundCampaign::populateWithJSON(const platform::Value& json)
{
    // Checked before the first assignment, so a refused value leaves the members as they were.
    if (!ensureObjectIsDictionary(json))
        return false;
    m_campaignId = stringNamedFromDictionary("campaignId", json);
    m_startDate = stringNamedFromDictionary("startDate", json);
    m_endDate = stringNamedFromDictionary("endDate", json);
    m_onClickUrl = stringNamedFromDictionary("onClickUrl", json);
    m_beaconUrl = stringNamedFromDictionary("beaconUrl", json);
    m_locale = stringNamedFromDictionary("locale", json);

    m_images = recordsFromArray<KZSponsoredBackgroundCampaignImage>(
        *this, json, "images", KZSponsoredBackgroundCampaignImage::sponsoredBackgroundCampaignImageWithJSON);
    // Only a campaign owned by a shared pointer can be its images' parent.
    auto self = std::static_pointer_cast<KZSponsoredBackgroundCampaign>(weak_from_this().lock());
    for (auto& image : m_images)
        image->setParentCampaign(self);
    indexImages();
    m_geotargets = recordsFromArray<KZSponsoredBackgroundGeoTarget>(
        *this, json, "geotargets", KZSponsoredBackgroundGeoTarget::sponsoredBackgroundGeoTargetWithJSON);
    m_demographics = recordsFromArray<KZSponsoredBackgroundCampaignDemographics>(*this, json, "demographics",
        KZSponsoredBackgroundCampaignDemographics::sponsoredBackgroundCampaignDemographicsWithJSON);
    return true;
}

void KZSponsoredBackgroundCampaign::setImages(Images images)
{
    m_images = std::move(images);
    indexImages();
}

void KZSponsoredBackgroundCampaign::indexImages()
{
    // try_emplace does not overwrite, so entries left from an earlier list would keep positions
    // that may lie beyond the new one.
    m_imageIndex.clear();
    for (size_t position = 0; position < m_images.size(); ++position) {
        // The first image of an id wins: ids a, none, b, a give a at 0 and b at 2.
        if (m_images[position] && m_images[position]->imageId())
            m_imageIndex.try_emplace(*m_images[position]->imageId(), position);
    }
}

std::shared_ptr<KZSponsoredBackgroundCampaignImage> KZSponsoredBackgroundCampaign::imageWithId(const std::string& imageId) const
{
    auto found = m_imageIndex.find(imageId);
    if (found == m_imageIndex.end())
        return nullptr;
    // The slot needs no null check, as empty slots are not indexed; the id is compared again
    // because setImageId does not update the index.
    if (auto& image = m_images[found->second]; image->imageId() == imageId)
        return image;
    // The image was given another id since the campaign took it; a later one may still hold this id.
    for (auto& image : m_images) {
        if (image && image->imageId() == imageId)
            return image;
    }
    return nullptr;
}
