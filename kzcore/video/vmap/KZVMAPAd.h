#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

// One Ad of an inline VAST document.
class KZVMAPAd : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPAd, KZVMAPElementBase)
public:
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
};
