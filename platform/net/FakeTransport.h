#pragma once

#include "platform/net/Transport.h"
#include "platform/net/TransportError.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The transport of unit tests. It records every request and answers only when the test says so:
// with a status and body, with a transport failure, after a delay in virtual time, or never.
//
//   auto transport = FakeTransport::install();          // undone by the test's teardown
//   ... code under test sends a request ...
//   transport->respond(transport->lastRequest()->identifier, 200, R"({"ok":true})");
//   env.runUntilIdle();                                  // the completion runs on the main queue
//
// Canned answers (`setAnswerForPath`, `setResponder`) answer matching requests as they arrive.
// Requests still unanswered at teardown are listed on standard error, so a forgotten one shows up.
class FakeTransport : public Transport, public std::enable_shared_from_this<FakeTransport> {
public:
    struct Answer {
        int statusCode { 200 };
        std::string body;
        HTTPHeaders headers;
        // Seconds of virtual time before the answer arrives.
        TimeInterval delay { 0 };
        // A transport failure instead of an answer (status, body and headers are then unused).
        std::optional<Error> error;

        static Answer failure(int code, std::string description = "The test failed this request.");
        // A body of type "application/json".
        static Answer json(std::string body, int statusCode = 200);
    };

    struct RecordedRequest {
        uint64_t identifier { 0 };
        HTTPRequest request;
        bool isCancelled { false };
        bool isAnswered { false };

        // Shorthands for what tests check most.
        std::string url() const { return request.url().absoluteString(); }
        const std::string& method() const { return request.method(); }
    };

    // Makes a fake transport the shared one until the singletons are reset.
    static std::shared_ptr<FakeTransport> install();

    FakeTransport() = default;
    ~FakeTransport() override;

    void start(uint64_t identifier, const HTTPRequest&, Completion) override;
    void cancel(uint64_t identifier) override;

    // Every request seen, in the order sent.
    std::vector<RecordedRequest> requests() const;
    // Requests neither answered nor cancelled.
    std::vector<RecordedRequest> pendingRequests() const;
    std::optional<RecordedRequest> lastRequest() const;
    std::optional<RecordedRequest> request(uint64_t identifier) const;
    size_t requestCount() const;

    // Answers one pending request; false when it is unknown, answered or cancelled already.
    bool respond(uint64_t identifier, Answer);
    bool respond(uint64_t identifier, int statusCode, std::string body = {}, HTTPHeaders = {});
    bool fail(uint64_t identifier, int code = URLError::CannotConnectToHost);
    // Answers the oldest pending request; false when none is pending.
    bool respondToNext(Answer);

    // Answers every later request whose path (without query) equals `path`.
    void setAnswerForPath(std::string path, Answer);
    // Answers every later request for which the responder gives an answer; checked before paths.
    void setResponder(std::function<std::optional<Answer>(const HTTPRequest&)>);

    // One line per unanswered request ("GET <address>"), secrets masked.
    std::vector<std::string> describeUnansweredRequests() const;

private:
    struct Exchange {
        RecordedRequest record;
        Completion completion;
    };

    std::optional<Answer> cannedAnswer(const HTTPRequest&) const;
    void deliver(uint64_t identifier, Answer);

    mutable std::mutex m_lock;
    std::vector<Exchange> m_exchanges;
    std::map<std::string, Answer> m_answersByPath;
    std::function<std::optional<Answer>(const HTTPRequest&)> m_responder;
};

} // namespace platform
