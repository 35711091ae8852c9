#pragma once

#include "platform/base/Clock.h"
#include "platform/net/LoopbackCertificate.h"
#include "platform/net/LoopbackServer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder of the sample documents in the source tree; the library's users get it from its
// compile definitions.
#ifndef NRV_SAMPLE_DATA_DIR
#error "NRV_SAMPLE_DATA_DIR names the sample documents' folder; link nrv_sample_service to get it"
#endif

// A stand-in for the weather-data service, the push-alert server and the configuration download
// server, on 127.0.0.1, so the application and the tests run with no network.
//
// It names itself in every address it writes by one reserved host name, `kReservedHost`, with the
// default ports of http and https, so that what a client keeps of its documents stays true from run
// to run while the service's loopback ports change. The client's transport sends that name to the
// service's ports; a request sent to the loopback address itself (a test without that mapping) gets
// addresses of that loopback address instead.
//
// It answers every weather-data address under "/kzdata/" from the sample documents, with every
// date of them moved by the same whole hours so that the documents' reference time is now, except
// that a place's forecast days, day parts and sun times are dated for its present local dates in
// its own zone (a real service's days begin at the place's morning whatever the season); the push
// server's "/tolk/xml/push/write" and "/tolk/xml/push/delete"; and any other path whose last
// component names a file of the configuration folders, or whose folder does with the path's
// extension (".../<Name>/configuration.<ext>" and ".../<Name>/config.<ext>" name "<Name>.<ext>").
// Anything else gets 404. A place the samples do not hold gets the service's error
// object, as the real service answers.
//
//   SampleDataService service;
//   service.start();
//   service.failPath("/kzdata/marine/USFL0481:1.js", 500);
//   auto address = service.baseURL() + "/kzdata/mobile/mobagg/USGA0028:1.js?locale=en_US&key=k";
//
// It answers on threads of its own, in real time; tests wait for results with `runUntil`.
class SampleDataService {
public:
    using Request = platform::LoopbackServer::Request;

    // A name under ".test", which no real server can hold; nothing resolves it unless the transport
    // is told where it is.
    static constexpr const char* kReservedHost = "sample.norvane.test";
    // The origin that the answer to `request` names the service by: "http://sample.norvane.test",
    // or "http://127.0.0.1:<port>" for a request sent to that address.
    static std::string originFor(const Request&);
    // `text` (a document written with the reserved name) naming the service by `originFor`'s host.
    static std::string withOriginFor(std::string text, const Request&);

    static constexpr const char* kDefaultDataFolder = NRV_SAMPLE_DATA_DIR;
    // The first copies of the downloaded files: the application's resources, then the core library's bundle.
    static std::vector<std::filesystem::path> defaultConfigurationFolders();

    struct Configuration {
        std::filesystem::path dataFolder { kDefaultDataFolder };
        std::vector<std::filesystem::path> configurationFolders { defaultConfigurationFolders() };
        // Off, the documents are served with the dates as written.
        bool shiftsDates { true };
        // Where the https listener keeps its certificate and key between starts (the owner's only),
        // using them again while they stay valid; without it each start makes a new pair.
        std::optional<std::filesystem::path> certificateFolder;
    };

    // How `damagePath` spoils a body.
    enum class Damage {
        // The first half of the body only, with a length that says so.
        Truncated,
        // The whole length, with bytes in the middle overwritten so no reader can parse it.
        Garbled,
        // Part of the body, then the connection closes before the promised length.
        DroppedConnection,
    };

    SampleDataService();
    explicit SampleDataService(Configuration);
    ~SampleDataService();
    SampleDataService(const SampleDataService&) = delete;
    SampleDataService& operator=(const SampleDataService&) = delete;

    // Starts listening on 127.0.0.1 at a free port of the system's choice (port 0). The platform's
    // loopback server cannot take a given port, so any other port is refused (false), as is a start
    // while running. Starting again after `stop` takes a new port.
    bool start(int port = 0);
    // Stops answering; requests waiting on a delay are cut short.
    void stop();
    bool isRunning() const;
    // 0 while not running.
    int port() const;
    // "127.0.0.1:<port>": the loopback address a client without the reserved name's mapping reaches.
    std::string host() const;
    // "http://127.0.0.1:<port>".
    std::string baseURL() const;
    // The community-media service listens on a second port, over https with a certificate made or
    // kept (see `Configuration::certificateFolder`) that names 127.0.0.1 and the reserved name:
    // "https://127.0.0.1:<port>" ("" while not running). That listener starts on the first call of
    // this or `writeCertificateFile`.
    std::string secureBaseURL() const;
    // Writes the certificate of the https listener as a CA file for the client (a file that holds it
    // already is left as it is); false while not running or when it cannot be written.
    bool writeCertificateFile(const std::filesystem::path&) const;
    // `secureBaseURL` once `writeCertificateFile` has written the CA file that a client needs to
    // reach it; nothing while not running or when the file cannot be written.
    std::optional<std::string> secureBaseURLTrustedThrough(const std::filesystem::path& caFile) const;

    // Switches per path. A path is compared as requested, without its query; a path ending in "*"
    // covers every path that begins with the rest. Switches hold until cleared, across restarts.
    // Answers with this status code and an empty body.
    void failPath(std::string path, int statusCode);
    // Answers only after this many real seconds.
    void delayPath(std::string path, platform::TimeInterval seconds);
    void damagePath(std::string path, Damage = Damage::Truncated);
    void clearSwitchesForPath(const std::string& path);
    void clearAllSwitches();

    // Every request received since the start or the last `clearRequests`, oldest first.
    std::vector<Request> requests() const;
    // Those whose path (without the query) is `path`.
    std::vector<Request> requestsForPath(std::string_view path) const;
    void clearRequests();

    // The reference time of the sample documents, seconds since 1970, as "DATE_KEYS" names it.
    platform::TimeInterval referenceDate() const;
    // Seconds that an answer made now adds to every date: the platform clock's now minus the
    // reference time, in whole hours (rounded down); 0 when dates are not shifted.
    platform::TimeInterval dateShift() const;

    class Implementation;

private:
    std::unique_ptr<Implementation> m_implementation;
};
