/*
 * Holds what a linear creative says about one media file: address, MIME type, size, bitrates and
 * scaling flags. Text runs and CDATA sections collect in one buffer while the element is open. The
 * URL is derived from that buffer at the end tag, so it is absent before then, and also when the
 * text is no http or https address.
 */
#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"
#include "kzcore/video/vmap/KZVMAPNodeText.h"

enum KZVMAPDelivery : int32_t {
    KZVMAPDeliveryStreaming = 0,
    KZVMAPDeliveryProgressive = 1,
};

// One MediaFile of a linear creative. Nothing plays it: the player plays the stitched stream.
class KZVMAPMediaFile : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPMediaFile, KZVMAPElementBase)
public:
    const std::string& currentNodeText() const { return m_currentNodeText.text(); }
    const std::string& mimeType() const { return m_mimeType; }
    int64_t width() const { return m_width; }
    int32_t delivery() const { return m_delivery; }
    int64_t height() const { return m_height; }
    bool maintainAspectRatio() const { return m_maintainAspectRatio; }
    const std::optional<std::string>& idVal() const { return m_idVal; }
    bool isScalable() const { return m_isScalable; }
    const std::optional<platform::URL>& url() const { return m_url; }
    int64_t maxBitrate() const { return m_maxBitrate; }
    int64_t minBitrate() const { return m_minBitrate; }
    int64_t bitrate() const { return m_bitrate; }

    void loadAttributes(const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override
    {
        m_currentNodeText.append(text);
    }
    // Text after the section is still appended, so a line break before the end tag stays in the
    // buffer until address() trims it.
    void parserFoundCDATA(platform::XMLParser&, const std::string& data) override { m_currentNodeText.replace(data); }

private:
    KZVMAPNodeText m_currentNodeText;
    std::string m_mimeType;
    int64_t m_width { 0 };
    // Starts as streaming, so an element whose attributes were refused also reads as streaming.
    int32_t m_delivery { KZVMAPDeliveryStreaming };
    int64_t m_height { 0 };
    bool m_maintainAspectRatio { false };
    std::optional<std::string> m_idVal;
    bool m_isScalable { false };
    std::optional<platform::URL> m_url;
    int64_t m_maxBitrate { 0 };
    int64_t m_minBitrate { 0 };
    int64_t m_bitrate { 0 };
};
