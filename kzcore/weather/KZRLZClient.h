#pragma once

#include "kzcore/weather/KZDataServiceServers.h"
#include "platform/net/HTTPOperationClient.h"

#include <memory>

// The client of the earlier generation of the weather-data service: a plain base-address client
// on its own queue, with no key, locale or header of its own.
class KZRLZClient : public platform::HTTPOperationClient {
public:
    static const KZDataServiceServers::Table& servers();
    // A new client of the mode's server. A mode outside 0 to 3 raises "Invalid Parameter Exception".
    static std::shared_ptr<KZRLZClient> clientForServer(int32_t mode); // clientForServer:

    using platform::HTTPOperationClient::HTTPOperationClient;
};
