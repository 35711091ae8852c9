#pragma once

#include <memory>

class NRVGenericService;

// Told when a service has its data. The registry adopts it towards its services; the splash screen
// adopts it towards the registry, which calls it with null once every service is ready.
class NRVGenericServiceDelegate {
public:
    virtual ~NRVGenericServiceDelegate() = default;
    virtual void serviceIsReady(const std::shared_ptr<NRVGenericService>&) = 0; // serviceIsReady:
};
