#include "platform/net/LoopbackServer.h"

#include "platform/net/LoopbackCertificate.h"

#include "platform/base/Check.h"
#include "platform/base/ProcessThreads.h"
#include "platform/base/SafeFileName.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <sstream>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <thread>
#include <zlib.h>

namespace platform {

namespace {

    // Answers held back on purpose (a delay, a drip) each keep a thread until they end, so the limit
    // is well above the connections a client keeps to one host: a test server stuck on some paths
    // still answers the others.
    //
    // A kept-alive connection holds its thread while idle too, for as long as its client keeps it
    // (below); one that its client closes ends at once. The program's transport keeps to a host
    // about as many connections as it runs transfers to it at once (six), far below this limit.
    const size_t kMostConnectionThreads = std::max<size_t>(64, CPPHTTPLIB_THREAD_POOL_COUNT);

    // How long a connection waits for its client: for its first request, for the next one on a kept-
    // alive connection, and for each part of a request or answer. A client that was starved, paused
    // with Ctrl-Z or slowed under a profiler between its connect and its request, or between reading
    // two parts of an answer, still finds its connection open; a kept-alive connection outlives the
    // time its client would reuse it (libcurl reuses one idle for at most 118 s), so a client never
    // sends a request on a connection that the server is closing. The library counts this in real
    // time, in which the process may have been stopped: a day is past any of these.
    constexpr time_t kConnectionWaitSeconds = 24 * 60 * 60;

    // A stop shuts reading on every connection (an idle one ends at once, a busy one after its
    // answer); one whose answer its client still has not taken this long after is shut both ways.
    constexpr auto kStopGrace = std::chrono::seconds(2);

    // The server's connections are served by threads started as connections come, up to a limit;
    // a server that answers a few requests starts only a few.
    class OnDemandThreadPool final : public httplib::TaskQueue {
    public:
        explicit OnDemandThreadPool(size_t maximum)
            : m_maximum(maximum)
        {
        }

        void enqueue(std::function<void()> job) override
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back(std::move(job));
            if (m_jobs.size() > m_idle && m_threads.size() < m_maximum)
                m_threads.emplace_back([this] {
                    ProcessThreads::nameCurrentThread("nrv-loopback");
                    run();
                });
            else
                m_wake.notify_one();
        }

        void shutdown() override
        {
            {
                std::lock_guard lock(m_lock);
                m_isShuttingDown = true;
            }
            m_wake.notify_all();
            for (auto& thread : m_threads)
                thread.join();
        }

    private:
        void run()
        {
            std::unique_lock lock(m_lock);
            while (true) {
                if (!m_jobs.empty()) {
                    auto job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                    lock.unlock();
                    job();
                    lock.lock();
                    continue;
                }
                if (m_isShuttingDown)
                    return;
                ++m_idle;
                m_wake.wait(lock);
                --m_idle;
            }
        }

        const size_t m_maximum;
        std::mutex m_lock;
        std::condition_variable m_wake;
        std::deque<std::function<void()>> m_jobs;
        std::vector<std::thread> m_threads;
        size_t m_idle { 0 };
        bool m_isShuttingDown { false };
    };

} // namespace

class LoopbackServer::Implementation {
public:
    explicit Implementation(const LoopbackCertificate* certificate)
        : m_server(makeServer(certificate))
        , m_isTLS(certificate)
    {
        m_server->new_task_queue = [] { return new OnDemandThreadPool(kMostConnectionThreads); };
        m_server->set_keep_alive_max_count(100);
        m_server->set_keep_alive_timeout(kConnectionWaitSeconds);
        m_server->set_read_timeout(kConnectionWaitSeconds);
        m_server->set_write_timeout(kConnectionWaitSeconds);
        // An answer's header and body leave in separate writes: without this the body waits for
        // the client's delayed acknowledgement of the header, milliseconds on every request.
        m_server->set_tcp_nodelay(true);
        auto route
            = [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); };
        m_server->Get(".*", route);
        m_server->Post(".*", route);
        m_server->Put(".*", route);
        m_server->Delete(".*", route);
        m_server->Options(".*", route);
        m_port = m_server->bind_to_any_port("127.0.0.1");
        PLATFORM_CHECK(m_port > 0);
        // The socket listens from here on; connections wait in its backlog until the loop accepts
        // them, so the constructor need not wait for the loop's thread to run.
        m_thread = std::thread([this] {
            ProcessThreads::nameCurrentThread("nrv-listen");
            m_server->listen_after_bind();
            {
                std::lock_guard lock(m_lock);
                m_listenEnded = true;
            }
            m_listenEnd.notify_all();
        });
    }

    ~Implementation() { stop(); }

    void stop()
    {
        {
            std::lock_guard lock(m_lock);
            m_isStopping = true;
        }
        m_stopped.notify_all();
        // A stop that came before the loop marked itself running would not reach it, and the loop
        // would then accept for ever: stop it only once it runs (or has already given up).
        while (!m_server->is_running() && !m_listenEnded)
            std::this_thread::yield();
        m_server->stop();
        // The library's stop waits for every connection to end, an idle one only at its time-out.
        // Passes go on until the accept loop has ended: a connection it accepted as the stop came is
        // ended by a later pass.
        auto stopped = std::chrono::steady_clock::now();
        while (!m_listenEnded) {
            shutConnections(std::chrono::steady_clock::now() - stopped < kStopGrace ? SHUT_RD : SHUT_RDWR);
            std::unique_lock lock(m_lock);
            m_listenEnd.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_listenEnded.load(); });
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    // Shuts `how` this server's connections (sockets of this process bound to its port with a
    // peer), or only the one whose client's port is `peerPort`.
    void shutConnections(int how, int peerPort = 0) const
    {
        std::error_code error;
        for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            auto name = entry.path().filename().string();
            char* end = nullptr;
            long descriptor = std::strtol(name.c_str(), &end, 10);
            if (*end || descriptor < 0)
                continue;
            int socket = static_cast<int>(descriptor);
            sockaddr_in local {};
            sockaddr_in peer {};
            socklen_t localSize = sizeof(local);
            socklen_t peerSize = sizeof(peer);
            if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
                || local.sin_family != AF_INET || ntohs(local.sin_port) != m_port
                || ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0
                || (peerPort && ntohs(peer.sin_port) != peerPort))
                continue;
            ::shutdown(socket, how);
        }
    }

    void answer(const httplib::Request& request, httplib::Response& response)
    {
        Request recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        if (auto question = request.target.find('?'); question != std::string::npos)
            recorded.query = request.target.substr(question + 1);
        for (auto& [name, value] : request.headers)
            recorded.headers.append(name, value);
        recorded.body = request.body;

        Handler handler;
        std::optional<Answer> answer;
        std::vector<std::pair<std::string, std::filesystem::path>> folders;
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(recorded);
            handler = m_handler;
            if (auto found = m_answers.find(recorded.path); found != m_answers.end())
                answer = found->second;
            folders = m_folders;
        }
        if (handler) {
            if (auto handled = handler(recorded))
                answer = std::move(handled);
        }
        if (!answer && (recorded.method == "GET" || recorded.method == "HEAD"))
            answer = fileAnswer(recorded.path, folders);
        if (!answer)
            answer = Answer { 404, "Not Found", "text/plain", {}, 0, false };

        if (answer->delay > 0) {
            std::unique_lock lock(m_lock);
            m_stopped.wait_for(lock, std::chrono::duration<double>(answer->delay), [this] { return m_isStopping; });
            if (m_isStopping)
                return;
        }
        if (answer->closesUnanswered) {
            // What the library then writes finds the connection shut.
            shutConnections(SHUT_RDWR, request.remote_port);
            return;
        }
        response.status = answer->statusCode;
        for (auto& [name, value] : answer->headers)
            response.set_header(name, value);
        if (answer->dropsConnection) {
            // A length promised and never delivered: the client sees the connection lost.
            auto body = answer->body.empty() ? std::string("partial") : answer->body;
            response.set_content_provider(
                body.size() * 2 + 16, answer->contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset == 0)
                        sink.write(body.data(), body.size());
                    return offset == 0;
                });
            return;
        }
        if (answer->isEndless) {
            auto pause = std::chrono::duration<double>(std::max(answer->dripInterval, 0.001));
            response.set_chunked_content_provider(answer->contentType, [this, pause](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(m_lock);
                if (m_stopped.wait_for(lock, pause, [this] { return m_isStopping; }))
                    return false;
                lock.unlock();
                return sink.write(" ", 1);
            });
            return;
        }
        if (answer->dripInterval > 0 && !answer->body.empty()) {
            auto body = std::make_shared<std::string>(std::move(answer->body));
            auto pause = std::chrono::duration<double>(answer->dripInterval);
            response.set_content_provider(body->size(), answer->contentType,
                [this, body, pause](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        std::unique_lock lock(m_lock);
                        if (m_stopped.wait_for(lock, pause, [this] { return m_isStopping; }))
                            return false;
                    }
                    return sink.write(body->data() + offset, 1);
                });
            return;
        }
        sendBody(request, response, std::move(answer->body), answer->contentType);
    }

    // The body as it is, or gzipped when the server is told to and the client accepts it. Sent
    // through a provider of known length, which the library never compresses on its own.
    void sendBody(const httplib::Request& request, httplib::Response& response, std::string body,
        const std::string& contentType)
    {
        if (m_gzipsAnswers && !body.empty() && acceptsGzip(request.get_header_value("Accept-Encoding"))) {
            if (auto compressed = gzip(body)) {
                body = std::move(*compressed);
                response.set_header("Content-Encoding", "gzip");
            }
        }
        if (body.empty()) {
            response.set_content(body, contentType);
            return;
        }
        auto shared = std::make_shared<std::string>(std::move(body));
        response.set_content_provider(
            shared->size(), contentType, [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
            });
    }

    static bool acceptsGzip(std::string_view accepted)
    {
        while (!accepted.empty()) {
            auto comma = accepted.find(',');
            auto item = accepted.substr(0, comma);
            accepted = comma == std::string_view::npos ? std::string_view() : accepted.substr(comma + 1);
            while (!item.empty() && item.front() == ' ')
                item.remove_prefix(1);
            auto name = item.substr(0, item.find(';'));
            while (!name.empty() && name.back() == ' ')
                name.remove_suffix(1);
            if (name == "gzip" && item.find("q=0") == std::string_view::npos)
                return true;
        }
        return false;
    }

    // The fastest setting: the server runs beside its client.
    static std::optional<std::string> gzip(const std::string& body)
    {
        z_stream stream {};
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return std::nullopt;
        std::string compressed(deflateBound(&stream, body.size()) + 32, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        stream.avail_in = static_cast<uInt>(body.size());
        stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
        stream.avail_out = static_cast<uInt>(compressed.size());
        int status = deflate(&stream, Z_FINISH);
        compressed.resize(stream.total_out);
        deflateEnd(&stream);
        if (status != Z_STREAM_END)
            return std::nullopt;
        return compressed;
    }

    static std::optional<Answer> fileAnswer(
        const std::string& path, const std::vector<std::pair<std::string, std::filesystem::path>>& folders)
    {
        auto decoded = removePercentEncoding(path);
        if (!decoded)
            return std::nullopt;
        for (auto& [mount, folder] : folders) {
            if (!decoded->starts_with(mount))
                continue;
            auto relative = decoded->substr(mount.size());
            while (!relative.empty() && relative.front() == '/')
                relative.erase(0, 1);
            auto file = folder / relative;
            // Nothing outside the served folder is ever read, whatever the path says.
            if (relative.empty() || !isPathInside(folder, file) || !std::filesystem::is_regular_file(file))
                continue;
            std::ifstream input(file, std::ios::binary);
            std::stringstream bytes;
            bytes << input.rdbuf();
            if (!input)
                continue;
            return Answer { 200, bytes.str(), contentTypeForFileName(file.filename().string()), {}, 0, false };
        }
        return std::nullopt;
    }

    static std::unique_ptr<httplib::Server> makeServer(const LoopbackCertificate* certificate)
    {
        if (!certificate)
            return std::make_unique<httplib::Server>();
        // A pair made or checked here comes decoded; one put together from text alone is decoded now.
        auto read = [](const std::string& pem, auto reader) {
            BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
            auto object = reader(bio, nullptr, nullptr, nullptr);
            BIO_free(bio);
            return object;
        };
        auto decoded = certificate->decoded;
        if (!decoded) {
            decoded = std::make_shared<const LoopbackCertificate::Decoded>(
                read(certificate->certificatePEM, PEM_read_bio_X509),
                read(certificate->privateKeyPEM, PEM_read_bio_PrivateKey));
        }
        X509* x509 = decoded->certificate;
        EVP_PKEY* key = decoded->key;
        PLATFORM_CHECK(x509 && key);
        // The server takes its own references.
        auto server = std::make_unique<httplib::SSLServer>(x509, key);
        PLATFORM_CHECK(server->is_valid());
        return server;
    }

    std::unique_ptr<httplib::Server> m_server;
    bool m_isTLS { false };
    std::thread m_thread;
    std::atomic<bool> m_listenEnded { false };
    int m_port { 0 };
    mutable std::mutex m_lock;
    std::condition_variable m_stopped;
    std::condition_variable m_listenEnd;
    bool m_isStopping { false };
    std::vector<Request> m_requests;
    std::map<std::string, Answer> m_answers;
    std::vector<std::pair<std::string, std::filesystem::path>> m_folders;
    Handler m_handler;
    std::atomic<bool> m_gzipsAnswers { false };
};

LoopbackServer::LoopbackServer()
    : m_implementation(std::make_unique<Implementation>(nullptr))
{
}

LoopbackServer::LoopbackServer(const LoopbackCertificate& certificate)
    : m_implementation(std::make_unique<Implementation>(&certificate))
{
}

LoopbackServer::~LoopbackServer() = default;

int LoopbackServer::port() const { return m_implementation->m_port; }

bool LoopbackServer::isListening() const { return !m_implementation->m_listenEnded; }

std::string LoopbackServer::baseAddress() const
{
    return (m_implementation->m_isTLS ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port());
}

URL LoopbackServer::url(std::string_view pathAndQuery) const
{
    std::string text = baseAddress();
    if (!pathAndQuery.starts_with('/'))
        text += '/';
    text += pathAndQuery;
    auto url = URL::create(text);
    PLATFORM_CHECK(url);
    return *url;
}

void LoopbackServer::serveFolder(std::filesystem::path folder, std::string mountPath)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_folders.emplace_back(std::move(mountPath), std::filesystem::absolute(folder));
}

void LoopbackServer::setAnswer(std::string path, Answer answer)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_answers[std::move(path)] = std::move(answer);
}

void LoopbackServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_implementation->m_lock);
    m_implementation->m_handler = std::move(handler);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(m_implementation->m_lock);
    return m_implementation->m_requests;
}

size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(m_implementation->m_lock);
    return m_implementation->m_requests.size();
}

void LoopbackServer::setGzipsAnswers(bool gzips) { m_implementation->m_gzipsAnswers = gzips; }

void LoopbackServer::stop() { m_implementation->stop(); }

std::string LoopbackServer::contentTypeForFileName(std::string_view name)
{
    static const std::pair<const char*, const char*> types[] = {
        { "xml", "application/xml" },
        { "json", "application/json" },
        { "png", "image/png" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "zip", "application/zip" },
        { "html", "text/html" },
        { "txt", "text/plain" },
        { "plist", "application/x-plist" },
        { "mp4", "video/mp4" },
    };
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "application/octet-stream";
    auto extension = lowercaseString(name.substr(dot + 1));
    for (auto& [known, type] : types) {
        if (extension == known)
            return type;
    }
    return "application/octet-stream";
}

} // namespace platform
