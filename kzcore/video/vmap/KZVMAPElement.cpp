#include "kzcore/video/vmap/KZVMAPElement.h"

#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"

#include <algorithm>

void KZVMAPElement::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    auto self = sharedAs<KZVMAPElementBase>();
    if (elementName == "unicornOnce") {
        m_unicornOnce = createWithXmlParserAndParentAndAttributes<KZVMAPUnicornOnce>(parser(), self, attributes);
    } else if (elementName == "AdBreak") {
        auto adBreak = createWithXmlParserAndParentAndAttributes<KZVMAPAdBreak>(parser(), self, attributes);
        if (!m_adBreaks)
            m_adBreaks.emplace();
        m_adBreaks->push_back(std::move(adBreak));
    }
}

void KZVMAPElement::parserFoundCharacters(platform::XMLParser&, const std::string&)
{
    setInvalid(true);
    setParseError("Found text inside the base node");
}

void KZVMAPElement::finishDocument()
{
    if (!m_adBreaks)
        return;
    std::vector<std::shared_ptr<KZVMAPLinear>> linears;
    for (auto& adBreak : *m_adBreaks) {
        auto ofBreak = adBreak->linears();
        linears.insert(linears.end(), ofBreak.begin(), ofBreak.end());
    }
    for (auto& linear : linears)
        linear->finishWithLinearCount(linears.size());
    // The durations are final now; a placement made before them is made again.
    m_isPlaced = false;
    placeAdsInStream();
}

void KZVMAPElement::placeAdsInStream()
{
    if (m_isPlaced || !m_adBreaks)
        return;
    m_isPlaced = true;
    struct PlacedBreak {
        KZVMAPAdBreak* adBreak;
        double contentOffset;
    };
    std::vector<PlacedBreak> placed;
    for (auto& adBreak : *m_adBreaks) {
        if (auto offset = adBreak->contentOffset())
            placed.push_back({ adBreak.get(), *offset });
        else
            adBreak->setStreamStartTime(std::nullopt);
    }
    std::stable_sort(placed.begin(), placed.end(),
        [](const PlacedBreak& left, const PlacedBreak& right) { return left.contentOffset < right.contentOffset; });
    double adsBefore = 0;
    for (auto& [adBreak, offset] : placed) {
        double start = offset + adsBefore;
        adBreak->setStreamStartTime(start);
        for (auto& linear : adBreak->linears()) {
            linear->setStreamPlacement(start);
            start += linear->duration();
            adsBefore += linear->duration();
        }
    }
}
