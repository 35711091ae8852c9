/*
 * Reads one Ad element of a VAST document, passing the parser to a child object for InLine or
 * Wrapper and giving it back to the parent at the Ad end tag. A Wrapper is noted as an issue and
 * skipped, whatever it holds.
 */
#include "kzcore/video/vmap/KZVMAPAd.h"

#include "kzcore/video/vmap/KZVMAPInline.h"

void KZVMAPAd::loadAttributes(const Attributes& attributes)
{
    if (auto id = attributes.valueForName("id"))
        m_idVal = keptText(*id);
    // Without the attribute m_sequence stays empty, so an absent sequence differs from a written
    // 0.
    if (attributes.valueForName("sequence"))
        m_sequence = integerAttribute(attributes, "sequence");
}

void KZVMAPAd::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    auto self = sharedAs<KZVMAPElementBase>();
    if (elementName == "InLine")
        m_inlineVal = createWithXmlParserAndParentAndAttributes<KZVMAPInline>(parser(), self, attributes);
    else if (elementName == "Wrapper")
        m_wrapper = createWithXmlParserAndParentAndAttributes<KZVMAPWrapper>(parser(), self, attributes);
}

void KZVMAPAd::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "Ad")
        resetParserDelegateToParent();
}

void KZVMAPWrapper::baseInitialization() { reportIssue(kNotFollowedIssue); }

void KZVMAPWrapper::parserDidStartElementNamespaceURIQualifiedNameAttributes(
    platform::XMLParser&, const std::string&, const std::string&, const std::string&, const Attributes&)
{
    enterSubtreeElement();
}

void KZVMAPWrapper::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string&, const std::string&, const std::string&)
{
    // Nested start tags were announced through enterSubtreeElement, so an inner end tag does not
    // end the wrapper early and leave its remaining elements to the Ad.
    if (isOwnEndTag())
        resetParserDelegateToParent();
}
