#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One post of the social-posts service.
class NRVTweet : public platform::Object {
    PLATFORM_OBJECT(NRVTweet, platform::Object)
public:
    NRVTweet() = default;

    virtual void encodeWithCoder(platform::KeyedArchiver&) const;
    virtual void initWithCoder(const platform::KeyedUnarchiver&);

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
