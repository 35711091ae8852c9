#include "kzcore/video/vmap/KZVMAPInline.h"

#include "kzcore/video/vmap/KZVMAPCompanion.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "platform/base/Format.h"

template <typename T> std::shared_ptr<T> KZVMAPInline::makeCreative(const Attributes& attributes)
{
    auto creative = createWithXmlParserAndParentAndAttributes<T>(parser(), sharedAs<KZVMAPElementBase>(), attributes);
    creative->setCreativeValues(m_currentCreativeID, m_currentCreativeAdID, m_currentCreativeSequence);
    return creative;
}

void KZVMAPInline::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    m_currentNodeText.clear();
    if (elementName == "Impression") {
        m_currentImpressionID = keptText(attributes.valueForName("id").value_or(kNoImpressionID));
    } else if (elementName == "Creative") {
        m_currentCreativeID = keptText(attributes.valueForName("id").value_or(""));
        m_currentCreativeAdID = keptText(attributes.valueForName("AdID").value_or(""));
        m_currentCreativeSequence = keptText(attributes.valueForName("sequence").value_or(""));
    } else if (elementName == "Linear") {
        m_linearAd = makeCreative<KZVMAPLinear>(attributes);
    } else if (elementName == "Nonlinear") {
        m_nonlinearAds.push_back(makeCreative<KZVMAPNonlinear>(attributes));
    } else if (elementName == "CompanionAds") {
        auto required = attributes.valueForName("required").value_or("none");
        m_companionAdsRequired = required == "all" ? KZVMAPCompanionAdsRequiredAll
            : required == "any"                    ? KZVMAPCompanionAdsRequiredAny
                                                   : KZVMAPCompanionAdsRequiredNone;
    } else if (elementName == "Companion") {
        m_companionAds.push_back(makeCreative<KZVMAPCompanion>(attributes));
    }
}

void KZVMAPInline::addImpression()
{
    auto url = m_currentNodeText.address();
    if (!url) {
        reportIssue(platform::format("An impression node has a bad URL: %@", m_currentNodeText.text()));
        return;
    }
    m_impressions.valueForKey(m_currentImpressionID).push_back(std::move(*url));
}

std::vector<platform::URL> KZVMAPInline::impressionsForID(std::string_view id) const
{
    auto* addresses = m_impressions.find(id);
    return addresses ? *addresses : std::vector<platform::URL> {};
}

void KZVMAPInline::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "InLine") {
        m_currentNodeText.release();
        resetParserDelegateToParent();
    }
    else if (elementName == "AdSystem")
        m_adSystem = m_currentNodeText.text();
    else if (elementName == "AdTitle")
        m_adTitle = m_currentNodeText.text();
    else if (elementName == "Description")
        m_desc = m_currentNodeText.text();
    else if (elementName == "Advertiser")
        m_advertiser = m_currentNodeText.text();
    else if (elementName == "Error")
        m_error.set(m_currentNodeText.address());
    else if (elementName == "Impression")
        addImpression();
}
