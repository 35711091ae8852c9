#pragma once

#include "platform/intl/UnicodeText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/uversion.h>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace platform {

// One match: the whole match first, then each capture group (nothing for a group that took no
// part). Ranges are byte ranges of the searched UTF-8 text.
struct RegularExpressionMatch {
    std::vector<std::optional<TextRange>> ranges;

    TextRange range() const { return *ranges.front(); }
    size_t numberOfRanges() const { return ranges.size(); }
    std::optional<TextRange> rangeAtIndex(size_t index) const
    {
        return index < ranges.size() ? ranges[index] : std::nullopt;
    }
    // The text of a range of `text` (the text that was searched); empty for a group without a match.
    std::string substring(std::string_view text, size_t index = 0) const;
};

// A regular expression in ICU syntax, matched against UTF-8 texts. Compiled once; may be used from
// several threads.
class RegularExpression {
public:
    enum Option : uint32_t {
        CaseInsensitive = 1 << 0,
        AllowCommentsAndWhitespace = 1 << 1,
        IgnoreMetacharacters = 1 << 2,
        DotMatchesLineSeparators = 1 << 3,
        AnchorsMatchLines = 1 << 4,
        UseUnixLineSeparators = 1 << 5,
        UseUnicodeWordBoundaries = 1 << 6,
    };

    // Nothing for a pattern that does not compile; `errorDescription` then says why and where.
    static std::optional<RegularExpression> create(
        std::string_view pattern, uint32_t options = 0, std::string* errorDescription = nullptr);

    const std::string& pattern() const { return m_pattern; }
    uint32_t options() const { return m_options; }
    size_t numberOfCaptureGroups() const;

    // Matches within `range` of the text when one is given, else within the whole text.
    std::vector<RegularExpressionMatch> matchesInString(
        std::string_view text, std::optional<TextRange> range = std::nullopt) const;
    std::optional<RegularExpressionMatch> firstMatchInString(
        std::string_view text, std::optional<TextRange> range = std::nullopt) const;
    size_t numberOfMatchesInString(std::string_view text) const;
    // Every match replaced by the template, where "$1" stands for the first group's text and "\$"
    // for a dollar sign.
    std::string stringByReplacingMatchesInString(std::string_view text, std::string_view replacementTemplate) const;

    // A pattern that matches the text literally.
    static std::string escapedPatternForString(std::string_view);
    // A template that inserts the text literally.
    static std::string escapedTemplateForString(std::string_view);

private:
    RegularExpression(std::string pattern, uint32_t options, std::shared_ptr<const icu::RegexPattern>);

    std::string m_pattern;
    uint32_t m_options { 0 };
    std::shared_ptr<const icu::RegexPattern> m_compiled;
};

} // namespace platform
