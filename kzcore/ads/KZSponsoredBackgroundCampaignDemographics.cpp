/*
 * Reads the three audience texts of one demographics element; an absent one stays empty, and a
 * value that is not an object gives no record.
 */
#include "kzcore/ads/KZSponsoredBackgroundCampaignDemographics.h"

std::shared_ptr<KZSponsoredBackgroundCampaignDemographics>
KZSponsoredBackgroundCampaignDemographics::sponsoredBackgroundCampaignDemographicsWithJSON(const platform::Value& json)
{
    auto demographics = std::make_shared<KZSponsoredBackgroundCampaignDemographics>();
    return demographics->populateWithJSON(json) ? demographics : nullptr;
}

bool KZSponsoredBackgroundCampaignDemographics::populateWithJSON(const platform::Value& json)
{
    if (!ensureObjectIsDictionary(json))
        return false;
    // The keys are lower case and unbroken, unlike the campaign's own, such as "campaignId".
    m_genders = stringNamedFromDictionary("gender", json);
    m_maritalStatuses = stringNamedFromDictionary("maritalstatus", json);
    m_ageRange = stringNamedFromDictionary("agerange", json);
    return true;
}
