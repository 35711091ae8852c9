#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

class KZVMAPAdBreak;
class KZVMAPUnicornOnce;

// The document root, the VMAP element: its ad breaks in document order and the ad-insertion
// service's stream extension. Every other element under it is passed over, at any depth, so the
// extension is found inside the Extensions and Extension wrappers that carry it.
class KZVMAPElement : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPElement, KZVMAPElementBase)
public:
    const std::shared_ptr<KZVMAPUnicornOnce>& unicornOnce() const { return m_unicornOnce; }
    // Nothing when the document has no ad break.
    const std::optional<std::vector<std::shared_ptr<KZVMAPAdBreak>>>& adBreaks() const { return m_adBreaks; }

    // Once the whole document is read: settles what depends on the whole document (the durations
    // and skip offsets of the linear ads).
    void finishDocument();

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    // Text right inside the root marks the root alone; the document still reads.
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override;

private:
    std::shared_ptr<KZVMAPUnicornOnce> m_unicornOnce;
    std::optional<std::vector<std::shared_ptr<KZVMAPAdBreak>>> m_adBreaks;
};
