#pragma once

#include "kzcore/ads/KZSponsoredBackgroundCampaignDemographics.h"
#include "kzcore/ads/KZSponsoredBackgroundCampaignImage.h"
#include "kzcore/ads/KZSponsoredBackgroundGeoTarget.h"
#include "kzcore/foundation/KZJSONObject.h"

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
    void setImages(Images images) { m_images = std::move(images); }
    const GeoTargets& geotargets() const { return m_geotargets; }
    void setGeotargets(GeoTargets targets) { m_geotargets = std::move(targets); }
    const DemographicsList& demographics() const { return m_demographics; }
    void setDemographics(DemographicsList demographics) { m_demographics = std::move(demographics); }

    // The campaign's image with the id, if it has one.
    std::shared_ptr<KZSponsoredBackgroundCampaignImage> imageWithId(const std::string& imageId) const;

private:
    std::optional<std::string> m_campaignId;
    std::optional<std::string> m_startDate;
    std::optional<std::string> m_endDate;
    std::optional<std::string> m_onClickUrl;
    std::optional<std::string> m_beaconUrl;
    std::optional<std::string> m_locale;
    Images m_images;
    GeoTargets m_geotargets;
    DemographicsList m_demographics;
};
