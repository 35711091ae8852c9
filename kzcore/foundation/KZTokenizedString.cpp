/*
 * Splits a template once into static text and token names, then renders it as often as needed by
 * asking a datasource for the values. The names and their positions are parallel lists, filled
 * together in template order, and rendering depends on that order.
 */
#include "kzcore/foundation/KZTokenizedString.h"

#include "platform/base/Exception.h"
#include "platform/intl/RegularExpression.h"
#include "platform/intl/UnicodeText.h"

KZTokenizedString::KZTokenizedString(
    std::string_view string, std::string_view pattern, uint32_t startSentinelLength, uint32_t endSentinelLength)
{
    PLATFORM_ASSERT(startSentinelLength, "Start Sentinel must exist");
    PLATFORM_ASSERT(endSentinelLength, "End Sentinel must exist");
    tokenizeStringPatternStartSentinelLengthEndSentinelLength(string, pattern, startSentinelLength, endSentinelLength);
}

void KZTokenizedString::tokenizeStringPatternStartSentinelLengthEndSentinelLength(
    std::string_view string, std::string_view pattern, uint32_t startSentinelLength, uint32_t endSentinelLength)
{
    m_tokens.clear();
    m_positions.clear();
    m_staticText.clear();

    auto expression = platform::RegularExpression::create(pattern);
    size_t searchStart = 0;
    // Sentinels plus one unit of name: with sentinels of 2 and 2, a remainder under 5 UTF-16 units
    // ends the search and is kept as static text.
    const size_t shortestToken = size_t(startSentinelLength) + endSentinelLength + 1;
    // Without a usable expression the loop is skipped and the whole string becomes static text.
    while (expression && searchStart < string.size()) {
        auto match
            = expression->firstMatchInString(string, platform::TextRange { searchStart, string.size() - searchStart });
        if (!match)
            break;
        auto range = match->range();
        m_staticText.append(string.substr(searchStart, range.location - searchStart));

        // The name is the match without its sentinels; a pattern whose matches are shorter than the
        // sentinels it claims yields an empty name rather than a cut past the match.
        auto units = platform::utf16String(string.substr(range.location, range.length));
        // Sentinel lengths count UTF-16 units while the ranges index the UTF-8 string, so the
        // match is converted before it is cut.
        std::u16string_view name;
        if (units.size() > size_t(startSentinelLength) + endSentinelLength)
            name = std::u16string_view(units).substr(
                startSentinelLength, units.size() - startSentinelLength - endSentinelLength);
        m_tokens.push_back(platform::uppercaseString(platform::trimWhitespaceAndNewlines(platform::utf8String(name))));
        // The position is an offset into the static text, not the template: "Hi {{name}}!" leaves
        // "Hi !" with the token at 3. Adjacent tokens share one position.
        m_positions.push_back(m_staticText.size());

        searchStart = range.location + range.length;
        // An empty match does not move the search forward, so going on would find it again without
        // end.
        if (range.length == 0 || platform::utf16Length(string.substr(searchStart)) < shortestToken)
            break;
    }
    if (searchStart < string.size())
        m_staticText.append(string.substr(searchStart));
}

std::string KZTokenizedString::valueUsingDatasource(KZTokenDatasource* datasource) const
{
    PLATFORM_ASSERT(datasource, "Datasource cannot be nil!");
    if (m_tokens.empty())
        return m_staticText;
    std::string result;
    size_t copyMark = 0;
    for (size_t index = 0; index < m_tokens.size(); ++index) {
        auto position = m_positions[index];
        // Between adjacent tokens the length is zero and nothing is copied.
        result.append(m_staticText, copyMark, position - copyMark);
        result.append(datasource->valueForToken(m_tokens[index]));
        copyMark = position;
    }
    if (copyMark < m_staticText.size())
        result.append(m_staticText, copyMark);
    return result;
}
