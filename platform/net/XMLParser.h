#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class XMLParser;

// The attributes of one element in document order. With namespaces on, names are qualified
// ("xlink:href").
class XMLAttributes {
public:
    using Entry = std::pair<std::string, std::string>;

    void append(std::string name, std::string value) { m_entries.emplace_back(std::move(name), std::move(value)); }
    std::optional<std::string> valueForName(std::string_view name) const;
    size_t size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

// Why a parse stopped. Codes follow the platform's XML parser error codes where one fits.
struct XMLParseError {
    static constexpr const char* domain = "NSXMLParserErrorDomain";
    static constexpr int internalError = 1;
    static constexpr int documentStartError = 3;
    static constexpr int notWellBalancedError = 85;
    static constexpr int entityExpansionError = 89;
    static constexpr int delegateAbortedParseError = 512;
    static constexpr int fileReadError = 513;

    int code { internalError };
    std::string description;
    // Where in the document the parse stopped, 1-based; 0 when unknown.
    unsigned long line { 0 };
    unsigned long column { 0 };
};

std::string formatDescription(const XMLParseError&);

// The events of an XML parse. Every operation is optional.
//
// The contract the readers rely on: text arrives in runs split at every entity reference ("a &amp; b"
// arrives as "a ", "&", " b"); white space between elements arrives as text; a CDATA section arrives
// as one block of bytes of its own.
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;

    virtual void parserDidStartDocument(XMLParser&) { }
    virtual void parserDidEndDocument(XMLParser&) { }
    // With namespaces off, `elementName` is the name as written and the other two are empty. With
    // namespaces on, it is the local name, and the namespace address and the prefixed name are given.
    virtual void parserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser&,
        const std::string& /* elementName */, const std::string& /* namespaceURI */,
        const std::string& /* qualifiedName */, const XMLAttributes&)
    {
    } // parser:didStartElement:namespaceURI:qualifiedName:attributes:
    virtual void parserDidEndElementNamespaceURIQualifiedName(XMLParser&, const std::string& /* elementName */,
        const std::string& /* namespaceURI */, const std::string& /* qualifiedName */)
    {
    } // parser:didEndElement:namespaceURI:qualifiedName:
    virtual void parserFoundCharacters(XMLParser&, const std::string&) { }
    virtual void parserFoundCDATA(XMLParser&, const std::string&) { }
    virtual void parserParseErrorOccurred(XMLParser&, const XMLParseError&) { }
};

// An event-driven XML reader over expat. External entities and external DTDs are never loaded, and
// entity expansion is limited, so a hostile document cannot reach files or exhaust memory.
class XMLParser {
public:
    // Entity expansion beyond this many bytes is refused once it also grows the document more than
    // `maximumEntityAmplification` times its own size.
    static constexpr uint64_t entityExpansionThreshold = 64 * 1024;
    static constexpr float maximumEntityAmplification = 16.0f;

    static XMLParser createWithData(std::string bytes);
    static XMLParser createWithContentsOfFile(std::filesystem::path);

    XMLParser(XMLParser&&) noexcept;
    XMLParser& operator=(XMLParser&&) noexcept;
    ~XMLParser();

    // The delegate may be replaced at any time, also from inside a callback; the next event goes to
    // the new one. It is not kept alive by the parser.
    void setDelegate(std::weak_ptr<XMLParserDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<XMLParserDelegate> delegate() const { return m_delegate.lock(); }

    bool shouldProcessNamespaces() const { return m_shouldProcessNamespaces; }
    void setShouldProcessNamespaces(bool value) { m_shouldProcessNamespaces = value; }

    // Runs the whole parse; true when the document was well-formed and nobody aborted it. An
    // exception thrown by a delegate stops the parse and comes out of here.
    bool parse();
    // From inside a callback: stops the parse after the current event; no later event is delivered,
    // `parse` answers false and `parserError` is the caller's own error, or "delegate aborted".
    void abortParsing(std::optional<XMLParseError> = std::nullopt);

    const std::optional<XMLParseError>& parserError() const { return m_error; }
    unsigned long lineNumber() const;
    unsigned long columnNumber() const;

    struct Run;

private:
    XMLParser();

    std::weak_ptr<XMLParserDelegate> m_delegate;
    bool m_shouldProcessNamespaces { false };
    std::string m_bytes;
    std::optional<std::filesystem::path> m_file;
    std::optional<XMLParseError> m_error;
    std::unique_ptr<Run> m_run;
};

} // namespace platform
