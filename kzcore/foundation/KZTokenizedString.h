#pragma once

#include "kzcore/foundation/KZTokenDatasource.h"
#include "platform/base/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A template split once into its static text and its tokens, and rendered as often as needed.
// Immutable after it is made, so it may be shared between threads.
class KZTokenizedString : public platform::Object {
    PLATFORM_OBJECT(KZTokenizedString, platform::Object)
public:
    // `pattern` finds one token, sentinels included; the sentinel lengths (in UTF-16 units, as the
    // platform counts text) say how much of a match is sentinel rather than name. A pattern that does
    // not compile finds no tokens.
    KZTokenizedString(std::string_view string, std::string_view pattern, uint32_t startSentinelLength,
        uint32_t endSentinelLength); // initUsingString:pattern:startSentinelLength:endSentinelLength:

    // Token names in template order, trimmed and upper-cased; empty when the template holds none.
    const std::vector<std::string>& tokens() const { return m_tokens; }
    // For each token, the byte offset in `staticText` at which its value goes.
    const std::vector<size_t>& positions() const { return m_positions; }
    // The template with every token, sentinels included, taken out.
    const std::string& staticText() const { return m_staticText; }

    // The template with each token replaced by the data source's answer for it.
    std::string valueUsingDatasource(KZTokenDatasource*) const; // valueUsingDatasource:

private:
    void tokenizeStringPatternStartSentinelLengthEndSentinelLength(std::string_view string, std::string_view pattern,
        uint32_t startSentinelLength,
        uint32_t endSentinelLength); // tokenizeString:pattern:startSentinelLength:endSentinelLength:

    std::vector<std::string> m_tokens;
    std::vector<size_t> m_positions;
    std::string m_staticText;
};
