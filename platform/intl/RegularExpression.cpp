/*
 * Wraps ICU regular expressions for UTF-8 text. `create` compiles a pattern once, and each search
 * makes its own matcher from it, so searches share no changing state. The searches run through
 * forEachMatch, which reads the text in place and reports byte ranges, and their callbacks decide
 * whether to go on. Replacement works on a UTF-16 copy instead, because it returns text and needs
 * no byte positions. ICU failures during a search end it quietly, with the matches found so far.
 */
#include "platform/intl/RegularExpression.h"

#include "platform/intl/ICUString.h"

#include "platform/base/Format.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace platform {

namespace {

    // The option bits have their own numbering, so each is translated by name; bits outside the
    // enum are dropped.
    uint32_t icuFlags(uint32_t options)
    {
        uint32_t flags = 0;
        if (options & RegularExpression::CaseInsensitive)
            flags |= UREGEX_CASE_INSENSITIVE;
        if (options & RegularExpression::AllowCommentsAndWhitespace)
            flags |= UREGEX_COMMENTS;
        if (options & RegularExpression::IgnoreMetacharacters)
            flags |= UREGEX_LITERAL;
        if (options & RegularExpression::DotMatchesLineSeparators)
            flags |= UREGEX_DOTALL;
        if (options & RegularExpression::AnchorsMatchLines)
            flags |= UREGEX_MULTILINE;
        if (options & RegularExpression::UseUnixLineSeparators)
            flags |= UREGEX_UNIX_LINES;
        if (options & RegularExpression::UseUnicodeWordBoundaries)
            flags |= UREGEX_UWORD;
        return flags;
    }

    // Runs `function` with each match of the pattern in the UTF-8 text, read in place so that every
    // index the matcher gives is a byte offset; stops when it answers false.
    template <typename Function>
    void forEachMatch(
        const icu::RegexPattern& pattern, std::string_view text, std::optional<TextRange> range, Function&& function)
    {
        UErrorCode status = U_ZERO_ERROR;
        // The UText refers to the caller's bytes without copying them, so `text` must stay alive
        // and unchanged until the close below.
        UText* input = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
        if (U_SUCCESS(status)) {
            matcher->reset(input);
            if (range) {
                // The length is cut to what remains before it is added, so a huge length can't
                // overflow: with 10 bytes of text, location 4 and the largest size_t give 4 to 10.
                // A location past the end gives an empty region there.
                auto start = std::min(range->location, text.size());
                auto limit = std::min(start + std::min(range->length, text.size() - start), text.size());
                // ICU's default anchoring bounds apply, so "^" and "$" match at the ends of the
                // region, not just at those of the whole text.
                matcher->region(
                    static_cast<int64_t>(start), static_cast<int64_t>(limit), static_cast<int64_t>(start), status);
            }
        }
        // After an empty match ICU moves forward by itself, so a pattern such as "a*" still comes
        // to an end.
        while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
            RegularExpressionMatch match;
            // groupCount leaves out group 0, the whole match, hence "<=": two groups give three
            // entries.
            for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
                int64_t start = matcher->start64(group, status);
                int64_t end = matcher->end64(group, status);
                // ICU reports -1 for a group that took no part. An empty entry keeps the later
                // indexes in place: "(a)|(b)" on "b" gives the match, nothing, then "b".
                if (U_FAILURE(status) || start < 0)
                    match.ranges.emplace_back(std::nullopt);
                else
                    match.ranges.emplace_back(
                        TextRange { static_cast<size_t>(start), static_cast<size_t>(end - start) });
            }
            if (!function(std::move(match)))
                break;
        }
        // The matcher reads from the UText, so it is destroyed before the UText is closed.
        matcher.reset();
        utext_close(input);
    }

} // namespace

std::string RegularExpressionMatch::substring(std::string_view text, size_t index) const
{
    auto part = rangeAtIndex(index);
    // substr throws when the location lies past the end, which can happen if `text` is not the
    // searched one; an overlong length is merely cut.
    if (!part || part->location > text.size())
        return {};
    return std::string(text.substr(part->location, part->length));
}

// `create` calls this with a pattern that compiled, which is why the methods dereference
// m_compiled unchecked. Copies share the compiled pattern.
RegularExpression::RegularExpression(
    std::string pattern, uint32_t options, std::shared_ptr<const icu::RegexPattern> compiled)
    : m_pattern(std::move(pattern))
    , m_options(options)
    , m_compiled(std::move(compiled))
{
}

std::optional<RegularExpression> RegularExpression::create(
    std::string_view pattern, uint32_t options, std::string* errorDescription)
{
    UParseError parseError {};
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuString(pattern), icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !compiled) {
        // The description is written on failure alone; after a success the caller's string is
        // untouched.
        if (errorDescription) {
            *errorDescription = format("The pattern \"%s\" is invalid: %s at offset %d.", std::string(pattern),
                u_errorName(status), parseError.offset);
        }
        return std::nullopt;
    }
    return RegularExpression(std::string(pattern), options, std::move(compiled));
}

size_t RegularExpression::numberOfCaptureGroups() const
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU gives the group count on a matcher, so one is made without input just to ask. A failure
    // reads as 0, the same as a pattern without groups.
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->matcher(status));
    return U_SUCCESS(status) ? static_cast<size_t>(matcher->groupCount()) : 0;
}

std::vector<RegularExpressionMatch> RegularExpression::matchesInString(
    std::string_view text, std::optional<TextRange> range) const
{
    std::vector<RegularExpressionMatch> matches;
    forEachMatch(*m_compiled, text, range, [&](RegularExpressionMatch match) {
        matches.push_back(std::move(match));
        return true;
    });
    return matches;
}

std::optional<RegularExpressionMatch> RegularExpression::firstMatchInString(
    std::string_view text, std::optional<TextRange> range) const
{
    std::optional<RegularExpressionMatch> first;
    forEachMatch(*m_compiled, text, range, [&](RegularExpressionMatch match) {
        first = std::move(match);
        // Answering false ends the search after the first match, so the rest of the text isn't
        // scanned.
        return false;
    });
    return first;
}

size_t RegularExpression::numberOfMatchesInString(std::string_view text) const
{
    size_t count = 0;
    forEachMatch(*m_compiled, text, std::nullopt, [&](RegularExpressionMatch) {
        ++count;
        return true;
    });
    return count;
}

std::string RegularExpression::stringByReplacingMatchesInString(
    std::string_view text, std::string_view replacementTemplate) const
{
    auto input = icuString(text);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to `input`, which is why the converted text is a named local
    // that outlives it.
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->matcher(input, status));
    if (U_FAILURE(status))
        return std::string(text);
    auto replaced = matcher->replaceAll(icuString(replacementTemplate), status);
    // A template that names a group the pattern lacks, such as "$3" with one group, fails here on
    // a match, and the text comes back unchanged.
    if (U_FAILURE(status))
        return std::string(text);
    std::string result;
    replaced.toUTF8String(result);
    return result;
}

std::string RegularExpression::escapedPatternForString(std::string_view text)
{
    // A backslash before any ASCII character other than a letter or digit makes it literal in ICU
    // syntax, also with comments and white space allowed.
    std::string escaped;
    escaped.reserve(text.size() * 2);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bool isPlain
            = byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!isPlain)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string RegularExpression::escapedTemplateForString(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // Backslash and dollar are the two characters with a meaning in an ICU template: "$5"
        // becomes "\$5" and is inserted as a price, not as group 5.
        if (c == '\\' || c == '$')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace platform
