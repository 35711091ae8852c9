#pragma once

#include "platform/base/Object.h"

#include <mutex>
#include <optional>
#include <string>

// One address of a beacon: the name of a base address of the configuration and the text that
// follows it.
class NRVBeaconURL : public platform::Object {
    PLATFORM_OBJECT(NRVBeaconURL, platform::Object)
public:
    NRVBeaconURL() = default;

    std::optional<std::string> baseURLName() const;
    void setBaseURLName(std::optional<std::string>); // setBaseURLName:
    std::optional<std::string> fragment() const;
    void setFragment(std::optional<std::string>); // setFragment:

private:
    mutable std::mutex m_lock;
    std::optional<std::string> m_baseURLName;
    std::optional<std::string> m_fragment;
};
