/*
 * Holds one demographics entry of a campaign as optional texts, filled from JSON or through the
 * setters, neither of which checks the values.
 */
#pragma once

#include "kzcore/foundation/KZJSONObject.h"

#include <memory>
#include <optional>
#include <string>

// The audience a campaign is meant for: genders ("m", "f"), marital statuses and one age range.
class KZSponsoredBackgroundCampaignDemographics : public KZJSONObject {
    PLATFORM_OBJECT(KZSponsoredBackgroundCampaignDemographics, KZJSONObject)
public:
    static std::shared_ptr<KZSponsoredBackgroundCampaignDemographics> sponsoredBackgroundCampaignDemographicsWithJSON(
        const platform::Value&); // sponsoredBackgroundCampaignDemographicsWithJSON:
    bool populateWithJSON(const platform::Value&); // populateWithJSON:

    // The store joins the genders of a campaign's entries with commas, so "m" and "f" become
    // "m,f".
    const std::optional<std::string>& genders() const { return m_genders; }
    void setGenders(std::optional<std::string> genders) { m_genders = std::move(genders); }
    const std::optional<std::string>& maritalStatuses() const { return m_maritalStatuses; }
    void setMaritalStatuses(std::optional<std::string> statuses) { m_maritalStatuses = std::move(statuses); }
    // Entries of one campaign must agree on this, an absent range included, or the store writes no
    // row for the campaign.
    const std::optional<std::string>& ageRange() const { return m_ageRange; }
    void setAgeRange(std::optional<std::string> range) { m_ageRange = std::move(range); }

private:
    std::optional<std::string> m_genders;
    std::optional<std::string> m_maritalStatuses;
    std::optional<std::string> m_ageRange;
};
