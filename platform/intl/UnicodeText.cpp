/*
 * Cuts, trims, converts, recases and searches UTF-8 text. Most functions run on forEachCharacter,
 * which decodes one code point at a time and reports the bytes it came from, so results can be
 * copied out of the original text. Substring indexes count UTF-16 units and are turned into byte
 * offsets first, while composed characters are counted with ICU's break iterator and found ranges
 * are given in bytes. Case mapping goes through ICU strings in the root locale.
 */
#include "platform/intl/UnicodeText.h"

#include "platform/intl/ICUString.h"
#include "platform/intl/UnicodeCharacters.h"

#include "platform/base/Exception.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <vector>

namespace platform {

namespace {

    constexpr char32_t kReplacementCharacter = 0xFFFD;

    // One decoded character of a UTF-8 text and the bytes it came from.
    struct DecodedCharacter {
        char32_t value;
        size_t start;
        // One past the last byte, so end - start is the character's length in the source text.
        size_t end;
    };

    template <typename Function> void forEachCharacter(std::string_view text, Function&& function)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        int64_t length = static_cast<int64_t>(text.size());
        int64_t index = 0;
        while (index < length) {
            int64_t start = index;
            UChar32 c;
            // Moves index past at least one byte, so the loop ends even on ill-formed input. Such
            // bytes give a negative c and are reported as U+FFFD, but start and end still span the
            // original bytes, so a caller that copies by range keeps them unchanged.
            U8_NEXT(bytes, index, length, c);
            char32_t value = c < 0 ? kReplacementCharacter : static_cast<char32_t>(c);
            if (!function(DecodedCharacter { value, static_cast<size_t>(start), static_cast<size_t>(index) }))
                return;
        }
    }

    size_t utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

    // The byte offset of a UTF-16 index, moved back to the start of the character that holds it.
    // Nothing when the index lies past the end.
    std::optional<size_t> byteOffsetOfUTF16Index(std::string_view text, size_t index)
    {
        // In "a🌧b" the cloud holds units 1 and 2, so index 2 gives byte 1, where the cloud starts.
        // Index 4 equals the total and gives the text's size, 6; index 5 gives nothing.
        size_t units = 0;
        std::optional<size_t> offset;
        forEachCharacter(text, [&](const DecodedCharacter& character) {
            size_t next = units + utf16Units(character.value);
            if (index < next) {
                offset = character.start;
                return false;
            }
            units = next;
            return true;
        });
        if (offset)
            return offset;
        if (index == units)
            return text.size();
        return std::nullopt;
    }

    // Does not return, which lets callers dereference their offsets after the check. The lengths
    // reported are in UTF-16 units, like the indexes callers pass.
    [[noreturn]] void raiseRangeException(const char* operation, size_t location, size_t length, size_t textLength)
    {
        Exception::raise(NSRangeException, "-[NSString %s]: Range {%lu, %lu} out of bounds; string length %lu",
            operation, location, length, textLength);
    }

    struct BreakIteratorDeleter {
        void operator()(icu::BreakIterator* iterator) const { delete iterator; }
    };

    // Calls `function` with the byte offset of every boundary between user-perceived characters after
    // the start, until it answers false.
    template <typename Function> void forEachCharacterBoundary(std::string_view text, Function&& function)
    {
        UErrorCode status = U_ZERO_ERROR;
        // A UText opened on UTF-8 is indexed in bytes, so the iterator's boundaries are byte
        // offsets into text and need no conversion.
        UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        std::unique_ptr<icu::BreakIterator, BreakIteratorDeleter> iterator(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status))
            iterator->setText(utext, status);
        if (U_SUCCESS(status)) {
            // The iterator begins at 0, so next() first gives the end of the first character.
            // Empty text gives DONE at once, and a failed status skips the loop, so function is
            // not called in either case.
            for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE;
                 boundary = iterator->next()) {
                if (!function(static_cast<size_t>(boundary)))
                    break;
            }
        }
        // The iterator goes first, while the UText it was set to is still open.
        iterator.reset();
        utext_close(utext);
    }

    template <typename Predicate> std::string trim(std::string_view text, Predicate&& isTrimmed)
    {
        // A byte below 0x80 is a whole character in UTF-8, never part of another's sequence, so the
        // ends are cut byte by byte while they are such characters: most texts start and end with
        // one that stays and are taken without decoding the rest. Only a text that begins or ends,
        // once cut, outside ASCII has its characters decoded between those ends.
        auto isASCII = [](char byte) { return static_cast<unsigned char>(byte) < 0x80; };
        size_t start = 0;
        size_t end = text.size();
        while (start < end && isASCII(text[start]) && isTrimmed(static_cast<char32_t>(text[start])))
            ++start;
        while (end > start && isASCII(text[end - 1]) && isTrimmed(static_cast<char32_t>(text[end - 1])))
            --end;
        if (start == end)
            return {};
        if (isASCII(text[start]) && isASCII(text[end - 1]))
            return std::string(text.substr(start, end - start));
        // Keeps everything from the first character that stays to the last, so spaces between
        // words survive. A no-break space followed by a is the bytes C2 A0 61: first becomes 2,
        // last 3, and "a" is returned.
        text = text.substr(start, end - start);
        std::optional<size_t> first;
        size_t last = 0;
        forEachCharacter(text, [&](const DecodedCharacter& character) {
            if (!isTrimmed(character.value)) {
                if (!first)
                    first = character.start;
                last = character.end;
            }
            return true;
        });
        if (!first)
            return {};
        return std::string(text.substr(*first, last - *first));
    }

} // namespace

std::u16string utf16String(std::string_view text)
{
    std::u16string result;
    // The byte count is enough room: no character takes more UTF-16 units than UTF-8 bytes.
    result.reserve(text.size());
    forEachCharacter(text, [&](const DecodedCharacter& character) {
        // Characters above U+FFFF need a surrogate pair: U+1F327 becomes D83C DF27.
        if (character.value > 0xFFFF) {
            result += static_cast<char16_t>(U16_LEAD(character.value));
            result += static_cast<char16_t>(U16_TRAIL(character.value));
        } else
            result += static_cast<char16_t>(character.value);
        return true;
    });
    return result;
}

std::string utf8String(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    size_t index = 0;
    while (index < text.size()) {
        char32_t c = text[index++];
        // A lead surrogate takes the next unit with it only when that unit is a trail. A surrogate
        // left alone has no UTF-8 form and becomes U+FFFD.
        if (U16_IS_LEAD(c) && index < text.size() && U16_IS_TRAIL(text[index]))
            c = U16_GET_SUPPLEMENTARY(c, text[index++]);
        else if (U16_IS_SURROGATE(c))
            c = kReplacementCharacter;
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        // This macro checks neither the buffer nor the value; the buffer has room for the longest
        // sequence, and surrogates were replaced above.
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        result.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    }
    return result;
}

size_t utf16Length(std::string_view text)
{
    size_t units = 0;
    forEachCharacter(text, [&](const DecodedCharacter& character) {
        units += utf16Units(character.value);
        return true;
    });
    return units;
}

std::string substringToIndex(std::string_view text, size_t index)
{
    // An index inside a surrogate pair moves back to the pair's start, here and in
    // substringFromIndex alike. The two results for one index therefore join up to the whole text,
    // with the split character in the second.
    auto end = byteOffsetOfUTF16Index(text, index);
    if (!end)
        raiseRangeException("substringToIndex:", index, 0, utf16Length(text));
    return std::string(text.substr(0, *end));
}

std::string substringFromIndex(std::string_view text, size_t index)
{
    auto start = byteOffsetOfUTF16Index(text, index);
    if (!start)
        raiseRangeException("substringFromIndex:", index, 0, utf16Length(text));
    return std::string(text.substr(*start));
}

std::string substringWithRange(std::string_view text, size_t location, size_t length)
{
    auto start = byteOffsetOfUTF16Index(text, location);
    std::optional<size_t> end;
    // The sum is formed only when it cannot wrap round; a wrapped one could pass for a valid
    // index.
    if (start && length <= SIZE_MAX - location)
        end = byteOffsetOfUTF16Index(text, location + length);
    // A bad start leaves end empty too, so this one check covers both. In "a🌧b" the range {1, 2}
    // gives the cloud, while {1, 1} gives an empty string, as both ends move back to byte 1.
    if (!end)
        raiseRangeException("substringWithRange:", location, length, utf16Length(text));
    return std::string(text.substr(*start, *end - *start));
}

size_t composedCharacterCount(std::string_view text)
{
    size_t count = 0;
    // There is one boundary after each user-perceived character, so an e followed by a combining
    // accent counts once.
    forEachCharacterBoundary(text, [&](size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string prefixOfComposedCharacters(std::string_view text, size_t count)
{
    size_t end = 0;
    size_t taken = 0;
    // The callback takes a character before it compares, so a count of 0 has to be kept out. A
    // count beyond the end takes the whole text.
    if (count) {
        forEachCharacterBoundary(text, [&](size_t boundary) {
            end = boundary;
            return ++taken < count;
        });
    }
    return std::string(text.substr(0, end));
}

// The separator category includes the no-break space but not the tab, which is a control character
// and is named apart. Line breaks do not count here.
bool isWhitespace(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isWhitespaceOrNewline(char32_t c)
{
    // These line breaks are control characters, so the category tests below would miss them.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return c == '\t' || type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimWhitespace(std::string_view text) { return trim(text, isWhitespace); }

std::string trimWhitespaceAndNewlines(std::string_view text) { return trim(text, isWhitespaceOrNewline); }

bool isLetterOrDecimalDigit(char32_t c)
{
    // Only decimal digits pass, in whatever script; ½ and combining accents are neither letters
    // nor decimal digits.
    return u_isalpha(static_cast<UChar32>(c)) || u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::string lettersAndDecimalDigits(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    forEachCharacter(text, [&](const DecodedCharacter& character) {
        if (isLetterOrDecimalDigit(character.value))
            result.append(text.substr(character.start, character.end - character.start));
        return true;
    });
    return result;
}

std::string uppercaseString(std::string_view text)
{
    // The root locale keeps the result the same on every device; under Turkish rules i would
    // become a dotted capital. The length may change, as ß becomes SS.
    return utf8FromICU(icuString(text).toUpper(icu::Locale::getRoot()));
}

std::string lowercaseString(std::string_view text)
{
    return utf8FromICU(icuString(text).toLower(icu::Locale::getRoot()));
}

std::string capitalizedString(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    size_t wordStart = 0;
    bool isInWord = false;
    // Writes the pending word, if there is one. Only whitespace ends a word, so "jean-luc PICARD"
    // becomes "Jean-luc Picard".
    auto appendWord = [&](size_t end) {
        if (!isInWord)
            return;
        auto word = icuString(text.substr(wordStart, end - wordStart));
        // Read as a whole code point, so a first letter outside the basic plane is not split;
        // U16_LENGTH then skips one or two units.
        UChar32 first = word.char32At(0);
        icu::UnicodeString rest = word.tempSubString(U16_LENGTH(first));
        result += utf8FromICU(icu::UnicodeString(u_totitle(first)));
        result += utf8FromICU(rest.toLower(icu::Locale::getRoot()));
        isInWord = false;
    };
    forEachCharacter(text, [&](const DecodedCharacter& character) {
        if (isWhitespaceOrNewline(character.value)) {
            appendWord(character.start);
            result.append(text.substr(character.start, character.end - character.start));
        } else if (!isInWord) {
            isInWord = true;
            wordStart = character.start;
        }
        return true;
    });
    // The last word has no whitespace after it to trigger its writing.
    appendWord(text.size());
    return result;
}

ComparisonResult caseInsensitiveCompare(std::string_view a, std::string_view b)
{
    // Compares case-folded text, so "Straße" and "STRASSE" are the same. Nothing is normalized: é
    // as one character differs from e with a combining accent.
    int8_t order = icuString(a).caseCompare(icuString(b), U_FOLD_CASE_DEFAULT);
    if (order < 0)
        return ComparisonResult::OrderedAscending;
    return order > 0 ? ComparisonResult::OrderedDescending : ComparisonResult::OrderedSame;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return caseInsensitiveCompare(a, b) == ComparisonResult::OrderedSame;
}

std::optional<TextRange> rangeOfStringIgnoringCase(std::string_view text, std::string_view search)
{
    // Both texts are folded character by character; each folded unit remembers the character of
    // `text` it came from, so a match can be required to start and end on whole characters.
    struct FoldedUnit {
        char32_t value;
        size_t characterStart;
        size_t characterEnd;
        // False for the second and later units of a character that folds to several, as ß does to
        // ss.
        bool isCharacterStart;
    };
    auto fold = [](std::string_view source) {
        std::vector<FoldedUnit> folded;
        forEachCharacter(source, [&](const DecodedCharacter& character) {
            icu::UnicodeString single(static_cast<UChar32>(character.value));
            single.foldCase(U_FOLD_CASE_DEFAULT);
            bool isFirst = true;
            for (int32_t i = 0; i < single.length(); i = single.moveIndex32(i, 1)) {
                folded.push_back(
                    { static_cast<char32_t>(single.char32At(i)), character.start, character.end, isFirst });
                isFirst = false;
            }
            return true;
        });
        return folded;
    };
    auto haystack = fold(text);
    auto needle = fold(search);
    // An empty search must stop here: with no units to match, the loop would read before or past
    // the folded text.
    if (needle.empty() || needle.size() > haystack.size())
        return std::nullopt;
    for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        if (!haystack[start].isCharacterStart)
            continue;
        size_t end = start + needle.size();
        // The match would end inside a character. Searching "aße" for "s" finds the first half of
        // the folded ß, but the unit after it belongs to the same ß, so there is no match.
        if (end < haystack.size() && !haystack[end].isCharacterStart)
            continue;
        bool isMatch = true;
        for (size_t i = 0; i < needle.size() && isMatch; ++i)
            isMatch = haystack[start + i].value == needle[i].value;
        if (isMatch) {
            size_t location = haystack[start].characterStart;
            // The range is measured in text, not in search: looking for "SS" in "Straße" gives {4,
            // 2}, the two bytes of ß.
            return TextRange { location, haystack[end - 1].characterEnd - location };
        }
    }
    return std::nullopt;
}

bool containsStringIgnoringCase(std::string_view text, std::string_view search)
{
    return rangeOfStringIgnoringCase(text, search).has_value();
}

} // namespace platform
