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

class NRVTropicalStorm;

// One active-storm list as it travels to the Storm Desk's cache and is stored there.
class TropicalStormCacheContainer : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(TropicalStormCacheContainer, platform::Object)
public:
    static constexpr platform::TimeInterval kStaleAge = 1800;

    // Stamped with the current time.
    TropicalStormCacheContainer();

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<platform::Date>& createdDate() const { return m_createdDate; }
    void setCreatedDate(std::optional<platform::Date> createdDate) { m_createdDate = std::move(createdDate); }
    const std::vector<std::shared_ptr<NRVTropicalStorm>>& activeStormData() const { return m_activeStormData; }
    void setActiveStormData(std::vector<std::shared_ptr<NRVTropicalStorm>> activeStormData)
    {
        m_activeStormData = std::move(activeStormData);
    }
    // Marks a container that stands for an unreadable answer; the storm cache never stores it.
    bool dataReceiveError() const { return m_dataReceiveError; }
    void setDataReceiveError(bool dataReceiveError) { m_dataReceiveError = dataReceiveError; }

    // Seconds since the record was made, whichever way the clock went; 0 without a date.
    platform::TimeInterval age() const;
    bool isStale() const;

private:
    static std::span<const NRVArchiveField<TropicalStormCacheContainer>> archiveFields();

    std::optional<platform::Date> m_createdDate;
    std::vector<std::shared_ptr<NRVTropicalStorm>> m_activeStormData;
    bool m_dataReceiveError { false };
};
