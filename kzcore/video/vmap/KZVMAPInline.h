#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"
#include "kzcore/video/vmap/KZVMAPNodeText.h"
#include "kzcore/video/vmap/KZVMAPOrderedMap.h"

#include <utility>

class KZVMAPCompanion;
class KZVMAPCreative;
class KZVMAPLinear;
class KZVMAPNonlinear;

// How many companion ads must be shown ("required" of CompanionAds).
enum KZVMAPCompanionAdsRequired : int32_t {
    KZVMAPCompanionAdsRequiredAll = 0,
    KZVMAPCompanionAdsRequiredAny = 1,
    KZVMAPCompanionAdsRequiredNone = 2,
};

// The InLine body of an ad: its texts, impressions, error address and creatives.
class KZVMAPInline : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPInline, KZVMAPElementBase)
public:
    // The key of the impressions without an id.
    static constexpr const char* kNoImpressionID = "noid";

    using Impressions = KZVMAPOrderedMap<std::vector<platform::URL>>;

    const std::vector<std::shared_ptr<KZVMAPCompanion>>& companionAds() const { return m_companionAds; }
    const std::optional<platform::URL>& error() const { return m_error.get(); }
    const std::optional<std::string>& adSystem() const { return m_adSystem; }
    const std::optional<std::string>& adTitle() const { return m_adTitle; }
    const std::optional<std::string>& desc() const { return m_desc; }
    const std::optional<std::string>& advertiser() const { return m_advertiser; }
    // Impression addresses by impression id, ids in the order they first appeared.
    const Impressions& impressions() const { return m_impressions; }
    std::vector<platform::URL> impressionsForID(std::string_view) const;
    const std::shared_ptr<KZVMAPLinear>& linearAd() const { return m_linearAd; }
    int32_t companionAdsRequired() const { return m_companionAdsRequired; }
    const std::vector<std::shared_ptr<KZVMAPNonlinear>>& nonlinearAds() const { return m_nonlinearAds; }

    // What the element being read has given so far; empty once the ad is read.
    const std::string& currentNodeText() const { return m_reading.peek().nodeText.text(); }
    const std::string& currentImpressionID() const { return m_reading.peek().impressionID; }
    const std::string& currentCreativeID() const { return m_reading.peek().creativeID; }
    const std::string& currentCreativeAdID() const { return m_reading.peek().creativeAdID; }
    const std::string& currentCreativeSequence() const { return m_reading.peek().creativeSequence; }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override
    {
        m_reading.get().nodeText.append(text);
    }
    void parserFoundCDATA(platform::XMLParser&, const std::string& data) override
    {
        m_reading.get().nodeText.replace(data);
    }

private:
    // The state of the element being read, given back at the ad's end tag.
    struct Reading {
        KZVMAPNodeText nodeText;
        std::string impressionID;
        std::string creativeID;
        std::string creativeAdID;
        std::string creativeSequence;
    };

    template <typename T> std::shared_ptr<T> makeCreative(const Attributes&);
    void addImpression();

    KZVMAPSeldomState<Reading> m_reading;
    std::vector<std::shared_ptr<KZVMAPCompanion>> m_companionAds;
    KZVMAPSeldomAddress m_error;
    std::optional<std::string> m_adSystem;
    std::optional<std::string> m_adTitle;
    std::optional<std::string> m_desc;
    std::optional<std::string> m_advertiser;
    Impressions m_impressions;
    std::shared_ptr<KZVMAPLinear> m_linearAd;
    int32_t m_companionAdsRequired { KZVMAPCompanionAdsRequiredAll };
    std::vector<std::shared_ptr<KZVMAPNonlinear>> m_nonlinearAds;
};
