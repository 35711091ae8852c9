#include "app/data/NRVTweet.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVTweet>> NRVTweet::archiveFields()
{
    static const NRVArchiveField<NRVTweet> fields[] = {
        archiveField("tweetID", "tweetId", &NRVTweet::m_tweetID),
        archiveField("text", "text", &NRVTweet::m_text),
        archiveField("date", "date", &NRVTweet::m_date),
        archiveField("tweeter", "tweeter", &NRVTweet::m_tweeter),
        archiveField("avatarURL", "avatarURL", &NRVTweet::m_avatarURL),
        archiveField("cityName", "cityName", &NRVTweet::m_cityName),
        archiveField("countryName", "countryName", &NRVTweet::m_countryName),
    };
    return fields;
}

void NRVTweet::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTweet::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
