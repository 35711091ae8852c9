/*
 * Describes one campaign picture by its addresses, id, time window and condition, all kept as
 * optional texts. A campaign builds its images, sets itself as their parent and finds them by id;
 * the store then goes from an image back to its campaign through that parent.
 */
#pragma once

#include "kzcore/foundation/KZJSONObject.h"

#include <memory>
#include <optional>
#include <string>

// Declared by name because the campaign's header includes this one; the pointers below need no
// more.
class KZSponsoredBackgroundCampaign;

// One picture of a campaign: for one weather condition and one daily time window, in three sizes.
class KZSponsoredBackgroundCampaignImage : public KZJSONObject {
    PLATFORM_OBJECT(KZSponsoredBackgroundCampaignImage, KZJSONObject)
public:
    static std::shared_ptr<KZSponsoredBackgroundCampaignImage> sponsoredBackgroundCampaignImageWithJSON(
        const platform::Value&); // sponsoredBackgroundCampaignImageWithJSON:
    bool populateWithJSON(const platform::Value&); // populateWithJSON:

    // The store takes the one address that fits the device (small, medium or large) and skips the
    // download when it is missing, with no fall-back to another size.
    const std::optional<std::string>& smallImageUrl() const { return m_smallImageUrl; }
    void setSmallImageUrl(std::optional<std::string> url) { m_smallImageUrl = std::move(url); }
    const std::optional<std::string>& mediumImageUrl() const { return m_mediumImageUrl; }
    void setMediumImageUrl(std::optional<std::string> url) { m_mediumImageUrl = std::move(url); }
    const std::optional<std::string>& largeImageUrl() const { return m_largeImageUrl; }
    void setLargeImageUrl(std::optional<std::string> url) { m_largeImageUrl = std::move(url); }
    const std::optional<std::string>& imageId() const { return m_imageId; }
    // The campaign's index is not told of a new id; setImages rebuilds it.
    void setImageId(std::optional<std::string> id) { m_imageId = std::move(id); }
    const std::optional<std::string>& startTime() const { return m_startTime; }
    void setStartTime(std::optional<std::string> time) { m_startTime = std::move(time); }
    const std::optional<std::string>& endTime() const { return m_endTime; }
    void setEndTime(std::optional<std::string> time) { m_endTime = std::move(time); }
    const std::optional<std::string>& condition() const { return m_condition; }
    void setCondition(std::optional<std::string> condition) { m_condition = std::move(condition); }
    // The campaign that holds this image; the campaign owns its images, not the other way round.
    std::shared_ptr<KZSponsoredBackgroundCampaign> parentCampaign() const { return m_parentCampaign.lock(); }
    // An empty pointer is accepted; parentCampaign then gives null, and the store passes the image
    // over.
    void setParentCampaign(std::weak_ptr<KZSponsoredBackgroundCampaign> campaign) { m_parentCampaign = std::move(campaign); }

private:
    std::optional<std::string> m_smallImageUrl;
    std::optional<std::string> m_mediumImageUrl;
    std::optional<std::string> m_largeImageUrl;
    std::optional<std::string> m_imageId;
    std::optional<std::string> m_startTime;
    std::optional<std::string> m_endTime;
    std::optional<std::string> m_condition;
    // Weak because the campaign holds its images by shared pointers; a shared one here would form
    // a cycle that keeps both alive.
    std::weak_ptr<KZSponsoredBackgroundCampaign> m_parentCampaign;
};
