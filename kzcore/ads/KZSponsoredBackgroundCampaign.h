#pragma once

#include "kzcore/ads/KZSponsoredBackgroundCampaignDemographics.h"
#include "kzcore/ads/KZSponsoredBackgroundCampaignImage.h"
#include "kzcore/ads/KZSponsoredBackgroundGeoTarget.h"
#include "kzcore/foundation/KZJSONObject.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One sponsor's campaign from the campaign document: its addresses, date window, locale, pictures
// and targets. It only reads the document; the campaign store judges dates and locales.
class KZSponsoredBackgroundCampaign : public KZJSONObject {
    PLATFORM_OBJECT(KZSponsoredBackgroundCampaign, KZJSONObject)
public:
    using Images = std::vector<std::shared_ptr<KZSponsoredBackgroundCampaignImage>>;
    using GeoTargets = std::vector<std::shared_ptr<KZSponsoredBackgroundGeoTarget>>;
    using DemographicsList = std::vector<std::shared_ptr<KZSponsoredBackgroundCampaignDemographics>>;

    // Nothing for an element that is not an object; no member is required.
    static std::shared_ptr<KZSponsoredBackgroundCampaign> sponsoredBackgroundCampaignWithJSON(
        const platform::Value&); // sponsoredBackgroundCampaignWithJSON:
    bool populateWithJSON(const platform::Value&); // populateWithJSON:

    const std::optional<std::string>& campaignId() const { return m_campaignId; }
    void setCampaignId(std::optional<std::string> id) { m_campaignId = std::move(id); }
    const std::optional<std::string>& startDate() const { return m_startDate; }
    void setStartDate(std::optional<std::string> date) { m_startDate = std::move(date); }
    const std::optional<std::string>& endDate() const { return m_endDate; }
    void setEndDate(std::optional<std::string> date) { m_endDate = std::move(date); }
    const std::optional<std::string>& onClickUrl() const { return m_onClickUrl; }
    void setOnClickUrl(std::optional<std::string> url) { m_onClickUrl = std::move(url); }
    const std::optional<std::string>& beaconUrl() const { return m_beaconUrl; }
    void setBeaconUrl(std::optional<std::string> url) { m_beaconUrl = std::move(url); }
    const std::optional<std::string>& locale() const { return m_locale; }
    void setLocale(std::optional<std::string> locale) { m_locale = std::move(locale); }
    const Images& images() const { return m_images; }
    void setImages(Images);
    const GeoTargets& geotargets() const { return m_geotargets; }
    void setGeotargets(GeoTargets targets) { m_geotargets = std::move(targets); }
    const DemographicsList& demographics() const { return m_demographics; }
    void setDemographics(DemographicsList demographics) { m_demographics = std::move(demographics); }

    // The campaign's first image with the id, if it has one. The store looks up every picture of a
    // campaign it loads, so the images are found through an index of the ids they had when the
    // campaign took them (from the document or setImages); an image renamed later is found by its
    // new id once the campaign takes its images again.
    std::shared_ptr<KZSponsoredBackgroundCampaignImage> imageWithId(const std::string& imageId) const;

private:
    void indexImages();

    std::optional<std::string> m_campaignId;
    std::optional<std::string> m_startDate;
    std::optional<std::string> m_endDate;
    std::optional<std::string> m_onClickUrl;
    std::optional<std::string> m_beaconUrl;
    std::optional<std::string> m_locale;
    Images m_images;
    GeoTargets m_geotargets;
    DemographicsList m_demographics;
    // The position of the first image of each id among m_images.
    std::map<std::string, size_t, std::less<>> m_imageIndex;
};
