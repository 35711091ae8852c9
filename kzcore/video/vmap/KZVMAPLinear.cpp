/*
 * Reads a linear creative and works out its length, skip offset and place in the stream in stages.
 * The attributes may leave a percentage pending, the Duration tag gives a first length, and
 * finishWithLinearCount() settles both once the document is read. Start and end are computed when
 * first asked for and then kept, with -1.0 standing for not yet known, so they should be asked for
 * only after that step.
 */
#include "kzcore/video/vmap/KZVMAPLinear.h"

#include "kzcore/video/vmap/KZVMAPAdBreak.h"
#include "kzcore/video/vmap/KZVMAPElement.h"
#include "kzcore/video/vmap/KZVMAPInline.h"
#include "kzcore/video/vmap/KZVMAPMediaFile.h"
#include "kzcore/video/vmap/KZVMAPTrackingEvents.h"
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/values/NumberText.h"


// The attributes have been read by now, so the skip offset must not be reset here.
void KZVMAPLinear::baseInitialization()
{
    m_startTime = -1.0;
    m_endTime = -1.0;
}

void KZVMAPLinear::loadAttributes(const Attributes& attributes)
{
    // "00:00:05" is stored as 5 and "25%" as -25, the sign telling finishWithLinearCount() that a
    // percentage is pending. A refused value leaves 0, which means not skippable.
    auto skipoffset = attributes.valueForName("skipoffset");
    if (!skipoffset)
        return;
    if (skipoffset->find(':') != std::string::npos) {
        // A time that does not parse is as bad as any other text; it must not pass for a percentage.
        if (auto seconds = computeTimeFromString(*skipoffset); seconds >= 0) {
            m_skipOffset = seconds;
            return;
        }
    } else if (skipoffset->find('%') != std::string::npos) {
        // Kept negated until the duration is known. Only a share of the ad is a percentage.
        double percent = platform::doubleValueOfText(std::string_view(*skipoffset).substr(0, skipoffset->size() - 1));
        if (percent >= 0 && percent <= 100) {
            m_skipOffset = -percent;
            return;
        }
    }
    reportIssue(platform::format("Linear creative has a bad skipoffset attribute value: %@", keptText(*skipoffset)));
}

void KZVMAPLinear::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    m_currentNodeText.get().clear();
    if (elementName == "AdParameters") {
        setIsAdParametersUrlEncoded(isTrueAttribute(attributes, "xmlEncoded"));
    } else if (elementName == "TrackingEvents") {
        makeTrackingEvents(attributes);
    } else if (elementName == "MediaFile") {
        m_mediaFiles.push_back(createWithXmlParserAndParentAndAttributes<KZVMAPMediaFile>(
            parser(), sharedAs<KZVMAPElementBase>(), attributes));
    }
}

// The format must take exactly one object argument, the text that was refused.
void KZVMAPLinear::appendAddress(std::vector<platform::URL>& list, const char* issueFormat)
{
    auto& text = m_currentNodeText.get();
    if (auto url = text.address())
        list.push_back(std::move(*url));
    else
        reportIssue(platform::format(issueFormat, text.text()));
}

void KZVMAPLinear::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "Linear") {
        // The buffer is released only here, and the return keeps the get() below from making it
        // again.
        m_currentNodeText.release();
        resetParserDelegateToParent();
        return;
    }
    auto& text = m_currentNodeText.get();
    if (elementName == "Duration") {
        readDuration();
    } else if (elementName == "AdParameters") {
        setAdParameters(text.text());
    } else if (elementName == "ClickThrough") {
        auto url = text.address();
        if (!url)
            reportIssue(platform::format("Linear creative has a bad clickthrough url: %@", text.text()));
        setClickThrough(std::move(url));
    } else if (elementName == "ClickTracking") {
        appendAddress(mutableClickTracking(), "Linear creative has a bad clicktracking node url: %@");
    } else if (elementName == "CustomClick") {
        appendAddress(mutableCustomClicks(), "Linear creative has a bad custom click node url: %@");
    }
}

void KZVMAPLinear::readDuration()
{
    m_duration = computeTimeFromString(m_currentNodeText.get().text());
    // Climbs to the document root, which alone knows the extension. The pointer taken from it is
    // null if the extension has not been met yet, and then finishWithLinearCount() keeps the
    // length read here.
    std::shared_ptr<KZVMAPElement> root;
    for (auto element = parent(); element && !root; element = element->parent())
        root = std::dynamic_pointer_cast<KZVMAPElement>(element);
    PLATFORM_ASSERT(root, "%s", kMissingRootAssertion);
    // Whether the extension's lengths give this ad's duration is decided when the document is read.
    m_extensionBeforeDuration = root->unicornOnce();
    if (m_duration < 0)
        m_duration = 0;
}

void KZVMAPLinear::finishWithLinearCount(size_t linearsInDocument)
{
    // The lengths describe the stream as a whole, so their difference is one ad's duration only
    // when there is a single linear ad: payload 90 and content 60 give 30. A negative difference
    // becomes 0 below.
    if (linearsInDocument == 1 && m_extensionBeforeDuration && m_extensionBeforeDuration->areLengthsUsable())
        m_duration = static_cast<double>(m_extensionBeforeDuration->payloadLength())
            - static_cast<double>(m_extensionBeforeDuration->contentLength());
    if (m_duration < 0)
        m_duration = 0;
    // Needs the final duration, so it comes last: -25 with a duration of 30 becomes 30 * 25 * 0.01
    // = 7.5. The result is not negative, so another call does not scale it again.
    if (m_skipOffset < 0)
        m_skipOffset = m_duration * -m_skipOffset * 0.01;
}

const std::optional<std::vector<std::shared_ptr<KZVMAPIcon>>>& KZVMAPLinear::icons() const
{
    static const std::optional<std::vector<std::shared_ptr<KZVMAPIcon>>> kNone;
    return kNone;
}

std::shared_ptr<KZVMAPAdBreak> KZVMAPLinear::adBreak() const
{
    // InLine, Ad, VAST data, ad source, ad break.
    auto element = parent();
    // Four steps up from the InLine element reach the break. A new level of elements in the tree
    // would need this count changed; a wrong type or a missing level gives null.
    for (int level = 1; element && level < 5; ++level)
        element = element->parent();
    return std::dynamic_pointer_cast<KZVMAPAdBreak>(element);
}

double KZVMAPLinear::getStartTime()
{
    if (m_startTime != -1.0)
        return m_startTime;
    auto adBreak = this->adBreak();
    if (!adBreak)
        return m_startTime = 0;
    // For the kinds refused here, the 0 that is kept also stops a second call from reporting the
    // error again.
    switch (adBreak->timeOffsetType()) {
    case KZVMAPTimeOffsetTypePercentage:
        reportErrorErrorCode(KZVMAPAdBreak::kPercentageStartLog, 2);
        return m_startTime = 0;
    case KZVMAPTimeOffsetTypeEnd:
        reportErrorErrorCode(KZVMAPAdBreak::kPostrollLog, 2);
        return m_startTime = 0;
    case KZVMAPTimeOffsetTypePosition:
        reportErrorErrorCode(KZVMAPAdBreak::kPositionStartLog, 2);
        return m_startTime = 0;
    default:
        break;
    }
    // The document places all its ads at once; a break it could not place leaves the start unknown.
    if (auto root = std::dynamic_pointer_cast<KZVMAPElement>(adBreak->parent()))
        root->placeAdsInStream();
    else
        m_startTime = adBreak->contentOffset().value_or(-1.0);
    return m_startTime;
}

double KZVMAPLinear::getEndTime()
{
    // A start of 60 and a duration of 15 give 75. The sum is kept until setStreamPlacement()
    // clears it, so a duration changed later would not show here.
    if (m_endTime == -1.0)
        m_endTime = getStartTime() + m_duration;
    return m_endTime;
}
