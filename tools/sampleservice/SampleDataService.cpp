#include "tools/sampleservice/SampleDataService.h"

#include "platform/base/Log.h"
#include "platform/base/TextReplacing.h"
#include "platform/foundation/FileManager.h"
#include "tools/sampleservice/SampleDocuments.h"
#include "tools/sampleservice/SamplePhotoRoutes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

// A kept certificate outlives any run that starts with it by far; a run can last a few minutes.
constexpr double kCertificateShortestRemainingLife = 3600;

struct PathSwitches {
    std::optional<int> statusCode;
    platform::TimeInterval delay { 0 };
    std::optional<SampleDataService::Damage> damage;
};

void damage(platform::LoopbackServer::Answer& answer, SampleDataService::Damage kind)
{
    switch (kind) {
    case SampleDataService::Damage::Truncated:
        answer.body.resize(answer.body.size() / 2);
        break;
    case SampleDataService::Damage::Garbled: {
        // Bytes no document holds, in the middle, where every reader still has work to do.
        static constexpr std::string_view junk = "\x01\xff<[{\"garbled";
        size_t middle = answer.body.size() / 2;
        for (size_t i = 0; i < junk.size() && middle + i < answer.body.size(); ++i)
            answer.body[middle + i] = junk[i];
        if (answer.body.size() < junk.size())
            answer.body = std::string(junk);
        break;
    }
    case SampleDataService::Damage::DroppedConnection:
        answer.body.resize(answer.body.size() / 2);
        answer.dropsConnection = true;
        break;
    }
}

// A check of how the program copes with a slow picture server sets this to the milliseconds
// between the bytes of every picture the service answers (tiles, thumbnails, photographs); the
// documents still come at once. Unset, or not a number from 1 to 1000, pictures come at once too.
constexpr const char* kPictureDripVariable = "NRV_SAMPLE_SERVICE_PICTURE_DRIP_MS";

platform::TimeInterval pictureDripFromEnvironment()
{
    const char* text = std::getenv(kPictureDripVariable);
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    double milliseconds = std::strtod(text, &end);
    if (*end || !(milliseconds >= 1 && milliseconds <= 1000))
        return 0;
    return milliseconds / 1000;
}

void dripIfPicture(platform::LoopbackServer::Answer& answer, platform::TimeInterval interval)
{
    if (interval > 0 && answer.statusCode == 200 && answer.contentType.starts_with("image/"))
        answer.dripInterval = interval;
}

// A check of how the program copes with a server that is stuck sets this to how every answer but
// the current weather's and the place search's is stuck: "silent" (the connection is taken and
// nothing is sent for five minutes), "trickle" (a byte of the answer every 10 s), "announced" (a million bytes
// announced, a byte a second), "endless" (a chunked body that never ends, a byte every 100 ms) or
// "redirects" (each answer a redirect to the next, its body a byte a second). Unset or another
// word: nothing is stuck.
constexpr const char* kStuckVariable = "NRV_SAMPLE_SERVICE_STUCK";

enum class Stuck { No, Silent, Trickle, Announced, Endless, Redirects };

Stuck stuckFromEnvironment()
{
    const char* text = std::getenv(kStuckVariable);
    std::string_view mode = text ? text : "";
    if (mode == "silent")
        return Stuck::Silent;
    if (mode == "trickle")
        return Stuck::Trickle;
    if (mode == "announced")
        return Stuck::Announced;
    if (mode == "endless")
        return Stuck::Endless;
    if (mode == "redirects")
        return Stuck::Redirects;
    return Stuck::No;
}

// With this set to 1 as well, only the pictures are stuck (tiles, thumbnails, photographs: what the
// documents point to), and every document comes whole.
constexpr const char* kStuckPicturesOnlyVariable = "NRV_SAMPLE_SERVICE_STUCK_PICTURES_ONLY";

bool stuckPicturesOnlyFromEnvironment()
{
    const char* text = std::getenv(kStuckPicturesOnlyVariable);
    return text && std::string_view(text) == "1";
}

// The current weather and the place search still answer, so that the run reaches its screens.
bool staysAnswered(const platform::LoopbackServer::Answer& answer, const std::string& path, bool picturesOnly)
{
    if (picturesOnly)
        return !answer.contentType.starts_with("image/");
    return path.starts_with("/kzdata/mobile/mobagg/") || path.starts_with("/kzdata/ta/")
        || path.starts_with("/kzdata/loc/");
}

void makeStuck(platform::LoopbackServer::Answer& answer, Stuck stuck, bool picturesOnly,
    const platform::LoopbackServer::Request& request)
{
    if (stuck == Stuck::No || staysAnswered(answer, request.path, picturesOnly))
        return;
    switch (stuck) {
    case Stuck::No:
        break;
    case Stuck::Silent:
        // Longer than any request of the program waits for an answer; the connection's thread is
        // free again after it.
        answer.delay = 300;
        break;
    case Stuck::Trickle:
        if (answer.body.empty())
            answer.body = " ";
        answer.dripInterval = 10;
        break;
    case Stuck::Announced:
        answer.statusCode = 200;
        answer.body.assign(1000 * 1000, ' ');
        answer.dripInterval = 1;
        break;
    case Stuck::Endless:
        answer.statusCode = 200;
        answer.isEndless = true;
        answer.dripInterval = 0.1;
        break;
    case Stuck::Redirects: {
        // The next hop is the same path with a hop count: the chain never ends.
        constexpr size_t kHopLimit = 1000;
        size_t hop = 0;
        if (auto at = request.query.find("stuckhop="); at != std::string::npos)
            hop = std::min<size_t>(std::strtoul(request.query.c_str() + at + 9, nullptr, 10), kHopLimit);
        answer.statusCode = 302;
        answer.headers = {};
        answer.headers.set("Location", request.path + "?stuckhop=" + std::to_string(hop + 1));
        answer.body = "moved";
        answer.contentType = "text/plain";
        answer.dripInterval = 1;
        break;
    }
    }
}

// A check of how the program names content that never came sets this to 1: every picture the
// service would answer (tiles, thumbnails, maps, photographs, campaign pictures) is answered 404
// instead, while the documents still come whole. Unset or anything else, pictures come.
constexpr const char* kPicturesMissingVariable = "NRV_SAMPLE_SERVICE_PICTURES_MISSING";

bool picturesMissingFromEnvironment()
{
    const char* text = std::getenv(kPicturesMissingVariable);
    return text && std::string_view(text) == "1";
}

void refuseIfPicture(platform::LoopbackServer::Answer& answer, bool picturesMissing)
{
    if (picturesMissing && answer.statusCode == 200 && answer.contentType.starts_with("image/"))
        answer = { 404, "Not Found", "text/plain", {}, 0, false };
}

} // namespace

class SampleDataService::Implementation {
public:
    explicit Implementation(Configuration configuration)
        : m_configuration(std::move(configuration))
        , m_documents(m_configuration.dataFolder, m_configuration.configurationFolders)
    {
    }

    platform::TimeInterval dateShift() const
    {
        if (!m_configuration.shiftsDates || !m_documents.referenceDate())
            return 0;
        // Whole hours, so forecasts written on full hours stay on full hours (the quarter-hours of
        // the fine-grid forecast open under them).
        constexpr double kHour = 3600;
        return std::floor((platform::Clock::current().now() - m_documents.referenceDate()) / kHour) * kHour;
    }

    std::optional<PathSwitches> switchesFor(const std::string& path) const
    {
        std::lock_guard lock(m_lock);
        if (auto found = m_switches.find(path); found != m_switches.end())
            return found->second;
        for (auto& [pattern, switches] : m_switches) {
            if (pattern.ends_with('*') && path.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1)))
                return switches;
        }
        return std::nullopt;
    }

    platform::LoopbackServer::Answer answer(const Request& request)
    {
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(request);
        }
        auto switches = switchesFor(request.path);
        platform::LoopbackServer::Answer answer;
        if (switches && switches->statusCode)
            answer = { *switches->statusCode, "", "text/plain", {}, 0, false };
        else
            answer = m_documents.answerFor(request, dateShift());
        if (switches) {
            answer.delay = switches->delay;
            if (switches->damage)
                damage(answer, *switches->damage);
        }
        refuseIfPicture(answer, m_picturesMissing);
        if (!answer.dropsConnection)
            dripIfPicture(answer, m_pictureDrip);
        makeStuck(answer, m_stuck, m_stuckPicturesOnly, request);
        return answer;
    }

    Configuration m_configuration;
    SampleDocuments m_documents;
    const platform::TimeInterval m_pictureDrip { pictureDripFromEnvironment() };
    const Stuck m_stuck { stuckFromEnvironment() };
    const bool m_stuckPicturesOnly { stuckPicturesOnlyFromEnvironment() };
    const bool m_picturesMissing { picturesMissingFromEnvironment() };
    platform::LoopbackServer::Answer secureAnswer(const Request& request)
    {
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(request);
        }
        if (auto answer = SamplePhotoRoutes::communityAnswerFor(request)) {
            refuseIfPicture(*answer, m_picturesMissing);
            dripIfPicture(*answer, m_pictureDrip);
            return *answer;
        }
        return { 404, "Not Found", "text/plain", {}, 0, false };
    }

    // What a client needs of the https listener, copied out under the lock that stop() takes.
    struct SecureListener {
        std::string baseAddress;
        std::string certificatePEM;
    };

    // The https listener, started with its certificate when its address or certificate is first
    // asked for: most runs and tests never speak https, and its key and TLS setup are the dearest
    // part of a start. Asked for from any thread, while the owner may stop the service.
    std::optional<SecureListener> secureListener()
    {
        std::lock_guard lock(m_secureLock);
        if (!startSecureServerLocked())
            return std::nullopt;
        return SecureListener { m_secureServer->baseAddress(), m_certificate->certificatePEM };
    }

    bool writeSecureCertificateFile(const std::filesystem::path& path)
    {
        std::lock_guard lock(m_secureLock);
        return startSecureServerLocked() && m_certificate->writeCertificateFile(path);
    }

    bool startSecureServerLocked()
    {
        if (!m_server)
            return false;
        if (m_secureServer)
            return true;
        auto& folder = m_configuration.certificateFolder;
        m_certificate = folder
            ? platform::LoopbackCertificate::keptInFolder(*folder, kCertificateShortestRemainingLife, kReservedHost)
            : platform::LoopbackCertificate::generate(kReservedHost);
        m_secureServer = std::make_unique<platform::LoopbackServer>(*m_certificate);
        m_secureServer->setHandler([this](const Request& request) -> std::optional<platform::LoopbackServer::Answer> {
            return secureAnswer(request);
        });
        return true;
    }

    void setServer(std::unique_ptr<platform::LoopbackServer> server)
    {
        std::lock_guard lock(m_secureLock);
        m_server = std::move(server);
    }

    void stopServers()
    {
        std::unique_ptr<platform::LoopbackServer> server;
        std::unique_ptr<platform::LoopbackServer> secureServer;
        {
            std::lock_guard lock(m_secureLock);
            server = std::move(m_server);
            secureServer = std::move(m_secureServer);
        }
        if (secureServer)
            secureServer->stop();
        if (server)
            server->stop();
    }

    std::unique_ptr<platform::LoopbackServer> m_server;
    std::mutex m_secureLock;
    std::optional<platform::LoopbackCertificate> m_certificate;
    std::unique_ptr<platform::LoopbackServer> m_secureServer;
    mutable std::mutex m_lock;
    std::map<std::string, PathSwitches> m_switches;
    std::vector<Request> m_requests;
};

namespace {

// The loopback authority a request was sent to ("127.0.0.1:<port>"), or nothing.
std::optional<std::string> loopbackAuthorityOf(const platform::LoopbackServer::Request& request)
{
    constexpr std::string_view kLoopback = "127.0.0.1:";
    auto host = request.headers.value("Host").value_or("");
    auto port = std::string_view(host).substr(std::min(host.size(), kLoopback.size()));
    if (!host.starts_with(kLoopback) || port.empty() || port.size() > 5
        || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return host;
}

} // namespace

std::string SampleDataService::originFor(const Request& request)
{
    return "http://" + loopbackAuthorityOf(request).value_or(kReservedHost);
}

std::string SampleDataService::withOriginFor(std::string text, const Request& request)
{
    auto authority = loopbackAuthorityOf(request);
    if (!authority)
        return text;
    return platform::stringByReplacingOccurrences(text, kReservedHost, *authority);
}

std::vector<std::filesystem::path> SampleDataService::defaultConfigurationFolders()
{
    return { std::filesystem::path(NRV_SAMPLE_SERVICE_SOURCE_DIR) / "app/resources",
        std::filesystem::path(NRV_SAMPLE_SERVICE_SOURCE_DIR) / "kzcore/resources/KZCore.bundle" };
}

SampleDataService::SampleDataService()
    : SampleDataService(Configuration {})
{
}

SampleDataService::SampleDataService(Configuration configuration)
    : m_implementation(std::make_unique<Implementation>(std::move(configuration)))
{
}

SampleDataService::~SampleDataService() { stop(); }

bool SampleDataService::start(int port)
{
    if (m_implementation->m_server)
        return false;
    // The loopback server takes whatever port the system gives it.
    if (port != 0) {
        platform::logFormat("The sample data service listens on a free port of the system's choice, not on %i.", port);
        return false;
    }
    auto server = std::make_unique<platform::LoopbackServer>();
    auto* implementation = m_implementation.get();
    server->setHandler([implementation](const Request& request) -> std::optional<platform::LoopbackServer::Answer> {
        return implementation->answer(request);
    });
    bool isListening = server->isListening();
    m_implementation->setServer(std::move(server));
    if (!isListening) {
        platform::log("The sample data service does not answer on its own port.");
        stop();
    }
    return isListening;
}

void SampleDataService::stop()
{
    m_implementation->stopServers();
}

bool SampleDataService::isRunning() const { return m_implementation->m_server != nullptr; }

int SampleDataService::port() const { return m_implementation->m_server ? m_implementation->m_server->port() : 0; }

std::string SampleDataService::host() const { return "127.0.0.1:" + std::to_string(port()); }

std::string SampleDataService::baseURL() const { return "http://" + host(); }

std::string SampleDataService::secureBaseURL() const
{
    auto listener = m_implementation->secureListener();
    return listener ? listener->baseAddress : std::string();
}

bool SampleDataService::writeCertificateFile(const std::filesystem::path& path) const
{
    auto listener = m_implementation->secureListener();
    if (!listener)
        return false;
    // A file that already holds this certificate (a kept one) stays as it is.
    auto& text = listener->certificatePEM;
    auto written = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (written && std::string_view(reinterpret_cast<const char*>(written->data()), written->size()) == text)
        return true;
    return m_implementation->writeSecureCertificateFile(path);
}

std::optional<std::string> SampleDataService::secureBaseURLTrustedThrough(const std::filesystem::path& caFile) const
{
    if (!writeCertificateFile(caFile))
        return std::nullopt;
    auto address = secureBaseURL();
    if (address.empty())
        return std::nullopt;
    return address;
}

void SampleDataService::failPath(std::string path, int statusCode)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_switches[std::move(path)].statusCode = statusCode;
}

void SampleDataService::delayPath(std::string path, platform::TimeInterval seconds)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_switches[std::move(path)].delay = seconds;
}

void SampleDataService::damagePath(std::string path, Damage kind)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_switches[std::move(path)].damage = kind;
}

void SampleDataService::clearSwitchesForPath(const std::string& path)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_switches.erase(path);
}

void SampleDataService::clearAllSwitches()
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_switches.clear();
}

std::vector<SampleDataService::Request> SampleDataService::requests() const
{
    std::lock_guard lock(m_implementation->m_lock);
    return m_implementation->m_requests;
}

std::vector<SampleDataService::Request> SampleDataService::requestsForPath(std::string_view path) const
{
    std::lock_guard lock(m_implementation->m_lock);
    std::vector<Request> matching;
    for (auto& request : m_implementation->m_requests) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

void SampleDataService::clearRequests()
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_requests.clear();
}

platform::TimeInterval SampleDataService::referenceDate() const
{
    return m_implementation->m_documents.referenceDate();
}

platform::TimeInterval SampleDataService::dateShift() const { return m_implementation->dateShift(); }
