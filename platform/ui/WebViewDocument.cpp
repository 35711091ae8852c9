#include "platform/ui/WebViewDocument.h"

#include "platform/base/KeyedHash.h"
#include "platform/graphics/Text.h"
#include "platform/intl/UnicodeText.h"
#include "platform/ui/HTMLNamedReferences.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

constexpr uint32_t kReplacementCharacter = 0xfffd;

// Elements whose content is not page text: it is skipped up to the element's end tag.
constexpr std::array<std::string_view, 5> kSkippedElements { "script", "style", "title", "template", "textarea" };

// Elements that begin and end a block of their own.
constexpr std::array<std::string_view, 34> kBlockElements { "address", "article", "aside", "blockquote", "body",
    "caption", "center", "dd", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
    "h3", "h4", "h5", "h6", "header", "hr", "html", "li", "main", "nav", "ol", "p", "pre", "section", "tr", "ul" };

template <size_t N> bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c)
{
    if (isASCIIDigit(c))
        return c - '0';
    c = lowered(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

struct CharacterReference {
    std::string text;
    // The bytes it takes, "&" included.
    size_t length { 0 };
};

// The reference at the start of `text` (which begins with "&#"), read as browsers read one: every
// digit is taken, the ";" may be missing, and a value that is no character becomes U+FFFD.
std::optional<CharacterReference> numericReference(std::string_view text)
{
    bool isHex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    size_t at = isHex ? 3 : 2;
    size_t digitsStart = at;
    uint32_t value = 0;
    for (; at < text.size(); ++at) {
        int digit = isHex ? hexValue(text[at]) : (isASCIIDigit(text[at]) ? text[at] - '0' : -1);
        if (digit < 0)
            break;
        // Past the last code point the value only needs to stay past it, never to overflow.
        if (value <= 0x10ffff)
            value = value * (isHex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (at == digitsStart)
        return std::nullopt;
    if (at < text.size() && text[at] == ';')
        ++at;
    if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        value = kReplacementCharacter;
    CharacterReference reference { {}, at };
    appendUTF8(reference.text, HTMLNamedReferences::remappedControl(value));
    return reference;
}

std::optional<std::string_view> namedReferenceText(std::string_view name)
{
    auto entries = HTMLNamedReferences::entries();
    auto found = std::lower_bound(entries.begin(), entries.end(), name,
        [](const HTMLNamedReferences::Entry& entry, std::string_view key) { return entry.name < key; });
    if (found == entries.end() || found->name != name)
        return std::nullopt;
    return found->text;
}

// The character reference at the start of `text` (which begins with "&"), or nothing when the
// "&" stands for itself. A name needs its ";", except the legacy ones that browsers also take
// without it, the longest that starts the name ("&notin" is "¬in").
std::optional<CharacterReference> characterReference(std::string_view text)
{
    if (text.size() > 1 && text[1] == '#')
        return numericReference(text);
    // No name is longer than the longest in the table, so the look-ahead is bounded.
    size_t end = 1;
    while (end < text.size() && end <= HTMLNamedReferences::longestName
        && (isASCIILetter(text[end]) || isASCIIDigit(text[end])))
        ++end;
    if (end < text.size() && text[end] == ';') {
        if (auto found = namedReferenceText(text.substr(1, end)))
            return CharacterReference { std::string(*found), end + 1 };
    }
    for (size_t length = std::min(end - 1, HTMLNamedReferences::longestNameWithoutSemicolon); length; --length) {
        if (auto found = namedReferenceText(text.substr(1, length)))
            return CharacterReference { std::string(*found), length + 1 };
    }
    return std::nullopt;
}

class Reader {
public:
    explicit Reader(std::string_view html)
        : m_html(html)
    {
    }

    WebViewDocument read()
    {
        size_t at = 0;
        while (at < m_html.size() && !m_document.isTruncated) {
            char c = m_html[at];
            if (c == '<') {
                at = readMarkup(at);
            } else if (c == '&') {
                auto reference = characterReference(m_html.substr(at));
                if (!reference) {
                    appendText("&");
                    ++at;
                    continue;
                }
                // A soft hyphen only marks where a word may be broken; the layout never breaks there.
                if (reference->text != "\u00ad")
                    appendText(reference->text);
                at += reference->length;
            } else if (isSpace(c)) {
                endWord();
                m_spacePending = true;
                ++at;
            } else {
                size_t length = 1;
                while (at + length < m_html.size() && (static_cast<unsigned char>(m_html[at + length]) & 0xc0) == 0x80)
                    ++length;
                appendText(m_html.substr(at, length));
                at += length;
            }
        }
        endBlock();
        return std::move(m_document);
    }

private:
    struct ListLevel {
        bool isOrdered { false };
        int count { 0 };
    };
    // Lists nested deeper than this are read as lying at this depth.
    static constexpr size_t kMaximumListDepth = 8;

    // Reads the markup starting at `at` (a "<") and answers where the text goes on.
    size_t readMarkup(size_t at)
    {
        auto rest = m_html.substr(at);
        if (rest.starts_with("<!--")) {
            auto end = m_html.find("-->", at + 4);
            return end == std::string_view::npos ? m_html.size() : end + 3;
        }
        bool isEndTag = rest.size() > 1 && rest[1] == '/';
        size_t nameStart = at + (isEndTag ? 2 : 1);
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            auto end = m_html.find('>', at);
            return end == std::string_view::npos ? m_html.size() : end + 1;
        }
        if (nameStart >= m_html.size() || !isASCIILetter(m_html[nameStart])) {
            appendText("<");
            return at + 1;
        }
        size_t nameEnd = nameStart;
        std::string name;
        while (nameEnd < m_html.size() && (isASCIILetter(m_html[nameEnd]) || isASCIIDigit(m_html[nameEnd]))) {
            if (name.size() < 16)
                name.push_back(lowered(m_html[nameEnd]));
            ++nameEnd;
        }
        bool hasHref = false;
        size_t end = readAttributes(nameEnd, hasHref);
        if (isEndTag)
            endElement(name);
        else
            startElement(name, hasHref);
        if (!isEndTag && isOneOf(name, kSkippedElements))
            return skipContent(name, end);
        return end;
    }

    // Reads the attributes up to the tag's ">" (quoted values may hold one) and answers the
    // position after it.
    size_t readAttributes(size_t at, bool& hasHref)
    {
        while (at < m_html.size()) {
            char c = m_html[at];
            if (c == '>')
                return at + 1;
            if (isSpace(c) || c == '/') {
                ++at;
                continue;
            }
            size_t nameStart = at;
            while (at < m_html.size() && !isSpace(m_html[at]) && m_html[at] != '=' && m_html[at] != '>'
                && m_html[at] != '/')
                ++at;
            auto attributeName = m_html.substr(nameStart, at - nameStart);
            if (attributeName.size() == 4 && lowered(attributeName[0]) == 'h' && lowered(attributeName[1]) == 'r'
                && lowered(attributeName[2]) == 'e' && lowered(attributeName[3]) == 'f')
                hasHref = true;
            while (at < m_html.size() && isSpace(m_html[at]))
                ++at;
            if (at >= m_html.size() || m_html[at] != '=')
                continue;
            ++at;
            while (at < m_html.size() && isSpace(m_html[at]))
                ++at;
            if (at < m_html.size() && (m_html[at] == '"' || m_html[at] == '\'')) {
                auto close = m_html.find(m_html[at], at + 1);
                at = close == std::string_view::npos ? m_html.size() : close + 1;
            } else {
                while (at < m_html.size() && !isSpace(m_html[at]) && m_html[at] != '>')
                    ++at;
            }
        }
        return m_html.size();
    }

    // Skips the content of an element that holds no page text, up to and past its end tag.
    size_t skipContent(std::string_view name, size_t at)
    {
        while (at < m_html.size()) {
            auto open = m_html.find("</", at);
            if (open == std::string_view::npos)
                return m_html.size();
            auto candidate = m_html.substr(open + 2, name.size());
            bool matches = candidate.size() == name.size();
            for (size_t i = 0; matches && i < name.size(); ++i)
                matches = lowered(candidate[i]) == name[i];
            size_t after = open + 2 + name.size();
            if (matches && (after >= m_html.size() || !isASCIILetter(m_html[after]))) {
                auto close = m_html.find('>', after);
                return close == std::string_view::npos ? m_html.size() : close + 1;
            }
            at = open + 2;
        }
        return m_html.size();
    }

    void startElement(const std::string& name, bool hasHref)
    {
        if (name == "br") {
            endWord();
            if (m_block && !m_block->words.empty() && spend(1))
                m_block->words.push_back({ {}, false, false, false, true });
            m_spacePending = false;
            return;
        }
        if (name == "b" || name == "strong") {
            endWord();
            ++m_boldDepth;
            return;
        }
        if (name == "a") {
            endWord();
            // An anchor without an address is no link; it is still counted so its end tag balances.
            m_anchors.push_back(hasHref);
            m_openLinks += hasHref ? 1 : 0;
            return;
        }
        if (name == "td" || name == "th") {
            endWord();
            m_spacePending = true;
            return;
        }
        if (!isOneOf(name, kBlockElements))
            return;
        endBlock();
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
            m_headingLevel = name[1] - '0';
        if (name == "ul" || name == "ol") {
            if (m_lists.size() < kMaximumListDepth)
                m_lists.push_back({ name == "ol", 0 });
            else
                ++m_listsTooDeep;
        }
        if (name == "li") {
            if (m_lists.empty()) {
                m_marker = "\u2022";
            } else {
                auto& list = m_lists.back();
                ++list.count;
                m_marker = list.isOrdered ? std::to_string(list.count) + "." : std::string("\u2022");
            }
        }
    }

    void endElement(const std::string& name)
    {
        if (name == "b" || name == "strong") {
            endWord();
            m_boldDepth = std::max(0, m_boldDepth - 1);
            return;
        }
        if (name == "a") {
            endWord();
            if (!m_anchors.empty()) {
                m_openLinks -= m_anchors.back() ? 1 : 0;
                m_anchors.pop_back();
            }
            return;
        }
        if (!isOneOf(name, kBlockElements))
            return;
        endBlock();
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
            m_headingLevel = 0;
        if (name == "ul" || name == "ol") {
            if (m_listsTooDeep)
                --m_listsTooDeep;
            else if (!m_lists.empty())
                m_lists.pop_back();
            m_marker.reset();
        }
        if (name == "li")
            m_marker.reset();
    }

    bool isInLink() const { return m_openLinks > 0; }

    // Takes `bytes` from what may still be kept; false once the page's text is full.
    bool spend(size_t bytes)
    {
        if (m_kept + bytes > WebViewDocument::maximumTextLength) {
            m_document.isTruncated = true;
            return false;
        }
        m_kept += bytes;
        return true;
    }

    void appendText(std::string_view text)
    {
        if (spend(text.size()))
            m_word.append(text);
    }

    void endWord()
    {
        if (m_word.empty())
            return;
        if (!m_block) {
            m_block.emplace();
            m_block->headingLevel = m_headingLevel;
            m_block->kind = m_headingLevel ? WebViewDocument::BlockKind::Heading
                : m_marker                 ? WebViewDocument::BlockKind::ListItem
                                           : WebViewDocument::BlockKind::Paragraph;
            m_block->listDepth = static_cast<int>(m_lists.size() + m_listsTooDeep);
            // Only a list item's first block carries its marker.
            if (m_marker)
                m_block->marker = std::exchange(*m_marker, std::string());
        }
        bool followsSpace = m_spacePending && !m_block->words.empty();
        m_block->words.push_back({ std::move(m_word), m_boldDepth > 0, isInLink(), followsSpace, false });
        m_word.clear();
        m_spacePending = false;
    }

    void endBlock()
    {
        endWord();
        if (m_block) {
            while (!m_block->words.empty() && m_block->words.back().breaksLine)
                m_block->words.pop_back();
            m_document.blocks.push_back(std::move(*m_block));
            m_block.reset();
        }
        m_spacePending = false;
    }

    std::string_view m_html;
    WebViewDocument m_document;
    std::optional<WebViewDocument::Block> m_block;
    std::string m_word;
    bool m_spacePending { false };
    size_t m_kept { 0 };
    int m_boldDepth { 0 };
    int m_headingLevel { 0 };
    // Whether each open anchor has an address; pages leave many unclosed, so the links among
    // them are counted rather than searched for at every word.
    std::vector<bool> m_anchors;
    size_t m_openLinks { 0 };
    std::vector<ListLevel> m_lists;
    size_t m_listsTooDeep { 0 };
    std::optional<std::string> m_marker;
};

} // namespace

WebViewDocument WebViewDocument::fromHTML(std::string_view html)
{
    if (isValidUTF8(html))
        return Reader(html).read();
    auto repaired = utf8String(utf16String(html));
    return Reader(repaired).read();
}

std::string WebViewDocument::plainText() const
{
    std::string text;
    for (const auto& block : blocks) {
        if (!text.empty())
            text += "\n";
        if (!block.marker.empty())
            text += block.marker + " ";
        for (const auto& word : block.words) {
            if (word.breaksLine)
                text += "\n";
            else
                text += (word.followsSpace ? " " : "") + word.text;
        }
    }
    return text;
}

namespace {

constexpr double kMargin = 8;
constexpr double kListIndent = 22;
constexpr double kBodySize = 14;

Color linkColor() { return Color::fromBytes(0, 122, 255); }

Font fontFor(const WebViewDocument::Block& block, const WebViewDocument::Word& word)
{
    if (block.kind == WebViewDocument::BlockKind::Heading) {
        constexpr std::array<double, 6> sizes { 22, 19, 17, 15, 14, 13 };
        return Font::boldSystemFontOfSize(sizes[static_cast<size_t>(std::clamp(block.headingLevel, 1, 6) - 1)]);
    }
    return word.isBold ? Font::boldSystemFontOfSize(kBodySize) : Font::systemFontOfSize(kBodySize);
}

// The space above a block: headings stand apart, items of one list sit close together.
double spaceBefore(const WebViewDocument::Block& block, const WebViewDocument::Block* previous)
{
    if (!previous)
        return 0;
    if (block.kind == WebViewDocument::BlockKind::Heading)
        return 14;
    if (block.kind == WebViewDocument::BlockKind::ListItem && previous->kind == WebViewDocument::BlockKind::ListItem)
        return 4;
    return 10;
}

// Widths of the texts measured for one layout, so a word that comes back is measured once. The
// texts come from the page, so they are kept in an ordered map: no crafted set of words can make
// its look-ups slow.
class Measure {
public:
    double width(std::string_view text, const Font& font)
    {
        auto& cache = m_widths[font.faceDescription()];
        auto found = cache.find(text);
        if (found != cache.end())
            return found->second;
        double width = sizeWithFont(std::string(text), font).width;
        cache.emplace(text, width);
        return width;
    }

private:
    KeyedStringMap<std::map<std::string, double, std::less<>>> m_widths;
};

struct Prefix {
    size_t length { 0 };
    double width { 0 };
};

// The longest start of `text`, cut between characters, that fits in `room`, with its width; at
// least one character. The candidates grow by doubling before they are halved, so what is
// measured stays within about twice what fits: a long word costs each line what the line holds,
// not what is left of the word.
Prefix fittingPrefix(std::string_view text, const Font& font, double room, Measure& measure)
{
    // cuts[i] is the byte length of the first i + 1 characters, found only as far as needed.
    std::vector<size_t> cuts;
    size_t at = 0;
    auto extendTo = [&](size_t count) {
        while (cuts.size() < count && at < text.size()) {
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
                ++at;
            cuts.push_back(at);
        }
    };
    auto prefix = [&](size_t index) {
        return Prefix { cuts[index], measure.width(text.substr(0, cuts[index]), font) };
    };

    extendTo(1);
    Prefix fits = prefix(0);
    if (fits.width > room)
        return fits;
    size_t fitsIndex = 0;
    size_t tooLongIndex = 0;
    while (true) {
        size_t index = fitsIndex * 2 + 1;
        extendTo(index + 1);
        index = std::min(index, cuts.size() - 1);
        if (index == fitsIndex)
            return fits;
        auto candidate = prefix(index);
        if (candidate.width > room) {
            tooLongIndex = index;
            break;
        }
        fits = candidate;
        fitsIndex = index;
    }
    while (tooLongIndex - fitsIndex > 1) {
        size_t middle = fitsIndex + (tooLongIndex - fitsIndex) / 2;
        auto candidate = prefix(middle);
        if (candidate.width <= room) {
            fits = candidate;
            fitsIndex = middle;
        } else {
            tooLongIndex = middle;
        }
    }
    return fits;
}

} // namespace

WebViewPageLayout WebViewPageLayout::layout(const WebViewDocument& document, const Rect& area)
{
    WebViewPageLayout result;
    Measure measure;
    double y = area.minY() + kMargin;
    const WebViewDocument::Block* previous = nullptr;
    for (const auto& block : document.blocks) {
        y += spaceBefore(block, previous);
        previous = &block;
        if (y >= area.maxY())
            break;
        double indent = kListIndent * std::min(block.listDepth, 4);
        double left = area.minX() + kMargin + indent;
        double right = std::max(left + 1, area.maxX() - kMargin);
        auto blockFont = fontFor(block, {});
        double lineHeight = blockFont.lineHeight();
        if (!block.marker.empty()) {
            double markerWidth = measure.width(block.marker, blockFont);
            result.words.push_back({ block.marker, Rect(left - markerWidth - 6, y, markerWidth + 2, lineHeight),
                blockFont, Color::blackColor() });
        }
        double x = left;
        bool lineHasWords = false;
        auto newLine = [&] {
            y += lineHeight;
            x = left;
            lineHasWords = false;
        };
        for (const auto& word : block.words) {
            if (y >= area.maxY())
                break;
            if (word.breaksLine) {
                newLine();
                continue;
            }
            auto font = fontFor(block, word);
            auto color = word.isLink ? linkColor() : Color::blackColor();
            double space = word.followsSpace && lineHasWords ? measure.width(" ", font) : 0;
            double width = measure.width(word.text, font);
            if (lineHasWords && x + space + width > right) {
                newLine();
                space = 0;
            }
            std::string_view text = word.text;
            // A word longer than a whole line is cut between characters over as many lines as it needs.
            if (width > right - x) {
                while (!text.empty() && y < area.maxY()) {
                    auto cut = fittingPrefix(text, font, right - x, measure);
                    if (cut.length == text.size()) {
                        width = cut.width;
                        break;
                    }
                    result.words.push_back({ std::string(text.substr(0, cut.length)),
                        Rect(x, y, cut.width + 2, lineHeight), font, color });
                    text.remove_prefix(cut.length);
                    newLine();
                }
            }
            if (text.empty() || y >= area.maxY())
                continue;
            x += space;
            result.words.push_back({ std::string(text), Rect(x, y, width + 2, lineHeight), font, color });
            x += width;
            lineHasWords = true;
        }
        y += lineHeight;
    }
    return result;
}

} // namespace platform
