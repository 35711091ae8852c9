/*
 * Reads the AdSource of an ad break. An inline VASTData gets its own child object, while AdTagURI
 * and CustomAdData just set a flag and leave the parser here, so that the CDATA that follows is
 * stored according to that flag.
 */
#include "kzcore/video/vmap/KZVMAPAdSource.h"

#include "kzcore/video/vmap/KZVMAPVastData.h"
#include "platform/base/Format.h"

void KZVMAPAdSource::loadAttributes(const Attributes& attributes)
{
    std::vector<std::string> missing;
    // The id is required; without it the error is reported and the other attributes keep their
    // defaults.
    if (areRequiredAttributesMissingRequiredAttributesMissingAttributes(attributes, { "id" }, missing)) {
        reportError(platform::format("AdSource node missing required attributes: %@", formatNameList(missing)));
        return;
    }
    m_idVal = keptText(*attributes.valueForName("id"));
    // An absent attribute or any text other than "false" allows multiple ads, so the default is
    // true.
    m_allowMultipleAds = attributes.valueForName("allowMultipleAds") != "false";
    m_followRedirects = isTrueAttribute(attributes, "followRedirects");
}

void KZVMAPAdSource::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    if (elementName == "VASTData")
        m_vastData = createWithXmlParserAndParentAndAttributes<KZVMAPVastData>(
            parser(), sharedAs<KZVMAPElementBase>(), attributes);
    else if (elementName == "AdTagURI")
        m_isAdTag = true;
    else if (elementName == "CustomAdData")
        m_isCustomAd = true;
}

void KZVMAPAdSource::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "AdSource")
        resetParserDelegateToParent();
}

void KZVMAPAdSource::parserFoundCDATA(platform::XMLParser&, const std::string& data)
{
    // The ad tag flag is tested first, so it wins when both flags are set.
    if (m_isAdTag)
        m_adTagURI = addressFromText(data);
    else if (m_isCustomAd)
        m_customData = keptText(data);
}
