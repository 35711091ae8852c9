/*
 * Fills one media file from its start tag and its end tag. The attributes are checked and stored
 * first; the address comes as text between the tags, so it becomes a URL when MediaFile closes,
 * and the parent then takes over the parser's events again.
 */
#include "kzcore/video/vmap/KZVMAPMediaFile.h"

#include "platform/base/Format.h"

void KZVMAPMediaFile::loadAttributes(const Attributes& attributes)
{
    std::vector<std::string> missing;
    if (areRequiredAttributesMissingRequiredAttributesMissingAttributes(
            attributes, { "delivery", "type", "width", "height" }, missing)) {
        reportError(platform::format("MediaFile node missing required attributes: %@", formatNameList(missing)));
        return;
    }
    if (auto id = attributes.valueForName("id"))
        m_idVal = keptText(*id);
    // Read without a test, as is type below, because the check above has already returned when
    // either is missing.
    auto delivery = *attributes.valueForName("delivery");
    if (delivery == "streaming") {
        m_delivery = KZVMAPDeliveryStreaming;
    } else if (delivery == "progressive") {
        m_delivery = KZVMAPDeliveryProgressive;
    } else {
        // The id is already stored here, while the type, sizes, bitrates and flags keep their
        // initial values.
        reportError(platform::format(
            "A MediaFile element has an unexpected value in delivery attribute:%@", keptText(delivery)));
        return;
    }
    m_mimeType = keptText(*attributes.valueForName("type"));
    m_bitrate = integerAttribute(attributes, "bitrate");
    m_maxBitrate = integerAttribute(attributes, "maxBitrate");
    m_minBitrate = integerAttribute(attributes, "minBitrate");
    m_width = integerAttribute(attributes, "width");
    m_height = integerAttribute(attributes, "height");
    m_isScalable = isTrueAttribute(attributes, "scalable");
    m_maintainAspectRatio = isTrueAttribute(attributes, "maintainAspectRatio");
}

void KZVMAPMediaFile::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "MediaFile") {
        m_url = m_currentNodeText.address();
        resetParserDelegateToParent();
    }
}
