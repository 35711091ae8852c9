#pragma once

#include "platform/base/Object.h"

#include <memory>
#include <mutex>

class NRVDatasource;

// Holds the one weather-data client that the whole application shares. Callers always reach the
// client through `sharedInstance()->datasource()`.
class NRVDatasourceFactory : public platform::Object {
    PLATFORM_OBJECT(NRVDatasourceFactory, platform::Object)
public:
    // The class name of the concrete client, made through the class registry.
    static constexpr const char* kConcreteDatasourceClassName = "PV3JSONDatasource";

    static std::shared_ptr<NRVDatasourceFactory> sharedInstance();

    // Creates the concrete client; holds none when that class is not linked in.
    NRVDatasourceFactory();

    std::shared_ptr<NRVDatasource> datasource() const;
    void setDatasource(std::shared_ptr<NRVDatasource>); // setDatasource:

private:
    mutable std::mutex m_lock;
    std::shared_ptr<NRVDatasource> m_datasource;
};
