#pragma once

#include "app/config/ApplicationConfigBuilder.h"

// The builder of the phone's configuration document, whose root is "iphoneconfig".
class ApplicationConfigBuilderIOS : public ApplicationConfigBuilder {
    PLATFORM_OBJECT(ApplicationConfigBuilderIOS, ApplicationConfigBuilder)
public:
    static constexpr const char* kMainElementName = "iphoneconfig";

    ApplicationConfigBuilderIOS() = default;

    std::string mainElementName() const override { return kMainElementName; }
};
