#pragma once

#include <memory>

class NRVMobileAppConfig;

// A listener of an application's configuration, told on the main queue when one is delivered.
class ApplicationCacheConfigurationChangedDelegate {
public:
    virtual ~ApplicationCacheConfigurationChangedDelegate() = default;
    virtual void configurationChanged(const std::shared_ptr<NRVMobileAppConfig>&) = 0; // configurationChanged:
};
