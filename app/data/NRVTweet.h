#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One post of the social-posts service.
class NRVTweet : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVTweet, platform::Object)
public:
    // Host of the social-posts service's mobile web site, which tag and user links open.
    static constexpr const char* kMobileWebHost = "mobile.socialposts.example";
    // Link formats for `trimComponentWithFormat`: filled with the core, the shown text and the tail.
    static constexpr const char* kHashtagLinkFormat
        = "<a href=\"http://mobile.socialposts.example/search?q=%%23%@\">%@</a>%@";
    static constexpr const char* kMentionLinkFormat = "<a href=\"http://mobile.socialposts.example/%@\">%@</a>%@";

    NRVTweet() = default;

    // The text as mark-up: tags, web addresses and user names become links, words are split at
    // single spaces so the spacing survives. Every word is escaped for mark-up, so a post cannot
    // bring its own elements or attributes.
    std::string html() const;
    static bool isStringHashtag(std::string_view word); // isStringHashtag:
    static bool isStringMention(std::string_view word); // isStringMention:
    // Only http and https addresses; the scheme is compared case-sensitively.
    static bool isStringURL(std::string_view word); // isStringURL:
    static bool isSignAtEnd(std::string_view word); // isSignAtEnd:
    // Splits off the leading mark and one trailing sign and fills the format with the core (made
    // safe for an address), the shown text and the tail.
    static std::string trimComponentWithFormat(std::string_view word, const char* format); // trimComponent:withFormat:

    std::string description() const override;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& tweetID() const { return m_tweetID; }
    void setTweetID(std::optional<std::string> tweetID) { m_tweetID = std::move(tweetID); }
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }
    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    const std::optional<std::string>& tweeter() const { return m_tweeter; }
    void setTweeter(std::optional<std::string> tweeter) { m_tweeter = std::move(tweeter); }
    const std::optional<std::string>& avatarURL() const { return m_avatarURL; }
    void setAvatarURL(std::optional<std::string> avatarURL) { m_avatarURL = std::move(avatarURL); }
    const std::optional<std::string>& cityName() const { return m_cityName; }
    void setCityName(std::optional<std::string> cityName) { m_cityName = std::move(cityName); }
    const std::optional<std::string>& countryName() const { return m_countryName; }
    void setCountryName(std::optional<std::string> countryName) { m_countryName = std::move(countryName); }

private:
    static std::span<const NRVArchiveField<NRVTweet>> archiveFields();

    std::optional<std::string> m_tweetID;
    std::optional<std::string> m_text;
    std::optional<platform::Date> m_date;
    std::optional<std::string> m_tweeter;
    std::optional<std::string> m_avatarURL;
    std::optional<std::string> m_cityName;
    std::optional<std::string> m_countryName;
};
