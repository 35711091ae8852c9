/*
 * Turns the XML reader's events into feed records and hands them out while the document is still
 * being read. `parse` makes a Reader, which keeps two paths of the open elements in step: one as
 * written, for the Media RSS slot and `currentPath`, and one of matched names, by which feed
 * fields are picked. Text gathers in one buffer between tags; an element's end trims it and stores
 * it in the feed's info or the current item. The info goes out once, at the first item or at the
 * end of the document, and an item goes out at its own end tag.
 */
#include "platform/xml/FeedParser.h"

#include "platform/base/TextLimit.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

enum class FeedType { Unknown, RSS, Atom };

std::string trimmedText(std::string_view text)
{
    // Trimming comes first so that outer white space does not use up the limit. Collected text is
    // bounded already, but an Atom link's href arrives whole and gets its bound here.
    return std::string(utf8PrefixOfAtMost(trimWhitespaceAndNewlines(text), FeedParser::kMaximumTextLength));
}

std::string latin1ToUTF8(std::string_view bytes)
{
    std::string text;
    // Two bytes is the longest any Latin 1 character becomes, so the string never grows again.
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 gives
            // 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

// RSS dates are RFC 822 dates, Atom dates RFC 3339 ones; both are read in the POSIX locale.
std::optional<Date> dateFromFeedText(const std::string& text, FeedType type)
{
    static const std::array rssFormats { DateFormatter::fixedFormat("EEE, dd MMM yyyy HH:mm:ss zzz"),
        DateFormatter::fixedFormat("dd MMM yyyy HH:mm:ss zzz"), DateFormatter::fixedFormat("EEE, dd MMM yyyy HH:mm zzz") };
    static const std::array atomFormats { DateFormatter::fixedFormat("yyyy-MM-dd'T'HH:mm:ssXXX"),
        DateFormatter::fixedFormat("yyyy-MM-dd'T'HH:mm:ss.SSSXXX") };
    // The first format that reads the text wins; when none does, the record simply has no date and
    // the parse goes on.
    auto tryFormats = [&](const auto& formats) -> std::optional<Date> {
        for (auto& formatter : formats) {
            if (auto date = formatter.dateFromString(text))
                return date;
        }
        return std::nullopt;
    };
    return type == FeedType::Atom ? tryFormats(atomFormats) : tryFormats(rssFormats);
}

// The name an element is matched by. The feed's own elements go by their local name, whatever prefix
// the document binds their namespace to; the RDF and Dublin Core elements by their usual prefix;
// any other element as it is written, so that an Atom link inside an RSS channel, say, is not
// taken for the channel's own link.
std::string feedNameOf(const std::string& localName, const std::string& namespaceURI, const std::string& qualifiedName,
    const std::string& rootNamespace)
{
    static constexpr std::string_view kRDFNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    static constexpr std::string_view kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
    // In an RDF document the root has the RDF namespace while channel and item have one of these,
    // so comparing with the root's namespace alone would not find them.
    static constexpr std::string_view kFeedNamespaces[] = {
        "http://purl.org/rss/1.0/",
        "http://my.netscape.com/rdf/simple/0.9/",
        "http://backend.userland.com/rss2",
    };
    // This must come before the comparison with the root's namespace, which is empty too in a
    // plain RSS document.
    if (namespaceURI.empty())
        return qualifiedName;
    // Tested ahead of the root's namespace: an RDF root would otherwise match itself and come out
    // as "RDF", not the "rdf:RDF" the paths are compared with.
    if (namespaceURI == kRDFNamespace)
        return "rdf:" + localName;
    if (namespaceURI == kDublinCoreNamespace)
        return "dc:" + localName;
    if (namespaceURI == rootNamespace
        || std::find(std::begin(kFeedNamespaces), std::end(kFeedNamespaces), namespaceURI) != std::end(kFeedNamespaces))
        return localName;
    return qualifiedName;
}

} // namespace

// Holds all the state of one parse. Each event updates the paths and text first, then the record,
// and only then reaches the slot.
class FeedParser::Reader : public XMLParserDelegate {
public:
    explicit Reader(FeedParser& owner)
        : m_owner(owner)
    {
    }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser& parser, const std::string& localName,
        const std::string& namespaceURI, const std::string& qualifiedName, const XMLAttributes& attributes) override
    {
        m_names.push_back(qualifiedName);
        m_path += '/';
        m_path += qualifiedName;
        // Set before the root's own name is worked out, since `feedNameOf` compares with it. This
        // is also how Atom elements are matched, their namespace not being in the fixed list.
        if (m_names.size() == 1)
            m_rootNamespace = namespaceURI;
        m_feedNames.push_back(feedNameOf(localName, namespaceURI, qualifiedName, m_rootNamespace));
        m_feedPath += '/';
        m_feedPath += m_feedNames.back();
        // Text is cleared at each start and end tag, so an element ends with only the text that
        // followed its last child, and a child's text never leaks into its parent.
        m_text.clear();
        startElement(attributes);
        if (auto slot = m_owner.m_mediaRSSDelegate.lock())
            slot->respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(
                parser, localName, namespaceURI, qualifiedName, attributes);
    }

    void parserDidEndElementNamespaceURIQualifiedName(XMLParser& parser, const std::string& localName,
        const std::string& namespaceURI, const std::string& qualifiedName) override
    {
        // Runs while the element is still on the path, because the field is chosen by
        // `m_feedPath`.
        endElement();
        if (!m_names.empty()) {
            // Cuts the last name and its slash: "/rss/channel" has 12 characters, less 7 and 1
            // leaves "/rss".
            m_path.resize(m_path.size() - m_names.back().size() - 1);
            m_names.pop_back();
            m_feedPath.resize(m_feedPath.size() - m_feedNames.back().size() - 1);
            m_feedNames.pop_back();
        }
        m_text.clear();
        if (auto slot = m_owner.m_mediaRSSDelegate.lock())
            slot->respondToParserDidEndElementNamespaceURIQualifiedName(parser, localName, namespaceURI, qualifiedName);
    }

    void parserFoundCharacters(XMLParser& parser, const std::string& text) override
    {
        appendText(text);
        // The slot gets the whole text collected so far, not just this run.
        if (auto slot = m_owner.m_mediaRSSDelegate.lock())
            slot->parserFoundCharactersWithPathItem(parser, m_text, lastPathItem());
    }

    void parserFoundCDATA(XMLParser& parser, const std::string& bytes) override
    {
        std::string decoded = isValidUTF8(bytes) ? bytes : latin1ToUTF8(bytes);
        appendText(decoded);
        // Unlike a run of characters, a CDATA block is passed on by itself, without the text
        // collected before it and without the length limit.
        if (auto slot = m_owner.m_mediaRSSDelegate.lock())
            slot->parserFoundCDATAWithPathItemAndString(parser, bytes, lastPathItem(), decoded);
    }

    const std::string& path() const { return m_path; }
    FeedType type() const { return m_type; }

    void finishDocument()
    {
        sendInfo();
        if (auto delegate = m_owner.m_delegate.lock())
            delegate->feedParserDidFinish(m_owner);
    }

private:
    // A reference, not a copy: it is asked for at every run of text, and a name may be long.
    const std::string& lastPathItem() const
    {
        static const std::string none;
        return m_names.empty() ? none : m_names.back();
    }

    void appendText(std::string_view text)
    {
        // The kept text is bounded; what lies beyond the limit is dropped.
        if (m_text.size() < kMaximumTextLength)
            m_text += utf8PrefixOfAtMost(text, kMaximumTextLength - m_text.size());
    }

    void startElement(const XMLAttributes& attributes)
    {
        // Only the root decides the type. Any other root leaves it Unknown, and `parse` refuses
        // the document at its end.
        if (m_names.size() == 1) {
            if (m_feedPath == "/rss" || m_feedPath == "/rdf:RDF")
                m_type = FeedType::RSS;
            else if (m_feedPath == "/feed")
                m_type = FeedType::Atom;
            return;
        }
        if (m_feedPath == "/rss/channel/item" || m_feedPath == "/rdf:RDF/item" || m_feedPath == "/feed/entry") {
            // The info goes out ahead of the first item, so it holds what the feed said of itself
            // up to here; later calls do nothing.
            sendInfo();
            m_item = FeedItem {};
            return;
        }
        if (m_feedPath == "/feed/entry/link" || m_feedPath == "/feed/link") {
            // A link without `rel` counts as "alternate". Other relations, such as "self" or
            // "enclosure", are passed over, and the first usable link is kept.
            auto relation = attributes.valueForName("rel").value_or("alternate");
            auto href = attributes.valueForName("href");
            if (relation != "alternate" || !href)
                return;
            auto& link = m_feedPath == "/feed/link" ? m_info.link : (m_item ? m_item->link : m_ignored);
            if (link.empty())
                link = trimmedText(*href);
        }
    }

    void endElement()
    {
        std::string text = trimmedText(m_text);
        if (m_type == FeedType::RSS)
            endRSSElement(std::move(text));
        else if (m_type == FeedType::Atom)
            endAtomElement(std::move(text));
    }

    void endRSSElement(std::string text)
    {
        std::string_view path = m_feedPath;
        for (std::string_view prefix : { "/rss/channel/item", "/rdf:RDF/item" }) {
            if (path == prefix)
                return sendItem();
            // The slash test keeps a sibling such as "/rss/channel/items" from passing for a child
            // of the item, and the size test before it keeps the index in range.
            if (m_item && path.starts_with(prefix) && path.size() > prefix.size() && path[prefix.size()] == '/') {
                // The name is all the rest of the path, so a deeper element gives
                // "media:group/media:title", which matches nothing and leaves the item's title
                // alone.
                auto name = path.substr(prefix.size() + 1);
                if (name == "title")
                    m_item->title = std::move(text);
                else if (name == "link")
                    m_item->link = std::move(text);
                else if (name == "description")
                    m_item->summary = std::move(text);
                else if (name == "guid")
                    m_item->identifier = std::move(text);
                else if (name == "pubDate" || name == "dc:date")
                    m_item->date = dateFromFeedText(text, name == "dc:date" ? FeedType::Atom : FeedType::RSS);
                return;
            }
        }
        for (std::string_view prefix : { "/rss/channel/", "/rdf:RDF/channel/" }) {
            if (!path.starts_with(prefix))
                continue;
            // As with items, only direct children match: "/rss/channel/image/title" leaves
            // "image/title", so an image's title does not replace the channel's.
            auto name = path.substr(prefix.size());
            if (name == "title")
                m_info.title = std::move(text);
            else if (name == "link")
                m_info.link = std::move(text);
            else if (name == "description")
                m_info.summary = std::move(text);
        }
    }

    void endAtomElement(std::string text)
    {
        std::string_view path = m_feedPath;
        if (path == "/feed/entry")
            return sendItem();
        if (m_item && path.starts_with("/feed/entry/")) {
            // 12 is the length of "/feed/entry/".
            auto name = path.substr(12);
            // Order in the document does not matter for the paired fields: a summary replaces
            // content already stored, while content only fills an empty summary; `updated` and
            // `published` work the same way for the date.
            if (name == "title")
                m_item->title = std::move(text);
            else if (name == "id")
                m_item->identifier = std::move(text);
            else if (name == "summary" || (name == "content" && m_item->summary.empty()))
                m_item->summary = std::move(text);
            else if (name == "updated" || (name == "published" && !m_item->date))
                m_item->date = dateFromFeedText(text, FeedType::Atom);
            return;
        }
        if (path == "/feed/title")
            m_info.title = std::move(text);
        else if (path == "/feed/subtitle")
            m_info.summary = std::move(text);
    }

    void sendInfo()
    {
        if (m_hasSentInfo || m_type == FeedType::Unknown)
            return;
        m_hasSentInfo = true;
        if (auto delegate = m_owner.m_delegate.lock())
            delegate->feedParserDidParseFeedInfo(m_owner, m_info);
    }

    void sendItem()
    {
        auto item = std::move(m_item);
        // A moved-from optional still holds a value, so without the reset later elements would be
        // taken for parts of an item already sent.
        m_item.reset();
        if (!item)
            return;
        if (auto delegate = m_owner.m_delegate.lock())
            delegate->feedParserDidParseFeedItem(m_owner, *item);
    }

    FeedParser& m_owner;
    // The open elements as written, for the path the Media RSS slot and `currentPath` see.
    std::vector<std::string> m_names;
    // Each open name with a slash before it. It must change together with `m_names`, whose last
    // name tells how much to cut.
    std::string m_path;
    // The same by the names the feed's elements are matched by (`feedNameOf`).
    std::vector<std::string> m_feedNames;
    std::string m_feedPath;
    std::string m_rootNamespace;
    std::string m_text;
    FeedType m_type { FeedType::Unknown };
    FeedInfo m_info;
    bool m_hasSentInfo { false };
    // Holds a value only between an item's start and end tags.
    std::optional<FeedItem> m_item;
    // Takes the link when there is no current item, so that the choice in `startElement` always
    // has a string to refer to.
    std::string m_ignored;
};

FeedParser::FeedParser(std::string bytes)
    : m_bytes(std::move(bytes))
{
}

FeedParser::~FeedParser() = default;

const std::string& FeedParser::currentPath() const
{
    static const std::string none;
    // The reader outlives the parse, so after a failure this still names the elements that were
    // open when the events stopped.
    return m_reader ? m_reader->path() : none;
}

bool FeedParser::parse()
{
    auto fail = [this](int code, std::string description) {
        if (auto delegate = m_delegate.lock())
            delegate->feedParserDidFailWithError(*this, Error::make(kErrorDomain, code, std::move(description)));
        return false;
    };
    // Sent before any check, so a refused document also gives a start followed by a failure.
    if (auto delegate = m_delegate.lock())
        delegate->feedParserDidStart(*this);
    if (m_bytes.size() > kMaximumSize)
        return fail(2, "The feed is too large to read.");

    // A new reader for each call, so nothing is carried over from an earlier parse.
    m_reader = std::make_shared<Reader>(*this);
    auto parser = XMLParser::createWithData(m_bytes);
    parser.setShouldProcessNamespaces(true);
    parser.setDelegate(m_reader);
    if (!parser.parse())
        return fail(1, parser.parserError() ? formatDescription(*parser.parserError()) : "The feed could not be read.");
    // Tested only after the whole document has been read, so the slot has already seen the
    // elements of a document refused here.
    if (m_reader->type() == FeedType::Unknown)
        return fail(3, "The document is neither an RSS nor an Atom feed.");
    m_reader->finishDocument();
    return true;
}

} // namespace platform
