/*
 * Turns a pair of sentinels into a lazy search pattern and makes tokenized strings with it. The
 * static factories all lead to the constructor, which measures and escapes the sentinels once.
 * After that no method here changes the object, so one factory can tokenize many templates.
 */
#include "kzcore/foundation/KZTokenizedStringFactory.h"

#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/intl/UnicodeText.h"

std::shared_ptr<KZTokenizedStringFactory> KZTokenizedStringFactory::factoryUsingPercentEscapes()
{
    return factoryWithStartSentinelEndSentinel("%%", "%%");
}

std::shared_ptr<KZTokenizedStringFactory> KZTokenizedStringFactory::factoryUsingBraceEscapes()
{
    return factoryWithStartSentinelEndSentinel("{", "}");
}

std::shared_ptr<KZTokenizedStringFactory> KZTokenizedStringFactory::factoryWithStartSentinelEndSentinel(
    std::string_view startSentinel, std::string_view endSentinel)
{
    return std::make_shared<KZTokenizedStringFactory>(startSentinel, endSentinel);
}

// The lengths come from the raw sentinels, not the escaped ones: "{" counts as 1 although the
// pattern holds "\{" for it. The escaping helper reads no member, so it can run before m_pattern
// exists.
KZTokenizedStringFactory::KZTokenizedStringFactory(std::string_view startSentinel, std::string_view endSentinel)
    : m_startSentinelLength(static_cast<uint32_t>(platform::utf16Length(startSentinel)))
    , m_endSentinelLength(static_cast<uint32_t>(platform::utf16Length(endSentinel)))
    , m_pattern(platform::format("%@.+?%@", escapeStringUsingCharacterSet(startSentinel, kSentinelCharactersToEscape),
          escapeStringUsingCharacterSet(endSentinel, kSentinelCharactersToEscape)))
{
}

std::string KZTokenizedStringFactory::escapeStringUsingCharacterSet(
    std::string_view string, std::string_view characterSet) const
{
    auto set = platform::utf16String(characterSet);
    std::u16string escaped;
    // One pass over the original units, so an added backslash is never escaped itself: "$("
    // becomes "\$\(".
    for (char16_t unit : platform::utf16String(string)) {
        if (set.find(unit) != std::u16string::npos)
            escaped.push_back(u'\\');
        escaped.push_back(unit);
    }
    return platform::utf8String(escaped);
}

std::shared_ptr<KZTokenizedString> KZTokenizedStringFactory::tokenizeString(std::string_view string) const
{
    return std::make_shared<KZTokenizedString>(string, m_pattern, m_startSentinelLength, m_endSentinelLength);
}
