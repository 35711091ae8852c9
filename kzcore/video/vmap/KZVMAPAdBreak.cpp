/*
 * Reads one AdBreak element and works out where its ads lie. Loading the attributes fixes the kind
 * of time offset; child objects then take over the parser for AdSource and TrackingEvents, while
 * Extensions is skipped by counting depth. Later, contentOffset turns the offset into seconds of
 * content through getStartTime, and streamStartTime has the parent document place its breaks
 * before it answers.
 */
#include "kzcore/video/vmap/KZVMAPAdBreak.h"

#include "kzcore/video/vmap/KZVMAPAd.h"
#include "kzcore/video/vmap/KZVMAPAdSource.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPInline.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPVastData.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"

std::optional<KZVMAPTimeOffsetType> KZVMAPAdBreak::timeOffsetTypeOfText(std::string_view text)
{
    // The order decides texts that match twice: "start:soon" holds a colon, so it counts as a time
    // and then fails to parse, instead of counting as "start".
    if (text.find(':') != std::string_view::npos)
        return KZVMAPTimeOffsetTypeTime;
    if (text.find('%') != std::string_view::npos)
        return KZVMAPTimeOffsetTypePercentage;
    if (text.find("start") != std::string_view::npos)
        return KZVMAPTimeOffsetTypeStart;
    if (text.find("end") != std::string_view::npos)
        return KZVMAPTimeOffsetTypeEnd;
    if (text.find('#') != std::string_view::npos)
        return KZVMAPTimeOffsetTypePosition;
    return std::nullopt;
}

int32_t KZVMAPAdBreak::breakTypeOfText(std::string_view text)
{
    int32_t bits = 0;
    size_t start = 0;
    // Two separators in a row give an empty piece, which matches no name. For "linear, display"
    // the pieces are "linear", "" and "display", so the bits are 2 | 8 = 10. Unknown names add
    // nothing.
    while (start <= text.size()) {
        auto end = text.find_first_of(" ,", start);
        auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece == "linear")
            bits |= KZVMAPBreakTypeLinear;
        else if (piece == "nonlinear")
            bits |= KZVMAPBreakTypeNonlinear;
        else if (piece == "display")
            bits |= KZVMAPBreakTypeDisplay;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return bits;
}

void KZVMAPAdBreak::baseInitialization() { m_startTime = -1.0; }

void KZVMAPAdBreak::loadAttributes(const Attributes& attributes)
{
    std::vector<std::string> missing;
    // Returning here keeps the dereferences below from touching an absent attribute.
    if (areRequiredAttributesMissingRequiredAttributesMissingAttributes(
            attributes, { "breakType", "timeOffset" }, missing)) {
        reportError(platform::format("AdBreak node missing required attributes: %@", formatNameList(missing)));
        return;
    }
    m_breakType = breakTypeOfText(*attributes.valueForName("breakType"));
    m_timeOffset = keptText(*attributes.valueForName("timeOffset"));
    if (auto type = timeOffsetTypeOfText(m_timeOffset))
        m_timeOffsetType = *type;
    else
        reportError(platform::format("An AdBreak node has a bad value in timeOffset:%@", m_timeOffset));
    if (auto breakId = attributes.valueForName("breakId"))
        m_breakId = keptText(*breakId);
    if (auto repeatAfter = attributes.valueForName("repeatAfter"))
        m_repeatAfter = keptText(*repeatAfter);
}

void KZVMAPAdBreak::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    // Every start tag inside Extensions adds one and every end tag takes one off, whatever its
    // name. Extensions with a single child runs 1, 2, 1, 0, and at 0 element names count again.
    if (m_extensionsDepth) {
        ++m_extensionsDepth;
        return;
    }
    auto self = sharedAs<KZVMAPElementBase>();
    if (elementName == "AdSource")
        m_adSource = createWithXmlParserAndParentAndAttributes<KZVMAPAdSource>(parser(), self, attributes);
    else if (elementName == "TrackingEvents")
        m_trackingEvents = createWithXmlParserAndParentAndAttributes<KZVMAPTrackingEvents>(parser(), self, attributes);
    else if (elementName == "Extensions")
        m_extensionsDepth = 1;
    else
        reportError(platform::format("AdBreak node has an unexpected subnode:%@", elementName));
}

void KZVMAPAdBreak::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (m_extensionsDepth) {
        --m_extensionsDepth;
        return;
    }
    if (elementName == "AdBreak")
        resetParserDelegateToParent();
}

double KZVMAPAdBreak::getStartTime()
{
    // -1.0 stands both for "not worked out yet" and for a time that does not parse, so such a time
    // is parsed again at each call. The other kinds store 0, which also keeps their log line from
    // repeating.
    if (m_startTime != -1.0)
        return m_startTime;
    switch (m_timeOffsetType) {
    case KZVMAPTimeOffsetTypeTime:
        m_startTime = computeTimeFromString(m_timeOffset);
        break;
    case KZVMAPTimeOffsetTypeStart:
        m_startTime = 0;
        break;
    case KZVMAPTimeOffsetTypePercentage:
        platform::log(kPercentageStartLog);
        m_startTime = 0;
        break;
    case KZVMAPTimeOffsetTypeEnd:
        platform::log(kPostrollLog);
        m_startTime = 0;
        break;
    case KZVMAPTimeOffsetTypePosition:
        platform::log(kPositionStartLog);
        m_startTime = 0;
        break;
    default:
        m_startTime = 0;
        break;
    }
    return m_startTime;
}

void KZVMAPAdBreak::forEachLinear(const std::function<void(const std::shared_ptr<KZVMAPLinear>&)>& visit) const
{
    // An ad source that holds an ad tag or custom data has no inline document, and so no linears
    // to visit.
    if (!m_adSource || !m_adSource->vastData())
        return;
    for (auto& ad : m_adSource->vastData()->ads()) {
        // Wrappers have no InLine, and an InLine may hold just companions or nonlinear ads; both
        // are passed over.
        if (ad->inlineVal() && ad->inlineVal()->linearAd())
            visit(ad->inlineVal()->linearAd());
    }
}

std::vector<std::shared_ptr<KZVMAPLinear>> KZVMAPAdBreak::linears() const
{
    std::vector<std::shared_ptr<KZVMAPLinear>> result;
    forEachLinear([&](const std::shared_ptr<KZVMAPLinear>& linear) { result.push_back(linear); });
    return result;
}

std::optional<double> KZVMAPAdBreak::contentOffset()
{
    // The kind is tested before getStartTime is asked, because that gives 0 for percentage, end
    // and position breaks, which would make them look like pre-rolls.
    if (m_timeOffsetType != KZVMAPTimeOffsetTypeStart && m_timeOffsetType != KZVMAPTimeOffsetTypeTime)
        return std::nullopt;
    auto offset = getStartTime();
    return offset < 0 ? std::nullopt : std::optional(offset);
}

std::optional<double> KZVMAPAdBreak::streamStartTime()
{
    if (auto root = std::dynamic_pointer_cast<KZVMAPElement>(parent())) {
        // Placement has to run before the read, since it is what fills m_streamStartTime through
        // setStreamStartTime.
        root->placeAdsInStream();
        return m_streamStartTime;
    }
    // A break outside a document has no breaks before it.
    return contentOffset();
}
