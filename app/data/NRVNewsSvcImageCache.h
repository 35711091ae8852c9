/*
 * Declares a cached set of images that can be archived and can tell how old it is. Age depends on
 * the last update date alone, and two fixed limits turn it into stale and invalid. Since the
 * second limit is the larger, an invalid set is also stale.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A forward declaration is enough here, because the class only holds and passes a shared pointer
// to the location.
class NRVLocation;

// A set of news images kept for a place and a category; stale after three hours, invalid after a day.
class NRVNewsSvcImageCache : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVNewsSvcImageCache, platform::Object)
public:
    // Three hours: 3 * 3600 seconds.
    static constexpr platform::TimeInterval kStaleAge = 10800;
    // One day: 24 * 3600 seconds. A set aged 50000 seconds is stale but not invalid.
    static constexpr platform::TimeInterval kInvalidAge = 86400;

    NRVNewsSvcImageCache() = default;

    // Seconds since the set was last fetched, whichever way the clock went; 0 when never.
    platform::TimeInterval age() const;
    // Strictly older than three hours, and than a day.
    bool isStale() const;
    bool isInvalid() const;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::vector<std::shared_ptr<platform::Object>>& images() const { return m_images; }
    void setImages(std::vector<std::shared_ptr<platform::Object>> images) { m_images = std::move(images); }
    const std::optional<platform::Date>& lastAccessDate() const { return m_lastAccessDate; }
    // Does not affect the age, which reads only the update date.
    void setLastAccessDate(std::optional<platform::Date> lastAccessDate)
    {
        m_lastAccessDate = std::move(lastAccessDate);
    }
    const std::optional<platform::Date>& lastUpdateDate() const { return m_lastUpdateDate; }
    // Changing this date is what makes a set fresh or stale; replacing the images alone leaves the
    // age as it was.
    void setLastUpdateDate(std::optional<platform::Date> lastUpdateDate)
    {
        m_lastUpdateDate = std::move(lastUpdateDate);
    }
    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    void setLocation(std::shared_ptr<NRVLocation> location) { m_location = std::move(location); }
    const std::optional<std::string>& category() const { return m_category; }
    void setCategory(std::optional<std::string> category) { m_category = std::move(category); }
    int32_t imageCacheType() const { return m_imageCacheType; }
    void setImageCacheType(int32_t imageCacheType) { m_imageCacheType = imageCacheType; }

private:
    static std::span<const NRVArchiveField<NRVNewsSvcImageCache>> archiveFields();

    // Held by shared pointer to the base object type, so the set shares ownership of its images
    // and says nothing about their concrete class.
    std::vector<std::shared_ptr<platform::Object>> m_images;
    std::optional<platform::Date> m_lastAccessDate;
    std::optional<platform::Date> m_lastUpdateDate;
    std::shared_ptr<NRVLocation> m_location;
    std::optional<std::string> m_category;
    int32_t m_imageCacheType { 0 };
};
