/*
 * Routes the reader's events to registered handlers, one claimed element at a time. Both parse
 * entry points end in `run`, which registers this object as the reader's delegate and blocks until
 * the document is read. A start event picks the handler, or begins a skip when none claims the
 * element; text goes to the current handler, and its own answer at an end event releases it.
 * Handlers must be added before parsing.
 */
#include "app/xml/XmlParser.h"

XmlParser::XmlParser() = default;

void XmlParser::addXmlHandler(std::shared_ptr<XmlHandler> handler)
{
    if (handler)
        m_aryXmlHandler.push_back(std::move(handler));
}

bool XmlParser::parseXmlDataRequireTagParseError(const std::string& data, const std::optional<std::string>& requireTag,
    std::optional<platform::XMLParseError>* parseError)
{
    return run(platform::XMLParser::createWithData(data), requireTag, parseError);
}

bool XmlParser::parseXmlRequireTagParseError(const platform::URL& url, const std::optional<std::string>& requireTag,
    std::optional<platform::XMLParseError>* parseError)
{
    if (!url.isFileURL()) {
        // Documents from servers are downloaded first; this reader only opens local files.
        if (parseError)
            *parseError = platform::XMLParseError { platform::XMLParseError::fileReadError,
                "Only file addresses can be parsed", 0, 0 };
        return false;
    }
    return run(platform::XMLParser::createWithContentsOfFile(url.path()), requireTag, parseError);
}

bool XmlParser::run(platform::XMLParser reader, const std::optional<std::string>& requireTag,
    std::optional<platform::XMLParseError>* parseError)
{
    // The reader holds its delegate weakly; this handle lives exactly as long as the parse and
    // never owns the parser, which may sit on the stack.
    std::shared_ptr<platform::XMLParserDelegate> delegate(
        static_cast<platform::XMLParserDelegate*>(this), [](platform::XMLParserDelegate*) {});
    reader.setShouldProcessNamespaces(false);
    reader.setDelegate(delegate);
    m_strRequireTag = requireTag;
    bool succeeded = reader.parse();
    // `parseError` is written on failure only, so a caller's earlier value survives a successful
    // parse. A default error stands in when the reader has none to give.
    if (!succeeded && parseError)
        *parseError = reader.parserError().value_or(platform::XMLParseError {});
    return succeeded;
}

void XmlParser::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string& qualifiedName,
    const platform::XMLAttributes& attributes)
{
    // The end callback picks the name the same way; otherwise `m_strTagToSkip` would not match its
    // end tag.
    const std::string& name = qualifiedName.empty() ? elementName : qualifiedName;
    if (m_bSkipToEnd)
        return;
    // With "rss" required, a first `<rss>` is swallowed here, while a first `<feed>` clears the
    // flag and goes on to the handlers.
    if (m_bIsFirstTag && m_strRequireTag) {
        m_bIsFirstTag = false;
        if (name == *m_strRequireTag)
            return;
    }
    if (!m_pXmlHandler) {
        for (auto& handler : m_aryXmlHandler) {
            if (handler->handleTag(name)) {
                m_pXmlHandler = handler;
                break;
            }
        }
    }
    if (!m_pXmlHandler) {
        m_strTagToSkip = name;
        m_bSkipToEnd = true;
        return;
    }
    // Held across the call: a handler may be the last owner of itself only through this list.
    auto handler = m_pXmlHandler;
    handler->onStartElementAttributes(name, attributes);
}

void XmlParser::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string& qualifiedName)
{
    const std::string& name = qualifiedName.empty() ? elementName : qualifiedName;
    if (m_pXmlHandler) {
        // The copy keeps the handler alive when the member is cleared. A current handler and a
        // skip never coexist, so returning early misses no skip.
        auto handler = m_pXmlHandler;
        if (handler->onEndElement(name))
            m_pXmlHandler = nullptr;
        return;
    }
    if (m_bSkipToEnd && name == m_strTagToSkip)
        m_bSkipToEnd = false;
}

void XmlParser::parserFoundCharacters(platform::XMLParser&, const std::string& text)
{
    if (auto handler = m_pXmlHandler)
        handler->onContent(text);
}
