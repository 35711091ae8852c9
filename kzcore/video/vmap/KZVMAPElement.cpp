/*
 * Collects the ad breaks of a document and works out when each break and its linear ads start in
 * the stream, where ads push later content back. Start tags build the breaks; finishDocument()
 * then gives the linears their total count and places them. Placement goes through the breaks by
 * content offset and adds up the ad time before each.
 */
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
        // The list exists only once a break was seen; finishing and placing do nothing without it.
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

// Callers must have checked that m_adBreaks is set. The result holds raw pointers and does not
// keep the linears alive.
KZVMAPElement::Linears KZVMAPElement::collectLinears() const
{
    Linears linears;
    // The linears of break i run from firstOfBreak[i] up to firstOfBreak[i + 1], hence one extra
    // entry: breaks with 2, 0 and 1 linears give 0, 2, 2, 3.
    linears.firstOfBreak.reserve(m_adBreaks->size() + 1);
    for (auto& adBreak : *m_adBreaks) {
        linears.firstOfBreak.push_back(linears.ads.size());
        adBreak->forEachLinear([&](const std::shared_ptr<KZVMAPLinear>& linear) { linears.ads.push_back(linear.get()); });
    }
    linears.firstOfBreak.push_back(linears.ads.size());
    return linears;
}

void KZVMAPElement::finishDocument()
{
    if (!m_adBreaks)
        return;
    auto linears = collectLinears();
    // The count covers the linears of all breaks, so collecting has to come first.
    for (auto* linear : linears.ads)
        linear->finishWithLinearCount(linears.ads.size());
    // The durations are final now; a placement made before them is made again.
    m_isPlaced = false;
    placeAdsInStream(linears);
}

void KZVMAPElement::placeAdsInStream()
{
    if (m_isPlaced || !m_adBreaks)
        return;
    placeAdsInStream(collectLinears());
}

void KZVMAPElement::placeAdsInStream(const Linears& linears)
{
    m_isPlaced = true;
    struct PlacedBreak {
        size_t index;
        double contentOffset;
    };
    std::vector<PlacedBreak> placed;
    auto& adBreaks = *m_adBreaks;
    for (size_t index = 0; index < adBreaks.size(); ++index) {
        // A break without a content offset gets no start time, and its ads do not delay the
        // others.
        if (auto offset = adBreaks[index]->contentOffset())
            placed.push_back({ index, *offset });
        else
            adBreaks[index]->setStreamStartTime(std::nullopt);
    }
    // Stable, so breaks with equal offsets keep their document order; the index still leads to
    // each one's linears.
    std::stable_sort(placed.begin(), placed.end(),
        [](const PlacedBreak& left, const PlacedBreak& right) { return left.contentOffset < right.contentOffset; });
    double adsBefore = 0;
    for (auto& [index, offset] : placed) {
        // With 30 seconds of ads before it, a break at content offset 60 starts at 90; its ads of
        // 10 and 5 seconds start at 90 and 100, and the next break is shifted by 45.
        double start = offset + adsBefore;
        adBreaks[index]->setStreamStartTime(start);
        for (size_t ad = linears.firstOfBreak[index]; ad < linears.firstOfBreak[index + 1]; ++ad) {
            auto* linear = linears.ads[ad];
            linear->setStreamPlacement(start);
            start += linear->duration();
            adsBefore += linear->duration();
        }
    }
}
