#pragma once

#include "platform/base/Clock.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LoopbackCertificate;

// An HTTP server on 127.0.0.1 at a port the system picks, for integration tests and the sample
// data service. Each request is answered by the first of: the handler, a canned answer for its
// path, a file of the served folder; else 404. Every request is recorded.
//
//   LoopbackServer server;
//   server.serveFolder(NRV_TESTDATA_DIR);
//   server.setAnswer("/slow", { .statusCode = 200, .body = "late", .delay = 5 });
//   auto url = server.url("/config.xml");
//
// It runs on threads of its own, in real time; tests wait for results with `runUntil`.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        // The query as sent, still percent-encoded; "" when none.
        std::string query;
        HTTPHeaders headers;
        std::string body;
    };

    struct Answer {
        int statusCode { 200 };
        std::string body;
        std::string contentType { "text/plain" };
        HTTPHeaders headers;
        // Real seconds to wait before answering (cut short when the server stops).
        TimeInterval delay { 0 };
        // Sends the head and part of the body, then closes the connection.
        bool dropsConnection { false };
        // Real seconds between the body's bytes, sent one at a time, as a slow server would.
        TimeInterval dripInterval { 0 };
        // A body that never ends, sent in chunks of a byte each dripInterval (at least a
        // millisecond) until the client lets go or the server stops, as a stuck stream would.
        bool isEndless { false };
        // Closes the connection with nothing sent, as a server does that lets a kept-alive
        // connection go just as a request comes on it.
        bool closesUnanswered { false };
    };

    using Handler = std::function<std::optional<Answer>(const Request&)>;

    // Starts listening at once; `port()` is valid when the constructor returns.
    LoopbackServer();
    // The same, speaking https with this certificate.
    explicit LoopbackServer(const LoopbackCertificate&);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    // Whether the socket takes connections: from the constructor on, until the accept loop ends.
    bool isListening() const;
    // "http://127.0.0.1:<port>", or "https://..." for a server with a certificate.
    std::string baseAddress() const;
    // The address of a path (with an optional query) on this server.
    URL url(std::string_view pathAndQuery) const;

    // Files below `folder` answer GET and HEAD requests for their path below `mountPath`.
    void serveFolder(std::filesystem::path folder, std::string mountPath = "/");
    void setAnswer(std::string path, Answer);
    void setHandler(Handler);

    // Bodies go out as they are unless this is set; then a client that accepts gzip gets them
    // gzipped.
    void setGzipsAnswers(bool);

    std::vector<Request> requests() const;
    size_t requestCount() const;

    // Stops answering; requests waiting on a delay are cut short, and idle kept-alive connections
    // are not waited for, nor long a client that does not take its answer. The destructor does this
    // too.
    void stop();

    // The content type served for a file name ("config.xml" -> "application/xml").
    static std::string contentTypeForFileName(std::string_view);

    class Implementation;

private:
    std::unique_ptr<Implementation> m_implementation;
};

} // namespace platform
