#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

class KZVMAPAdBreak;
class KZVMAPLinear;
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
    // and skip offsets of the linear ads, then where every ad lies in the stream).
    void finishDocument();
    // Places every break and linear ad in the stitched stream in one pass over the document, the
    // first time it is asked: the breaks in the order of their content offsets (document order
    // among equal offsets), each after the linear ads of the breaks before it, and the linear ads of
    // a break back to back. Breaks that cannot be placed are left out.
    void placeAdsInStream();

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    // Text right inside the root marks the root alone; the document still reads.
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override;

private:
    // The linear ads of the document in document order, and where those of each break begin (one
    // place per break and one past the last): one walk over the ads serves every later pass.
    struct Linears {
        std::vector<KZVMAPLinear*> ads;
        std::vector<size_t> firstOfBreak;
    };
    Linears collectLinears() const;
    void placeAdsInStream(const Linears&);

    std::shared_ptr<KZVMAPUnicornOnce> m_unicornOnce;
    std::optional<std::vector<std::shared_ptr<KZVMAPAdBreak>>> m_adBreaks;
    bool m_isPlaced { false };
};
