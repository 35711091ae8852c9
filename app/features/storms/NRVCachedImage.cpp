/*
 * Holds one cached storm image record and moves it to and from a keyed archive. The constructor
 * stamps the creation time, age() measures from that stamp, and isStale() compares the result with
 * the stale age. Encoding and decoding share one set of keys, so a record read back keeps its
 * original date and goes on ageing from there.
 */
#include "app/features/storms/NRVCachedImage.h"

#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// These strings are the stored format: after a renamed key, records already written decode that
// field as missing.
constexpr const char* kTitleKey = "title";
constexpr const char* kStaleAgeKey = "staleAge";
constexpr const char* kCreatedDateKey = "createdDate";
constexpr const char* kLoopTimeIntervalKey = "loopTimeInterval";
constexpr const char* kMaxLoopKey = "maxLoop";
constexpr const char* kStormIdKey = "stormId";
constexpr const char* kImageTypeKey = "imageType";
constexpr const char* kActiveStormTypeKey = "activeStormType";
constexpr const char* kImageDataKey = "imageData";

} // namespace

NRVCachedImage::NRVCachedImage()
    : m_createdDate(platform::Date::now())
{
}

std::optional<std::string> NRVCachedImage::title() const { return m_title ? m_title : m_stormId; }

platform::TimeInterval NRVCachedImage::age() const
{
    // Without a date the age is 0, so the record is not stale while its stale age is positive.
    if (!m_createdDate)
        return 0;
    // A date 300 s in the future gives 300, not -300, so a clock set back cannot keep a record
    // fresh indefinitely.
    return std::fabs(platform::Date::now().timeIntervalSinceDate(*m_createdDate));
}

void NRVCachedImage::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Writes the answer of title(), not the field: a record with only a storm id comes back with
    // that id as its own title.
    coder.encodeStringForKey(title(), kTitleKey);
    // Whole seconds, the fraction dropped; an age beyond the integers is clamped, not undefined.
    coder.encodeInt64ForKey(platform::int64OfReal(m_staleAge), kStaleAgeKey);
    coder.encodeDateForKey(m_createdDate, kCreatedDateKey);
    coder.encodeInt32ForKey(m_loopTimeInterval, kLoopTimeIntervalKey);
    coder.encodeInt32ForKey(m_maxLoop, kMaxLoopKey);
    coder.encodeStringForKey(m_stormId, kStormIdKey);
    coder.encodeInt32ForKey(m_imageType, kImageTypeKey);
    coder.encodeInt32ForKey(m_activeStormType, kActiveStormTypeKey);
    coder.encodeDataForKey(m_imageData, kImageDataKey);
}

void NRVCachedImage::initWithCoder(platform::KeyedUnarchiver& coder)
{
    setTitle(coder.decodeStringForKey(kTitleKey));
    setStaleAge(static_cast<double>(coder.decodeInt64ForKey(kStaleAgeKey)));
    // Replaces the constructor's stamp, even with an absent date.
    setCreatedDate(coder.decodeDateForKey(kCreatedDateKey));
    setLoopTimeInterval(coder.decodeInt32ForKey(kLoopTimeIntervalKey));
    setMaxLoop(coder.decodeInt32ForKey(kMaxLoopKey));
    setStormId(coder.decodeStringForKey(kStormIdKey));
    setImageType(coder.decodeInt32ForKey(kImageTypeKey));
    setActiveStormType(coder.decodeInt32ForKey(kActiveStormTypeKey));
    setImageData(coder.decodeDataForKey(kImageDataKey));
}
