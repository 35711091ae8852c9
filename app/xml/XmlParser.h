#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/net/XMLParser.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Hands the top-level pieces of a document to the first registered handler that claims them; an
// element nobody claims is skipped with everything inside it. One parser serves one document: the
// first-tag flag, the current handler and the skip state carry over from one parse to the next.
class XmlParser : public platform::Object, public platform::XMLParserDelegate {
    PLATFORM_OBJECT(XmlParser, platform::Object)
public:
    XmlParser();

    // Handlers are asked in the order they were added; null is ignored.
    void addXmlHandler(std::shared_ptr<XmlHandler>); // addXmlHandler:

    // A first element named `requireTag` is consumed without being offered to the handlers; a
    // different first element is no error. Answers whether the document was well-formed; the
    // reader's error goes to `parseError` when one is given.
    bool parseXmlDataRequireTagParseError(const std::string& data, const std::optional<std::string>& requireTag,
        std::optional<platform::XMLParseError>* parseError); // parseXmlData:requireTag:parseError:
    // The same for a document read from a file address.
    bool parseXmlRequireTagParseError(const platform::URL&, const std::optional<std::string>& requireTag,
        std::optional<platform::XMLParseError>* parseError); // parseXml:requireTag:parseError:

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName,
        const platform::XMLAttributes&) override; // parser:didStartElement:namespaceURI:qualifiedName:attributes:
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI,
        const std::string& qualifiedName) override; // parser:didEndElement:namespaceURI:qualifiedName:
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override; // parser:foundCharacters:

private:
    bool run(platform::XMLParser, const std::optional<std::string>& requireTag,
        std::optional<platform::XMLParseError>* parseError);

    std::vector<std::shared_ptr<XmlHandler>> m_aryXmlHandler;
    std::shared_ptr<XmlHandler> m_pXmlHandler;
    std::string m_strTagToSkip;
    bool m_bSkipToEnd { false };
    std::optional<std::string> m_strRequireTag;
    bool m_bIsFirstTag { true };
};
