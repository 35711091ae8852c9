#pragma once

#include "platform/values/Value.h"

#include <optional>
#include <string>

// A source of the settings that the analytics recorder writes once a day beside its sessions. A
// provider registers for one or more categories and is asked for each of them.
class KZAnalyticsDataProvider {
public:
    virtual ~KZAnalyticsDataProvider() = default;

    // Optional: the settings of the category as JSON values. A provider without an answer (the
    // default) adds nothing.
    virtual std::optional<platform::Value::Dictionary> analyticsDataForCategory(
        const std::string&) // analyticsDataForCategory:
    {
        return std::nullopt;
    }
};
