/*
 * Stores the values that the creative kinds share, creates the tracking events node under a
 * creative, and lets a non-linear creative skip its content.
 */
#include "kzcore/video/vmap/KZVMAPCreative.h"

#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"

void KZVMAPCreative::setCreativeValues(std::string idVal, std::string adId, std::string sequence)
{
    // The parameters are copies, so a caller may pass this object's own adId() and sequence() to
    // keep them.
    m_idVal = std::move(idVal);
    m_adId = std::move(adId);
    m_sequence = std::move(sequence);
}

void KZVMAPCreative::makeTrackingEvents(const Attributes& attributes)
{
    m_trackingEvents = createWithXmlParserAndParentAndAttributes<KZVMAPTrackingEvents>(
        parser(), sharedAs<KZVMAPElementBase>(), attributes);
}

void KZVMAPNonlinear::parserDidStartElementNamespaceURIQualifiedNameAttributes(
    platform::XMLParser&, const std::string&, const std::string&, const std::string&, const Attributes&)
{
    // Noted for each nested start, so that isOwnEndTag() can tell a child's end tag from this
    // element's.
    enterSubtreeElement();
}

void KZVMAPNonlinear::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string&, const std::string&, const std::string&)
{
    if (isOwnEndTag())
        resetParserDelegateToParent();
}
