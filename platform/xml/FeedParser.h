#pragma once

#include "platform/net/Error.h"
#include "platform/net/XMLParser.h"
#include "platform/values/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class FeedParser;

// What a feed says of itself: the RSS channel or the Atom feed.
struct FeedInfo {
    std::string title;
    std::string link;
    std::string summary;
};

// One RSS item or Atom entry.
struct FeedItem {
    std::string identifier;
    std::string title;
    std::string link;
    std::string summary;
    std::optional<Date> date;
};

// The feed parser's own delegate. Every operation is optional.
class FeedParserDelegate {
public:
    virtual ~FeedParserDelegate() = default;
    virtual void feedParserDidStart(FeedParser&) { }
    virtual void feedParserDidParseFeedInfo(FeedParser&, const FeedInfo&) { } // feedParser:didParseFeedInfo:
    virtual void feedParserDidParseFeedItem(FeedParser&, const FeedItem&) { } // feedParser:didParseFeedItem:
    virtual void feedParserDidFinish(FeedParser&) { }
    virtual void feedParserDidFailWithError(FeedParser&, const Error&) { } // feedParser:didFailWithError:
};

// The second slot: a reader of the Media RSS elements. The feed parser passes on its XML events
// after its own handling of each; an operation left as it is here receives nothing.
class FeedParserMediaRSSDelegate {
public:
    virtual ~FeedParserMediaRSSDelegate() = default;
    // After every run of characters: the text collected so far for the current element, and the
    // last component of the path of open elements (a qualified name such as "media:keywords").
    virtual void parserFoundCharactersWithPathItem(XMLParser&, const std::string& /* collectedText */,
        const std::string& /* pathItem */)
    {
    } // parser:foundCharacters:withPathItem:
    // A CDATA block: its bytes, the last path component and the block decoded as UTF-8, or as ISO
    // Latin 1 when it is not UTF-8.
    virtual void parserFoundCDATAWithPathItemAndString(XMLParser&, const std::string& /* bytes */,
        const std::string& /* pathItem */, const std::string& /* decoded */)
    {
    } // parser:foundCDATA:withPathItem:andString:
    virtual void respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser&,
        const std::string& /* localName */, const std::string& /* namespaceURI */,
        const std::string& /* qualifiedName */, const XMLAttributes&)
    {
    } // respondToParser:didStartElement:namespaceURI:qualifiedName:attributes:
    virtual void respondToParserDidEndElementNamespaceURIQualifiedName(XMLParser&, const std::string& /* localName */,
        const std::string& /* namespaceURI */, const std::string& /* qualifiedName */)
    {
    } // respondToParser:didEndElement:namespaceURI:qualifiedName:
};

// Reads RSS 2.0 and Atom feeds into plain records for its delegate, over the platform's XML reader
// with namespaces on. It keeps the path of open elements by qualified name ("/rss/channel/item");
// the feed's own elements are recognised by their namespace, whatever prefix the document uses.
// Neither delegate is kept alive. A document larger than kMaximumSize is refused unread.
class FeedParser {
public:
    static constexpr size_t kMaximumSize = 8 * 1024 * 1024;
    static constexpr size_t kMaximumTextLength = 64 * 1024;
    static constexpr const char* kErrorDomain = "FeedParserErrorDomain";

    explicit FeedParser(std::string bytes);
    ~FeedParser();

    void setDelegate(std::weak_ptr<FeedParserDelegate> delegate) { m_delegate = std::move(delegate); }
    void setMediaRSSDelegate(std::weak_ptr<FeedParserMediaRSSDelegate> delegate)
    {
        m_mediaRSSDelegate = std::move(delegate);
    }

    // Runs the parse; false (after feedParserDidFailWithError) for a document that is too large, not
    // well-formed, or neither RSS nor Atom.
    bool parse();

    // The path of open elements while parsing, e.g. "/rss/channel/item/media:group".
    const std::string& currentPath() const;

    class Reader;

private:
    std::string m_bytes;
    std::weak_ptr<FeedParserDelegate> m_delegate;
    std::weak_ptr<FeedParserMediaRSSDelegate> m_mediaRSSDelegate;
    std::shared_ptr<Reader> m_reader;
};

} // namespace platform
