#pragma once

#include "kzcore/foundation/KZTokenDatasource.h"
#include "platform/base/Object.h"

// The simplest token source: every token renders as the placeholder "nl", the value the servers
// read as "not listed".
class KZApplicationState : public platform::Object, public KZTokenDatasource {
    PLATFORM_OBJECT(KZApplicationState, platform::Object)
public:
    static constexpr const char* kPlaceholderValue = "nl";

    std::string valueForToken(const std::string& token) override;
};
