#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// One image of the Storm Desk as the storm cache stores it: a frame of a fixed tropical image
// (satellite picture, sea-surface map, more-information map, loop) or a map of an active storm,
// with the bytes as downloaded and the age at which it is stale.
class NRVCachedImage : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVCachedImage, platform::Object)
public:
    static constexpr platform::TimeInterval kDefaultStaleAge = 1800;

    // Stamped with the current time; stale after 1800 s.
    NRVCachedImage();

    // The image name; a storm's map answers its storm id.
    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    double staleAge() const { return m_staleAge; }
    void setStaleAge(double staleAge) { m_staleAge = staleAge; }
    const std::optional<platform::Date>& createdDate() const { return m_createdDate; }
    void setCreatedDate(std::optional<platform::Date> date) { m_createdDate = date; }
    int32_t loopTimeInterval() const { return m_loopTimeInterval; }
    void setLoopTimeInterval(int32_t seconds) { m_loopTimeInterval = seconds; }
    int32_t maxLoop() const { return m_maxLoop; }
    void setMaxLoop(int32_t frames) { m_maxLoop = frames; }
    const std::optional<std::string>& stormId() const { return m_stormId; }
    void setStormId(std::optional<std::string> stormId) { m_stormId = std::move(stormId); }
    int32_t imageType() const { return m_imageType; }
    void setImageType(int32_t type) { m_imageType = type; }
    int32_t activeStormType() const { return m_activeStormType; }
    void setActiveStormType(int32_t kind) { m_activeStormType = kind; }
    const std::optional<platform::Value::Data>& imageData() const { return m_imageData; }
    void setImageData(std::optional<platform::Value::Data> bytes) { m_imageData = std::move(bytes); }

    // Seconds since the record was made, whichever way the clock went; 0 without a date.
    platform::TimeInterval age() const;
    bool isStale() const { return age() >= m_staleAge; }

    // Decoding starts from an empty record: a missing key leaves its field absent or 0.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::optional<std::string> m_title;
    double m_staleAge { kDefaultStaleAge };
    std::optional<platform::Date> m_createdDate;
    int32_t m_loopTimeInterval { 0 };
    int32_t m_maxLoop { 0 };
    std::optional<std::string> m_stormId;
    int32_t m_imageType { 0 };
    int32_t m_activeStormType { 0 };
    std::optional<platform::Value::Data> m_imageData;
};
