#pragma once

#include "platform/net/HTTPRequest.h"
#include "platform/net/HTTPResponse.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// What moves requests to servers and answers back. The program uses the libcurl transport; unit
// tests install a FakeTransport; integration tests keep libcurl and talk to a LoopbackServer.
class Transport {
public:
    using Completion = std::function<void(HTTPResult)>;

    virtual ~Transport() = default;

    // Starts one exchange. `completion` runs exactly once, on any thread, unless `cancel` with the
    // same identifier came first; after a cancel it never runs.
    virtual void start(uint64_t identifier, const HTTPRequest&, Completion) = 0;
    virtual void cancel(uint64_t identifier) = 0;

    // The transport every HTTP client uses: the libcurl one unless another was installed.
    static std::shared_ptr<Transport> shared();
    // Installs a transport; nullptr puts the libcurl one back. Test teardown does that too.
    static void setShared(std::shared_ptr<Transport>);
};

} // namespace platform
