/*
 * Collects the ads of an inline VAST document, handing each Ad element to a new child object that
 * has this one as its parent.
 */
#include "kzcore/video/vmap/KZVMAPVastData.h"

#include "kzcore/video/vmap/KZVMAPAd.h"

void KZVMAPVastData::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    // The VAST element gets no object of its own; its attributes are loaded into this one.
    if (elementName == "VAST")
        loadAttributes(attributes);
    else if (elementName == "Ad")
        m_ads.push_back(
            createWithXmlParserAndParentAndAttributes<KZVMAPAd>(parser(), sharedAs<KZVMAPElementBase>(), attributes));
}

void KZVMAPVastData::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "VASTData")
        resetParserDelegateToParent();
}
