/*
 * Collects an ad's texts, impressions and creatives from reader events. A start tag clears the
 * text buffer and notes the attributes needed later; the matching end tag stores the text gathered
 * since. Creatives become child elements that read their own subtrees and then give the reader
 * back, so their inner tags do not arrive here.
 */
#include "kzcore/video/vmap/KZVMAPInline.h"

#include "kzcore/video/vmap/KZVMAPCompanion.h"
#include "kzcore/video/vmap/KZVMAPLinear.h"
#include "platform/base/Format.h"

template <typename T> std::shared_ptr<T> KZVMAPInline::makeCreative(const Attributes& attributes)
{
    // The creative is the reader's delegate from here until its own end tag. Its ids are set only
    // after its attributes were read, so its loadAttributes() cannot use them.
    auto creative = createWithXmlParserAndParentAndAttributes<T>(parser(), sharedAs<KZVMAPElementBase>(), attributes);
    auto& state = m_reading.get();
    creative->setCreativeValues(state.creativeID, state.creativeAdID, state.creativeSequence);
    return creative;
}

void KZVMAPInline::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    auto& state = m_reading.get();
    state.nodeText.clear();
    if (elementName == "Impression") {
        // Kept for addImpression(), because the end tag brings no attributes.
        state.impressionID = keptText(attributes.valueForName("id").value_or(kNoImpressionID));
    } else if (elementName == "Creative") {
        // Absent attributes become empty strings, so a creative does not inherit the ids of the
        // one before it.
        state.creativeID = keptText(attributes.valueForName("id").value_or(""));
        state.creativeAdID = keptText(attributes.valueForName("AdID").value_or(""));
        state.creativeSequence = keptText(attributes.valueForName("sequence").value_or(""));
    } else if (elementName == "Linear") {
        m_linearAd = makeCreative<KZVMAPLinear>(attributes);
    } else if (elementName == "Nonlinear") {
        m_nonlinearAds.push_back(makeCreative<KZVMAPNonlinear>(attributes));
    } else if (elementName == "CompanionAds") {
        // An absent or unknown value counts as none; without a CompanionAds tag the field keeps
        // its initial value, all.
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
    auto& state = m_reading.get();
    auto url = state.nodeText.address();
    if (!url) {
        reportIssue(platform::format("An impression node has a bad URL: %@", state.nodeText.text()));
        return;
    }
    // Reached only with a usable address, so a bad one leaves no empty entry behind. Two
    // impressions without an id share one list under "noid".
    m_impressions.valueForKey(state.impressionID).push_back(std::move(*url));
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
        // Must return before the get() below, which would set up the reading state again.
        m_reading.release();
        resetParserDelegateToParent();
        return;
    }
    auto& text = m_reading.get().nodeText;
    if (elementName == "AdSystem")
        m_adSystem = text.text();
    else if (elementName == "AdTitle")
        m_adTitle = text.text();
    else if (elementName == "Description")
        m_desc = text.text();
    else if (elementName == "Advertiser")
        m_advertiser = text.text();
    else if (elementName == "Error")
        m_error.set(text.address());
    else if (elementName == "Impression")
        addImpression();
}
