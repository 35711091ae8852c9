#pragma once

#include "kzcore/foundation/KZTokenDatasource.h"
#include "kzcore/services/KZFileBasedService.h"

#include <memory>
#include <mutex>
#include <string>

// The core library's own beacon service. It owns the hourly refresh of its configuration document
// and the contract with the token data source that beacon addresses are filled from; it keeps no
// configuration and sends nothing yet, so every document is refused.
class KZBeaconService : public KZFileBasedService {
    PLATFORM_OBJECT(KZBeaconService, KZFileBasedService)
public:
    static constexpr const char* kMissingDatasource = "KZBeaconService must have a datasource";

    static std::shared_ptr<KZBeaconService> sharedInstance();

    KZBeaconService();

    std::string name() const override { return "KZ Beacon Service"; }
    std::string fileVersion() const override { return "1.0"; }
    // The data source must be set before the service starts.
    void serviceWillStart(const platform::Value& userInfo) override; // serviceWillStart:
    bool updateServiceWithJSON(const platform::Value& root) override; // updateServiceWithJSON:
    void emitBeacon(const std::string& name); // emitBeacon:

    std::shared_ptr<KZTokenDatasource> datasource() const;
    void setDatasource(const std::weak_ptr<KZTokenDatasource>&); // setDatasource:

private:
    void assertDatasource() const;

    mutable std::mutex m_datasourceLock;
    std::weak_ptr<KZTokenDatasource> m_datasource;
};
