/*
 * Stands in for the network by recording each request with its completion and answering from
 * canned answers or on the test's command. Every answer goes through respond, which marks the
 * exchange as answered, and then deliver, which builds the result and runs the completion. One
 * non-recursive lock guards the exchanges and the canned answers. It is released before respond,
 * deliver or a completion is called, because these may take it again.
 */
#include "platform/net/FakeTransport.h"

#include "platform/base/Format.h"
#include "platform/foundation/StreamedFile.h"
#include "platform/runloop/DispatchQueue.h"

#include <cstdio>

namespace platform {

FakeTransport::Answer FakeTransport::Answer::failure(int code, std::string description)
{
    Answer answer;
    // No address is known here; deliver fills in that of the request being answered.
    answer.error = URLError::make(code, std::move(description), {});
    return answer;
}

FakeTransport::Answer FakeTransport::Answer::json(std::string body, int statusCode)
{
    Answer answer;
    answer.statusCode = statusCode;
    answer.body = std::move(body);
    answer.headers.set("Content-Type", "application/json");
    return answer;
}

std::shared_ptr<FakeTransport> FakeTransport::install()
{
    auto transport = std::make_shared<FakeTransport>();
    Transport::setShared(transport);
    return transport;
}

FakeTransport::~FakeTransport()
{
    // Cancelled requests are not listed. Leftovers are only printed; they do not fail the test.
    auto unanswered = describeUnansweredRequests();
    if (unanswered.empty())
        return;
    std::fprintf(stderr, "FakeTransport: %zu request(s) left unanswered:\n", unanswered.size());
    for (auto& line : unanswered)
        std::fprintf(stderr, "  %s\n", line.c_str());
}

void FakeTransport::start(uint64_t identifier, const HTTPRequest& request, Completion completion)
{
    std::optional<Answer> answer;
    {
        std::lock_guard lock(m_lock);
        // The exchange is recorded before any answer is given, because respond looks the
        // identifier up in this list.
        m_exchanges.push_back({ RecordedRequest { identifier, request, false, false }, std::move(completion) });
        answer = cannedAnswer(request);
    }
    // Called outside the lock, which respond takes itself. A canned answer without delay therefore
    // runs the completion before start returns.
    if (answer)
        respond(identifier, std::move(*answer));
}

std::optional<FakeTransport::Answer> FakeTransport::cannedAnswer(const HTTPRequest& request) const
{
    // Runs with the lock held by start, so a responder must not call this transport's locking
    // methods, such as requestCount. When it returns nothing, the path table is tried.
    if (m_responder) {
        if (auto answer = m_responder(request))
            return answer;
    }
    // Keys are compared with the percent-encoded path, so a path has to be registered in that
    // form.
    auto found = m_answersByPath.find(request.url().percentEncodedPath());
    if (found != m_answersByPath.end())
        return found->second;
    return std::nullopt;
}

void FakeTransport::cancel(uint64_t identifier)
{
    std::lock_guard lock(m_lock);
    for (auto& exchange : m_exchanges) {
        if (exchange.record.identifier == identifier && !exchange.record.isAnswered) {
            exchange.record.isCancelled = true;
            // Dropping the completion frees what it captured and leaves deliver nothing to call.
            // The record itself stays, so requests() and requestCount() still include it.
            exchange.completion = nullptr;
        }
    }
}

std::vector<FakeTransport::RecordedRequest> FakeTransport::requests() const
{
    std::lock_guard lock(m_lock);
    std::vector<RecordedRequest> list;
    for (auto& exchange : m_exchanges)
        list.push_back(exchange.record);
    return list;
}

std::vector<FakeTransport::RecordedRequest> FakeTransport::pendingRequests() const
{
    std::vector<RecordedRequest> list;
    // Works on the copy that requests() makes under the lock, so no lock is taken here. The order
    // of sending is kept, which lets respondToNext take the front as the oldest.
    for (auto& record : requests()) {
        if (!record.isAnswered && !record.isCancelled)
            list.push_back(record);
    }
    return list;
}

std::optional<FakeTransport::RecordedRequest> FakeTransport::lastRequest() const
{
    std::lock_guard lock(m_lock);
    if (m_exchanges.empty())
        return std::nullopt;
    return m_exchanges.back().record;
}

std::optional<FakeTransport::RecordedRequest> FakeTransport::request(uint64_t identifier) const
{
    std::lock_guard lock(m_lock);
    for (auto& exchange : m_exchanges) {
        if (exchange.record.identifier == identifier)
            return exchange.record;
    }
    return std::nullopt;
}

size_t FakeTransport::requestCount() const
{
    std::lock_guard lock(m_lock);
    return m_exchanges.size();
}

bool FakeTransport::respond(uint64_t identifier, Answer answer)
{
    {
        // The inner block ends the lock before deliver, which locks again.
        std::lock_guard lock(m_lock);
        auto exchange = std::find_if(m_exchanges.begin(), m_exchanges.end(),
            [&](auto& exchange) { return exchange.record.identifier == identifier; });
        if (exchange == m_exchanges.end() || exchange->record.isAnswered || exchange->record.isCancelled)
            return false;
        // Marked at once, so a delayed answer is not given twice.
        exchange->record.isAnswered = true;
    }
    if (answer.delay > 0) {
        // A waiting answer does not keep the transport alive; if the transport is gone when the
        // time comes, the completion is not run.
        std::weak_ptr<FakeTransport> weakThis = weak_from_this();
        DispatchQueue::main()->after(answer.delay, [weakThis, identifier, answer = std::move(answer)] {
            if (auto transport = weakThis.lock())
                transport->deliver(identifier, answer);
        });
    } else {
        // A delay of zero or less delivers at once, on the calling thread.
        deliver(identifier, std::move(answer));
    }
    return true;
}

bool FakeTransport::respond(uint64_t identifier, int statusCode, std::string body, HTTPHeaders headers)
{
    Answer answer;
    answer.statusCode = statusCode;
    answer.body = std::move(body);
    answer.headers = std::move(headers);
    return respond(identifier, std::move(answer));
}

bool FakeTransport::fail(uint64_t identifier, int code) { return respond(identifier, Answer::failure(code)); }

bool FakeTransport::respondToNext(Answer answer)
{
    auto pending = pendingRequests();
    if (pending.empty())
        return false;
    // The lock is free between the lookup and this call, so respond checks the state again and may
    // still return false.
    return respond(pending.front().identifier, std::move(answer));
}

void FakeTransport::setAnswerForPath(std::string path, Answer answer)
{
    std::lock_guard lock(m_lock);
    // Replaces an earlier answer for the same path. Requests already pending are not answered by
    // it.
    m_answersByPath[std::move(path)] = std::move(answer);
}

void FakeTransport::setResponder(std::function<std::optional<Answer>(const HTTPRequest&)> responder)
{
    std::lock_guard lock(m_lock);
    // An empty function removes the responder, leaving only the path table.
    m_responder = std::move(responder);
}

std::vector<std::string> FakeTransport::describeUnansweredRequests() const
{
    std::vector<std::string> lines;
    for (auto& record : pendingRequests())
        lines.push_back(format("%@", record.request));
    return lines;
}

void FakeTransport::deliver(uint64_t identifier, Answer answer)
{
    Completion completion;
    // The request is copied because a reference into the vector could dangle once another start
    // makes it grow.
    std::optional<HTTPRequest> copy;
    {
        std::lock_guard lock(m_lock);
        for (auto& exchange : m_exchanges) {
            if (exchange.record.identifier == identifier) {
                // Moved out under the lock and called after it is released, so the completion may
                // send its next request through this transport.
                completion = std::move(exchange.completion);
                exchange.completion = nullptr;
                copy = exchange.record.request;
            }
        }
    }
    // A request cancelled while its delayed answer was on the way gets nothing.
    if (!completion || !copy)
        return;
    auto& request = *copy;

    HTTPResult result;
    if (answer.error) {
        result.error = std::move(answer.error);
        // Fills the gap left by Answer::failure; an address the test set itself is kept.
        if (result.error->failingURL().empty())
            result.error->setFailingURL(request.url().absoluteString());
    } else {
        HTTPResponse response;
        response.statusCode = answer.statusCode;
        response.headers = std::move(answer.headers);
        response.url = request.url();
        result.response = std::move(response);
        // The limit is inclusive: with a maximum of 10 bytes, a body of 10 passes and one of 11
        // becomes an error without a response. HEAD is exempt, since its answer carries no body.
        if (request.method() != "HEAD" && answer.body.size() > request.maximumBodySize()) {
            result.response.reset();
            result.error = URLError::make(URLError::DataLengthExceedsMaximum, request.tooLargeDescription(),
                request.url().absoluteString());
        } else if (request.bodyDestination()) {
            StreamedFile file;
            bool isWritten = file.open(*request.bodyDestination()) && file.write(answer.body);
            // close stands first so that it runs even when opening or writing failed. On any
            // failure the file is discarded and the response is replaced by an error. On success
            // the bytes are in the file and result.body stays empty.
            if (!file.close() || !isWritten) {
                file.discard();
                result.response.reset();
                result.error = URLError::make(URLError::CannotWriteToFile,
                    format("Cannot write %s.", request.bodyDestination()->string()), request.url().absoluteString());
            }
        } else if (request.method() != "HEAD") {
            result.body = std::move(answer.body);
        }
    }
    completion(std::move(result));
}

} // namespace platform
