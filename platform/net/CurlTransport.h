#pragma once

#include "platform/net/Transport.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The program's transport: libcurl's multi interface on one network thread of its own. Connections
// are reused, TLS peers and host names are verified, only http and https are spoken (redirects
// included, within a limit), every request ends at its time-out, and an answer's body is capped.
// Completions run on the network thread; HTTPClient hands them on to their queues.
//
// A host and port can be sent to another address without the name being looked up (libcurl's
// connect-to), so that a server on loopback answers for a reserved name while the requests, their
// Host header and the TLS peer's name stay the reserved name's. A name under the reserved
// top-level domain "test" that no such mapping names is never looked up: its requests fail as a
// host that cannot be found, so nothing is sent to an address nobody configured. That holds for
// every lookup libcurl starts (the first address and each redirect's) and for every spelling the
// resolver would take for the name (escapes, letter case, closing dots, an international form).
class CurlTransport final : public Transport {
public:
    // Requests to `host` on `port` (their address's port, or the scheme's default) connect to
    // `connectHost` on `connectPort`.
    struct ConnectTo {
        std::string host;
        int port { 0 };
        std::string connectHost;
        int connectPort { 0 };
    };

    struct Settings {
        // Over every request's own limit (HTTPRequest::maximumBodySize).
        uint64_t maximumBodySize { 64 * 1024 * 1024 };
        long maximumRedirects { 10 };
        // Transfers running at once; the rest wait, the highest priority first. A request's wait
        // counts inside its own time-out.
        size_t maximumConcurrentTransfers { 8 };
        // Transfers to one host (scheme, name and port) at once, below the total: a slow host holds
        // only its own requests back.
        size_t maximumTransfersPerHost { 6 };
        // Transfers below normal priority (pictures and other background fetches) at once, in all
        // and to one host: the slots above them are kept for the requests a screen waits on (a
        // place search, weather data), which are never queued behind pictures.
        size_t maximumBackgroundTransfers { 6 };
        size_t maximumBackgroundTransfersPerHost { 4 };
        // Certificates trusted in place of the system's, as a PEM file (a loopback server's own).
        std::optional<std::filesystem::path> caFile {};
        std::vector<ConnectTo> connectTo {};
    };

    // The process's transport, made on first use and kept until the process ends its threads
    // (ProcessThreads::endAll).
    static std::shared_ptr<CurlTransport> shared();
    static std::shared_ptr<CurlTransport> create();
    static std::shared_ptr<CurlTransport> create(Settings);

    explicit CurlTransport(Settings);
    // Stops the network thread; exchanges still open complete as cancelled.
    ~CurlTransport() override;

    // Adds a mapping for the requests started from now on (from any thread); one for the same host
    // and port takes the place of the old one.
    void addConnectTo(ConnectTo);

    void start(uint64_t identifier, const HTTPRequest&, Completion) override;
    void cancel(uint64_t identifier) override;

    struct Transfer;

private:
    // The network thread's state lives in an engine that the thread shares: a transport whose
    // last owner lets go on its own network thread (inside a completion) leaves the thread to end
    // by itself rather than join itself, and hands it to ProcessThreads to be joined.
    class Engine;
    std::shared_ptr<Engine> m_engine;
};

} // namespace platform
