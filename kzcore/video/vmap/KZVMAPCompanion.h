/*
 * Holds what was read from one companion ad and gives it out through read-only getters. The parser
 * callbacks fill it: loadAttributes() the sizes, the tag handlers the resources, with character
 * data gathered in between. Picture, frame and HTML resources are kept side by side, and reading
 * one does not clear another.
 */
#pragma once

#include "kzcore/video/vmap/KZVMAPCreative.h"

// A companion ad: a picture, frame or HTML snippet shown beside the playing linear ad.
class KZVMAPCompanion : public KZVMAPCreative {
    PLATFORM_OBJECT(KZVMAPCompanion, KZVMAPCreative)
public:
    // The buffer of the parse in progress, not a stored result: its content changes as soon as the
    // next element starts.
    const std::string& currentNodeText() const { return m_currentNodeText.text(); }
    const std::optional<platform::URL>& iframeResourceURL() const { return m_iframeResourceURL; }
    const std::optional<std::string>& staticResourceType() const { return m_staticResourceType; }
    const std::optional<std::string>& adSlotID() const { return m_adSlotID; }
    const std::optional<platform::URL>& staticResourceURL() const { return m_staticResourceURL; }
    int64_t expandedWidth() const { return m_expandedWidth; }
    int64_t expandedHeight() const { return m_expandedHeight; }
    int64_t assetHeight() const { return m_assetHeight; }
    int64_t assetWidth() const { return m_assetWidth; }
    int64_t height() const { return m_height; }
    int64_t width() const { return m_width; }
    bool isHTMLResourceXmlEncoded() const { return m_isHTMLResourceXmlEncoded; }
    const std::optional<std::string>& altText() const { return m_altText; }
    const std::optional<std::string>& htmlResource() const { return m_htmlResource; }

    void loadAttributes(const Attributes&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override
    {
        // A parser may deliver one run of text in pieces, so they are joined: "ab" and then "cd"
        // must give "abcd".
        m_currentNodeText.append(text);
    }
    // Replaces what was gathered, so that a line break and indentation before the CDATA section
    // stay out of the value.
    void parserFoundCDATA(platform::XMLParser&, const std::string& data) override { m_currentNodeText.replace(data); }

private:
    KZVMAPNodeText m_currentNodeText;
    std::optional<platform::URL> m_iframeResourceURL;
    std::optional<std::string> m_staticResourceType;
    std::optional<std::string> m_adSlotID;
    std::optional<platform::URL> m_staticResourceURL;
    // The sizes stay 0 when loadAttributes() stops at a missing width or height, so 0 does not
    // prove that the document said 0.
    int64_t m_expandedWidth { 0 };
    int64_t m_expandedHeight { 0 };
    int64_t m_assetHeight { 0 };
    int64_t m_assetWidth { 0 };
    int64_t m_height { 0 };
    int64_t m_width { 0 };
    // Only records the attribute; nothing in this class decodes the HTML text by it.
    bool m_isHTMLResourceXmlEncoded { false };
    std::optional<std::string> m_altText;
    std::optional<std::string> m_htmlResource;
};
