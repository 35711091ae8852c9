#pragma once

#include "kzcore/foundation/KZTokenizedString.h"
#include "platform/base/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Tokenizes templates whose tokens stand between one pair of sentinels: "%%NAME%%" or "{NAME}".
class KZTokenizedStringFactory : public platform::Object {
    PLATFORM_OBJECT(KZTokenizedStringFactory, platform::Object)
public:
    // The characters that a sentinel must escape to stand for itself in the search pattern.
    static constexpr const char* kSentinelCharactersToEscape = "*?+[(){}^$|\\.";

    static std::shared_ptr<KZTokenizedStringFactory> factoryUsingPercentEscapes();
    static std::shared_ptr<KZTokenizedStringFactory> factoryUsingBraceEscapes();
    static std::shared_ptr<KZTokenizedStringFactory> factoryWithStartSentinelEndSentinel(
        std::string_view startSentinel, std::string_view endSentinel); // factoryWithStartSentinel:endSentinel:

    KZTokenizedStringFactory(
        std::string_view startSentinel, std::string_view endSentinel); // initWithStartSentinel:endSentinel:

    uint32_t startSentinelLength() const { return m_startSentinelLength; }
    uint32_t endSentinelLength() const { return m_endSentinelLength; }
    // A lazy run of at least one character between the escaped sentinels.
    const std::string& pattern() const { return m_pattern; }

    // Every UTF-16 unit of `string` that occurs in `characterSet` gets one backslash before it.
    std::string escapeStringUsingCharacterSet(
        std::string_view string, std::string_view characterSet) const; // escapeString:usingCharacterSet:
    std::shared_ptr<KZTokenizedString> tokenizeString(std::string_view) const;

private:
    uint32_t m_startSentinelLength { 0 };
    uint32_t m_endSentinelLength { 0 };
    std::string m_pattern;
};
