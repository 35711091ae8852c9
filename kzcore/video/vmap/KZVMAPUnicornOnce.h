#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"
#include "kzcore/video/vmap/KZVMAPOrderedMap.h"

#include <utility>

// The ad-insertion service's stream extension: the address of the stitched stream, the lengths of
// the whole stream and of its content, and the request parameters the stream address carries.
class KZVMAPUnicornOnce : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPUnicornOnce, KZVMAPElementBase)
public:
    using Parameters = KZVMAPOrderedMap<std::string>;

    // The stream address: the content address with the request parameters appended, keys and
    // values escaped, in document order. Nothing when the content address was not usable; nothing,
    // with the error code 3 marked on the parser, when the result is no address.
    std::optional<platform::URL> getFormattedVideoURL();

    const std::optional<platform::URL>& formattedURL() const { return m_formattedURL; }
    int64_t ttl() const { return m_ttl; }
    // Key and value pairs in document order; a later parameter with the same key replaces the value.
    const Parameters& parameters() const { return m_parameters; }
    std::optional<std::string> parameterForKey(std::string_view) const;
    const std::string& contextID() const { return m_contextID; }
    // Seconds of the whole stitched stream.
    int64_t payloadLength() const { return m_payloadLength; }
    // Seconds of the content alone.
    int64_t contentLength() const { return m_contentLength; }
    const std::optional<platform::URL>& contentURI() const { return m_contentURI; }
    // No when a length was out of range: the lengths then say nothing about the ads' durations.
    bool areLengthsUsable() const { return m_areLengthsUsable; }

    void loadAttributes(const Attributes&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;

private:
    // A length out of range is refused: it reads as 0 and marks the lengths unusable.
    int64_t lengthAttribute(const Attributes&, std::string_view name);

    std::optional<platform::URL> m_formattedURL;
    int64_t m_ttl { 0 };
    Parameters m_parameters;
    std::string m_contextID;
    int64_t m_payloadLength { 0 };
    int64_t m_contentLength { 0 };
    std::optional<platform::URL> m_contentURI;
    bool m_areLengthsUsable { true };
};
