#pragma once

// For tests: a saved place's identity as the place lists hold it.

#include "app/data/NRVLocationIdentity.h"

#include <memory>
#include <optional>
#include <string>

inline std::shared_ptr<NRVLocationIdentity> testPlace(const std::string& key,
    std::optional<std::string> countryCode = std::string("US"), int32_t type = NRVLocationIdentity::kTypeLocationId)
{
    auto identity = std::make_shared<NRVLocationIdentity>();
    identity->setKey(key);
    identity->setType(type);
    identity->setCountryCode(std::move(countryCode));
    return identity;
}
