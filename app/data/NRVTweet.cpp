/*
 * Turns a post's text into mark-up and lists the post's fields for archiving. The text is cut at
 * spaces, and each word is classed as a tag, a web address, a user name or plain text. Tags and
 * user names go through one shared trimming step that fills a link format, while the other words
 * are escaped directly. Encoding and decoding both walk the same field table, so a field added
 * there takes part in both.
 */
#include "app/data/NRVTweet.h"

#include "app/data/NRVArchiveCoding.h"
#include "platform/base/Format.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/UnicodeText.h"

// The table is a function-local static, built on first use, so the returned span stays valid after
// the call.
std::span<const NRVArchiveField<NRVTweet>> NRVTweet::archiveFields()
{
    static const NRVArchiveField<NRVTweet> fields[] = {
        archiveField("tweetID", "tweetId", &NRVTweet::m_tweetID),
        archiveField("text", "text", &NRVTweet::m_text),
        archiveField("date", "date", &NRVTweet::m_date),
        archiveField("tweeter", "tweeter", &NRVTweet::m_tweeter),
        archiveURLField("avatarURL", "avatarURL", &NRVTweet::m_avatarURL),
        archiveField("cityName", "cityName", &NRVTweet::m_cityName),
        archiveField("countryName", "countryName", &NRVTweet::m_countryName),
    };
    return fields;
}

void NRVTweet::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTweet::initWithCoder(platform::KeyedUnarchiver& coder) { decodeArchiveFields(*this, archiveFields(), coder); }

namespace {

std::string escapeMarkup(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Works byte by byte on the source, so the ampersand of an inserted entity is not escaped
    // again, and the bytes of multi-byte UTF-8 characters fall through unchanged.
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool hasLeadingMark(std::string_view word, char mark)
{
    // Three units leave at least one for the core once the mark and a trailing sign are cut: "#a!"
    // gives "a". The length test also has to come first, because front() needs a non-empty word.
    return platform::utf16Length(word) >= 3 && word.front() == mark;
}

} // namespace

std::string NRVTweet::html() const
{
    std::string text = m_text.value_or("");
    std::string result;
    size_t start = 0;
    while (true) {
        size_t end = text.find(' ', start);
        // A view into the local copy of the text, which therefore has to outlive the loop and stay
        // unmodified.
        std::string_view word
            = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The three link kinds need different first characters, '#', 'h' and '@', so the order of
        // these tests does not affect the result.
        if (isStringHashtag(word))
            result += trimComponentWithFormat(word, kHashtagLinkFormat);
        else if (isStringURL(word))
            result += platform::format("<a href=\"%@\">%@</a>", escapeMarkup(word), escapeMarkup(word));
        else if (isStringMention(word))
            result += trimComponentWithFormat(word, kMentionLinkFormat);
        else
            result += escapeMarkup(word);
        if (end == std::string::npos)
            break;
        result += ' ';
        // After a trailing space start equals the text's length; the next search finds nothing and
        // the last word is empty, which ends the loop normally.
        start = end + 1;
    }
    return result;
}

bool NRVTweet::isStringHashtag(std::string_view word) { return hasLeadingMark(word, '#'); }

bool NRVTweet::isStringMention(std::string_view word) { return hasLeadingMark(word, '@'); }

bool NRVTweet::isStringURL(std::string_view word)
{
    size_t length = platform::utf16Length(word);
    // Demands at least one character after the scheme: 7 + 1 for http and 8 + 1 for https.
    return (word.starts_with("http://") && length >= 8) || (word.starts_with("https://") && length >= 9);
}

bool NRVTweet::isSignAtEnd(std::string_view word)
{
    return !word.empty() && std::string_view(":,?.!").find(word.back()) != std::string_view::npos;
}

std::string NRVTweet::trimComponentWithFormat(std::string_view word, const char* format)
{
    // The leading mark and a trailing sign are single bytes, so the cuts never split a character.
    std::string_view core = word.substr(1);
    std::string_view shown = word;
    std::string_view tail;
    if (isSignAtEnd(word)) {
        // Two bytes go, the mark and the sign: "#snow!" has size 6, so the core is the 4 bytes
        // "snow", shown is "#snow" and the tail is "!".
        core = word.substr(1, word.size() - 2);
        shown = word.substr(0, word.size() - 1);
        tail = word.substr(word.size() - 1);
    }
    // The core is percent-escaped for the address first and then escaped for the attribute around
    // it; the shown text and the tail are only escaped as mark-up.
    return platform::format(
        format, escapeMarkup(platform::percentEscapeURIComponent(core)), escapeMarkup(shown), escapeMarkup(tail));
}

std::string NRVTweet::description() const
{
    return platform::format("%@: id:%@ date:%@ -- %@", textArg(m_tweeter), textArg(m_tweetID),
        m_date ? platform::FormatArg(*m_date) : platform::FormatArg(nullptr), textArg(m_text));
}
