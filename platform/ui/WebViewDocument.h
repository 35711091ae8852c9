#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The readable text of a web page, as the stand-in web view shows it: headings, paragraphs and
// list items made of words, with bold and link words marked. Scripts, styles, the document's
// title, comments and pictures leave nothing. It is read without a tree, by one pass over the
// bytes, so any input (unclosed or stray tags, deep nesting) costs time in proportion to its size.
struct WebViewDocument {
    // Text kept beyond this many bytes is dropped; the page is shown up to there.
    static constexpr size_t maximumTextLength = 32 * 1024;

    struct Word {
        std::string text;
        bool isBold { false };
        bool isLink { false };
        // Separated from the word before it by white space (a break may fall there).
        bool followsSpace { false };
        // A forced line break (<br>) rather than a word.
        bool breaksLine { false };
    };
    enum class BlockKind { Paragraph, Heading, ListItem };
    struct Block {
        BlockKind kind { BlockKind::Paragraph };
        // 1 to 6 for a heading.
        int headingLevel { 0 };
        // How many lists the block lies in.
        int listDepth { 0 };
        // "•" or "3." on the first block of a list item.
        std::string marker;
        std::vector<Word> words;
    };

    std::vector<Block> blocks;
    // Whether text was dropped at `maximumTextLength`.
    bool isTruncated { false };

    // Character references are decoded as browsers decode them in text: every named one of HTML
    // and any numeric one, with "&#128;" to "&#159;" read as windows-1252. Bytes that are not
    // UTF-8 are read as replacement characters.
    static WebViewDocument fromHTML(std::string_view html);

    bool isEmpty() const { return blocks.empty(); }
    // The blocks' text, one line a block, words joined as they were spaced.
    std::string plainText() const;
};

// The words of a document placed for drawing in an area, from its top; words that would start
// below the area are left out. A word too long for a line is cut over lines, each measured for
// what it holds, so the work grows with the text and not with its square.
struct WebViewPageLayout {
    struct PlacedWord {
        std::string text;
        Rect frame;
        Font font;
        Color color;
    };
    std::vector<PlacedWord> words;

    static WebViewPageLayout layout(const WebViewDocument&, const Rect& area);
};

} // namespace platform
