#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

class KZVMAPAd;

// The VASTData of an ad source: the ads of the inline VAST document in document order.
class KZVMAPVastData : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPVastData, KZVMAPElementBase)
public:
    const std::vector<std::shared_ptr<KZVMAPAd>>& ads() const { return m_ads; }
    // Not read from the document.
    const std::optional<std::string>& version() const { return m_version; }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;

private:
    std::vector<std::shared_ptr<KZVMAPAd>> m_ads;
    std::optional<std::string> m_version;
};
