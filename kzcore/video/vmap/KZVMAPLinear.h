#pragma once

#include "kzcore/video/vmap/KZVMAPCreative.h"

class KZVMAPAdBreak;
class KZVMAPMediaFile;
class KZVMAPIcon;
class KZVMAPUnicornOnce;

// A linear creative: an ad that plays in the stream for `duration` seconds.
//
// Where it lies in the stitched stream: the linear ads of one break play back to back in document
// order, the first at its break's start in the stream; a break starts at its content offset plus the
// durations of the linear ads of every break placed before it (an earlier offset, or the same offset
// earlier in the document).
class KZVMAPLinear : public KZVMAPCreative {
    PLATFORM_OBJECT(KZVMAPLinear, KZVMAPCreative)
public:
    static constexpr const char* kMissingRootAssertion = "The top level of the VMAP parser tree isn't a KZVMAPElement?";

    // Seconds of stream time. 0, with the error code 2 marked on the parser, when the break's kind
    // cannot be placed (percentage, end, position); -1.0 when the break's time does not parse.
    double getStartTime();
    double getEndTime();
    bool getIsSkippable() const { return m_skipOffset != 0; }

    double startTime() { return getStartTime(); }
    double endTime() { return getEndTime(); }
    double duration() const { return m_duration; }
    // Seconds after which the ad may be skipped; 0 when it may not.
    double skipOffset() const { return m_skipOffset; }
    bool isSkippable() const { return getIsSkippable(); }
    const std::vector<std::shared_ptr<KZVMAPMediaFile>>& mediaFiles() const { return m_mediaFiles; }
    // Icons are not read from the document: always nothing.
    const std::optional<std::vector<std::shared_ptr<KZVMAPIcon>>>& icons() const;
    // The text of the element being read; empty once the creative is read.
    const std::string& currentNodeText() const { return m_currentNodeText.peek().text(); }

    // Where the document placed the ad in the stream (see KZVMAPElement::placeAdsInStream).
    void setStreamPlacement(double startTime)
    {
        m_startTime = startTime;
        m_endTime = -1.0;
    }

    // The break that holds this linear; nothing outside a complete tree.
    std::shared_ptr<KZVMAPAdBreak> adBreak() const;

    // When the document is read: the duration from the stream extension (for the one linear ad of
    // a document, when its Duration follows the extension and its lengths were in range), then a
    // skip offset given in percent.
    void finishWithLinearCount(size_t linearsInDocument);

    void baseInitialization() override;
    void loadAttributes(const Attributes&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override
    {
        m_currentNodeText.get().append(text);
    }
    void parserFoundCDATA(platform::XMLParser&, const std::string& data) override
    {
        m_currentNodeText.get().replace(data);
    }

private:
    void readDuration();
    void appendAddress(std::vector<platform::URL>&, const char* issueFormat);

    // Given back at the creative's end tag.
    KZVMAPSeldomState<KZVMAPNodeText> m_currentNodeText;
    double m_startTime { -1.0 };
    double m_endTime { -1.0 };
    double m_duration { 0 };
    double m_skipOffset { 0 };
    std::vector<std::shared_ptr<KZVMAPMediaFile>> m_mediaFiles;
    // The stream extension that stood in the document when the Duration was read.
    std::shared_ptr<KZVMAPUnicornOnce> m_extensionBeforeDuration;
};
