#include "kzcore/weather/KZRLZClient.h"

const KZDataServiceServers::Table& KZRLZClient::servers()
{
    // Only production has a server of this generation; the test modes point at a placeholder.
    static const KZDataServiceServers::Table servers {
        "http://127.0.0.1:8080",
        "http://127.0.0.1:8090",
        "http://127.0.0.1:8090",
        "http://127.0.0.1:8090",
    };
    return servers;
}

std::shared_ptr<KZRLZClient> KZRLZClient::clientForServer(int32_t mode)
{
    auto baseURL = KZDataServiceServers::serverForMode(servers(), mode);
    return std::make_shared<KZRLZClient>(std::move(baseURL), platform::OperationQueue::create("KZ RLZ Client Queue"));
}
