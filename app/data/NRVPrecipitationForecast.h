/*
 * Holds one precipitation event as plain values that can be set one by one and archived. The
 * setters check nothing, so ranges and the order of the two times are up to the caller. Both
 * coding methods work from the private field table.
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

// One precipitation event of the high-resolution forecast. Event type 0 is none, 1 rain, 2 snow; the other codes are
// passed through.
class NRVPrecipitationForecast : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVPrecipitationForecast, platform::Object)
public:
    NRVPrecipitationForecast() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    int32_t eventNo() const { return m_eventNo; }
    void setEventNo(int32_t eventNo) { m_eventNo = eventNo; }
    // Either time may be absent, which is not the same as a time of zero; test it before reading
    // the value.
    const std::optional<platform::Date>& startTime() const { return m_startTime; }
    void setStartTime(std::optional<platform::Date> startTime) { m_startTime = std::move(startTime); }
    const std::optional<platform::Date>& endTime() const { return m_endTime; }
    void setEndTime(std::optional<platform::Date> endTime) { m_endTime = std::move(endTime); }
    // The default 0 is also the code for no precipitation, so an event that was never filled in
    // reads as none.
    int32_t eventType() const { return m_eventType; }
    void setEventType(int32_t eventType) { m_eventType = eventType; }
    int32_t intensity() const { return m_intensity; }
    void setIntensity(int32_t intensity) { m_intensity = intensity; }
    int32_t severity() const { return m_severity; }
    void setSeverity(int32_t severity) { m_severity = severity; }
    int32_t characteristic() const { return m_characteristic; }
    void setCharacteristic(int32_t characteristic) { m_characteristic = characteristic; }
    int32_t imminence() const { return m_imminence; }
    void setImminence(int32_t imminence) { m_imminence = imminence; }
    int32_t confidence() const { return m_confidence; }
    void setConfidence(int32_t confidence) { m_confidence = confidence; }

private:
    // A member of the class because its rows point at private members. A new member needs a row
    // here to survive archiving.
    static std::span<const NRVArchiveField<NRVPrecipitationForecast>> archiveFields();

    int32_t m_eventNo { 0 };
    std::optional<platform::Date> m_startTime;
    std::optional<platform::Date> m_endTime;
    int32_t m_eventType { 0 };
    int32_t m_intensity { 0 };
    int32_t m_severity { 0 };
    int32_t m_characteristic { 0 };
    int32_t m_imminence { 0 };
    int32_t m_confidence { 0 };
};
