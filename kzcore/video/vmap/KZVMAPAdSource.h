#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

class KZVMAPVastData;

// The AdSource of an ad break: the inline VAST document, or an ad tag address or custom ad data,
// both taken only from CDATA sections. The ad tag is recorded, never fetched.
class KZVMAPAdSource : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPAdSource, KZVMAPElementBase)
public:
    bool isAdTag() const { return m_isAdTag; }
    bool isCustomAd() const { return m_isCustomAd; }
    const std::optional<std::string>& customData() const { return m_customData; }
    bool followRedirects() const { return m_followRedirects; }
    const std::optional<platform::URL>& adTagURI() const { return m_adTagURI; }
    const std::shared_ptr<KZVMAPVastData>& vastData() const { return m_vastData; }
    const std::string& idVal() const { return m_idVal; }
    bool allowMultipleAds() const { return m_allowMultipleAds; }

    void loadAttributes(const Attributes&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCDATA(platform::XMLParser&, const std::string&) override;

private:
    bool m_isAdTag { false };
    bool m_isCustomAd { false };
    std::optional<std::string> m_customData;
    bool m_followRedirects { false };
    std::optional<platform::URL> m_adTagURI;
    std::shared_ptr<KZVMAPVastData> m_vastData;
    std::string m_idVal;
    bool m_allowMultipleAds { true };
};
