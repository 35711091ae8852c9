/*
 * Reads one Companion element during the parse. loadAttributes() takes the sizes and the slot from
 * the element's own tag. After that the start and end callbacks work as a pair around one shared
 * text buffer: a start tag empties it and may store attributes, and the matching end tag turns
 * what was gathered into an address or a string. The end tag of the Companion itself hands the
 * parser back to the parent.
 */
#include "kzcore/video/vmap/KZVMAPCompanion.h"

#include "platform/base/Format.h"

void KZVMAPCompanion::loadAttributes(const Attributes& attributes)
{
    std::vector<std::string> missing;
    // Nothing is stored before this check, so a companion lacking width or height keeps zero sizes
    // and no slot id.
    if (areRequiredAttributesMissingRequiredAttributesMissingAttributes(attributes, { "width", "height" }, missing)) {
        reportError(platform::format("Companion node missing required attributes: %@", formatNameList(missing)));
        return;
    }
    m_width = integerAttribute(attributes, "width");
    m_height = integerAttribute(attributes, "height");
    // The enclosing Creative's id replaces this one.
    setCreativeValues(keptText(attributes.valueForName("id").value_or("")), adId(), sequence());
    m_assetWidth = integerAttribute(attributes, "assetWidth");
    m_assetHeight = integerAttribute(attributes, "assetHeight");
    m_expandedWidth = integerAttribute(attributes, "expandedWidth");
    m_expandedHeight = integerAttribute(attributes, "expandedHeight");
    if (auto slot = attributes.valueForName("adSlotId"))
        m_adSlotID = keptText(*slot);
}

void KZVMAPCompanion::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    // Cleared for unknown elements too, so that blanks between two elements do not end up in the
    // next one's value.
    m_currentNodeText.clear();
    if (elementName == "StaticResource") {
        if (auto type = attributes.valueForName("creativeType"))
            m_staticResourceType = keptText(*type);
    } else if (elementName == "HTMLResource") {
        m_isHTMLResourceXmlEncoded = isTrueAttribute(attributes, "xmlEncoded");
    } else if (elementName == "TrackingEvents") {
        makeTrackingEvents(attributes);
    } else if (elementName == "AdParameters") {
        setIsAdParametersUrlEncoded(isTrueAttribute(attributes, "xmlEncoded"));
    }
}

void KZVMAPCompanion::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    // A second StaticResource overwrites the address of the first.
    if (elementName == "StaticResource")
        m_staticResourceURL = m_currentNodeText.address();
    else if (elementName == "IFrameResource")
        m_iframeResourceURL = m_currentNodeText.address();
    else if (elementName == "HTMLResource")
        m_htmlResource = m_currentNodeText.text();
    else if (elementName == "AdParameters")
        setAdParameters(m_currentNodeText.text());
    else if (elementName == "CompanionClickThrough")
        setClickThrough(m_currentNodeText.address());
    else if (elementName == "Companion")
        resetParserDelegateToParent();
}
