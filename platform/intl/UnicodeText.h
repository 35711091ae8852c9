#pragma once

#include "platform/values/UTF8.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Text helpers over UTF-8 strings that behave as the platform's string operations did. Where the
// platform counted a text's length or cut it at an index, it counted UTF-16 units, so a character
// outside the basic plane (most emoji) counts 2; those operations here count the same way. Bytes
// that are not valid UTF-8 count as one replacement character each.

// Ill-formed bytes become U+FFFD.
std::u16string utf16String(std::string_view);
// Unpaired surrogates become U+FFFD.
std::string utf8String(std::u16string_view);

// The platform's `length`: the number of UTF-16 units.
size_t utf16Length(std::string_view);

// Cuts at UTF-16 unit indexes. An index or range past the end raises "NSRangeException", as the
// platform did. A cut that falls between the two halves of a surrogate pair moves back to the start
// of that character, so no half character is ever produced.
std::string substringToIndex(std::string_view, size_t index);
std::string substringFromIndex(std::string_view, size_t index);
std::string substringWithRange(std::string_view, size_t location, size_t length);

// User-perceived characters: a letter with its combining marks, a flag, an emoji sequence.
size_t composedCharacterCount(std::string_view);
// The first `count` user-perceived characters, or the whole text when it has fewer.
std::string prefixOfComposedCharacters(std::string_view, size_t count);

// White space: the Unicode space separators and tab. Line breaks: U+000A to U+000D, U+0085,
// U+2028 and U+2029.
bool isWhitespace(char32_t);
bool isWhitespaceOrNewline(char32_t);
std::string trimWhitespace(std::string_view);
std::string trimWhitespaceAndNewlines(std::string_view);

// Case mapping independent of the current locale, as the platform's plain operations were.
std::string uppercaseString(std::string_view);
std::string lowercaseString(std::string_view);
// The first letter of every word (a run between white space or line breaks) upper-cased, the rest
// lower-cased.
std::string capitalizedString(std::string_view);

enum class ComparisonResult { OrderedAscending = -1, OrderedSame = 0, OrderedDescending = 1 };

// Compares the case-folded texts in UTF-16 order.
ComparisonResult caseInsensitiveCompare(std::string_view, std::string_view);
bool equalsIgnoringCase(std::string_view, std::string_view);

// A part of a UTF-8 text, in bytes.
struct TextRange {
    size_t location { 0 };
    size_t length { 0 };
    bool operator==(const TextRange&) const = default;
};

// The first place where `search` occurs in `text` when both are case-folded ("STRASSE" finds
// "straße"); a match always covers whole characters of `text`. An empty search finds nothing.
std::optional<TextRange> rangeOfStringIgnoringCase(std::string_view text, std::string_view search);
bool containsStringIgnoringCase(std::string_view text, std::string_view search);

} // namespace platform
