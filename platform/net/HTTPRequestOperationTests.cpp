/*
 * Drives request operations, form requests and the request building of HTTPOperationClient against
 * a FakeTransport, which records what is sent and answers when told to. A test queues operations,
 * calls runUntilIdle() so that requests reach the transport, answers with respondToNext() and runs
 * until idle again so that the callbacks can record their events. That order matters: an answer
 * needs a waiting request, and its event is there only after the second run. The two
 * HTTPOperationClient tests send nothing and just look at the requests built.
 */
#include "platform/net/DataRequestOperation.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/FormRequest.h"
#include "platform/net/HTTPOperationClient.h"
#include "platform/net/JSONRequestOperation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The path has to begin with a slash, since it is joined straight onto the host.
HTTPRequest requestFor(const std::string& path) { return HTTPRequest(*URL::create("http://127.0.0.1" + path)); }

FakeTransport::Answer answer(int status, std::string body, std::string contentType)
{
    FakeTransport::Answer answer;
    answer.statusCode = status;
    answer.body = std::move(body);
    answer.headers.set("Content-Type", contentType);
    return answer;
}

// Members are destroyed in reverse order, so the environment outlives the transport and the queue
// created after it.
class RequestOperationTest : public ::testing::Test {
protected:
    TestEnvironment m_env;
    std::shared_ptr<FakeTransport> m_transport { FakeTransport::install() };
    std::shared_ptr<OperationQueue> m_queue { OperationQueue::create("test") };
    std::vector<std::string> m_events;
};

} // namespace

// With one slot and both operations waiting, the queue has to pick by priority: the JSON request,
// added second at Normal, goes before the download, added first at Low. The download follows only
// when the first answer has freed the slot.
TEST_F(RequestOperationTest, QueuePriorityDecidesWhichRequestGoesFirst)
{
    m_queue->setMaxConcurrentOperationCount(1);
    // Held back until both are added; otherwise the download could take the only slot before the
    // JSON operation is there.
    m_queue->setSuspended(true);
    auto download = HTTPRequestOperation::create(requestFor("/config.xml"));
    download->setOutputFile(m_env.sandbox() / "tmp" / "download");
    download->setQueuePriority(Operation::QueuePriority::Low);
    auto json
        = JSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(requestFor("/json"), nullptr, nullptr);
    m_queue->addOperation(download);
    m_queue->addOperation(json);
    m_queue->setSuspended(false);
    m_env.runUntilIdle();

    ASSERT_EQ(m_transport->requestCount(), 1u);
    EXPECT_EQ(m_transport->lastRequest()->url(), "http://127.0.0.1/json");
    EXPECT_EQ(m_transport->lastRequest()->request.priority(), HTTPRequest::Priority::Normal);
    m_transport->respondToNext(answer(200, "{}", "application/json"));
    m_env.runUntilIdle();
    ASSERT_EQ(m_transport->requestCount(), 2u);
    EXPECT_EQ(m_transport->lastRequest()->request.priority(), HTTPRequest::Priority::Low);
    EXPECT_EQ(m_transport->lastRequest()->request.bodyDestination(), m_env.sandbox() / "tmp" / "download");
    m_transport->respondToNext(answer(200, "<a/>", "application/xml"));
    m_env.runUntilIdle();
    EXPECT_TRUE(download->isFinished());
    EXPECT_EQ(m_queue->operationCount(), 0u);
}

// Runs six answers through JSON operations and compares the events at the end. A content type
// outside the accepted set, a status outside 200 to 299, a body that does not parse and a
// transport error each have to reach the failure callback, with the parsed body wherever there is
// one.
TEST_F(RequestOperationTest, JSONOperationsParseAndJudgeContentTypes)
{
    auto run = [&](FakeTransport::Answer reply) {
        auto operation = JSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
            requestFor("/json"),
            [&](const HTTPRequest&, const HTTPResponse& response, const Value& json) {
                m_events.push_back(format("success %d %@", response.statusCode, json.optionalInt64("n").value_or(-1)));
            },
            [&](const HTTPRequest& request, const std::optional<HTTPResponse>&, const Error& error,
                const std::optional<Value>& json) {
                m_events.push_back(
                    format("failure %d %s %s", error.code, json ? "json" : "none", request.url().path()));
            });
        m_queue->addOperation(operation);
        m_env.runUntilIdle();
        m_transport->respondToNext(std::move(reply));
        m_env.runUntilIdle();
    };
    run(answer(200, R"({"n": 7})", "application/json; charset=utf-8"));
    run(answer(200, R"({"n": 7})", "text/plain"));
    // Changes the set for the whole class: the kind of text/plain answer that failed just before
    // with -1016 now succeeds.
    JSONRequestOperation::addAcceptableContentTypes({ "text/plain", "application/x-javascript" });
    run(answer(200, R"({"n": 8})", "text/plain"));
    run(answer(404, R"({"error": "none"})", "application/json"));
    run(answer(200, "not json", "application/json"));
    run(FakeTransport::Answer::failure(URLError::TimedOut));
    // -1016 covers two cases here: an unacceptable content type, where the JSON is still passed
    // on, and a body that is no JSON, where there is none.
    EXPECT_EQ(m_events,
        (std::vector<std::string> { "success 200 7", "failure -1016 json /json", "success 200 8",
            "failure -1011 json /json", "failure -1016 none /json", "failure -1001 none /json" }));
}

// Three operations end in three ways: a is cancelled with its request in flight, c before it is
// queued, and b gets its answer. Both cancellations have to arrive at the failure callback as
// -999.
TEST_F(RequestOperationTest, CancelledOperationsEndInFailureAndQueuesCanBeScannedByUserInfo)
{
    auto makeOperation = [&](const std::string& place) {
        auto request = requestFor("/place/" + place);
        request.setUserInfo(Value::makeDictionary({ { "kNRVDatasourceLocationIdKey", place } }));
        auto operation = HTTPRequestOperation::create(request);
        operation->setCompletionBlockWithSuccessFailure(
            [&, place](HTTPRequestOperation&, const std::string&) { m_events.push_back("success " + place); },
            [&, place](HTTPRequestOperation&, const Error& error) {
                m_events.push_back(format("failure %s %d", place, error.code));
            });
        return operation;
    };
    m_queue->addOperation(makeOperation("a"));
    m_queue->addOperation(makeOperation("b"));
    m_env.runUntilIdle();
    ASSERT_EQ(m_transport->pendingRequests().size(), 2u);

    for (auto& operation : m_queue->operations()) {
        auto request = std::dynamic_pointer_cast<HTTPRequestOperation>(operation);
        if (request && request->userInfo().optionalString("kNRVDatasourceLocationIdKey") == "a"
            && !request->isFinished())
            request->cancel();
    }
    auto waiting = makeOperation("c");
    waiting->cancel();
    m_queue->addOperation(waiting);
    m_env.runUntilIdle();
    m_transport->respondToNext(answer(200, "ok", "text/plain"));
    m_env.runUntilIdle();

    EXPECT_EQ(m_events, (std::vector<std::string> { "failure a -999", "failure c -999", "success b" }));
    EXPECT_TRUE(m_transport->requests()[0].isCancelled);
    EXPECT_EQ(m_transport->requestCount(), 2u) << "an operation cancelled before it started sends nothing";
    EXPECT_EQ(m_queue->operationCount(), 0u);
}

// Each row sends one request and compares the outcome with isAccepted. Parameters and letter case
// must not matter: "text/xml; charset=utf-8" counts as text/xml and "IMAGE/JPEG" as image/jpeg.
TEST_F(RequestOperationTest, XMLAndImageOperationsAcceptOnlyTheirTypes)
{
    struct Case {
        bool isImage;
        const char* contentType;
        bool isAccepted;
    };
    const Case cases[] = {
        { false, "application/xml", true },
        { false, "text/xml; charset=utf-8", true },
        { false, "text/html", false },
        { true, "image/png", true },
        { true, "IMAGE/JPEG", true },
        { true, "application/xml", false },
    };
    for (auto& test : cases) {
        // Stays empty when neither callback runs, which equals neither true nor false, so a lost
        // callback fails the row too.
        std::optional<bool> succeeded;
        auto success
            = [&](const HTTPRequest&, const HTTPResponse&, const std::string& bytes) { succeeded = bytes == "bytes"; };
        auto failure
            = [&](const HTTPRequest&, const std::optional<HTTPResponse>&, const Error&) { succeeded = false; };
        auto operation = test.isImage
            ? DataRequestOperation::imageRequestOperationWithRequestSuccessFailure(requestFor("/x"), success, failure)
            : DataRequestOperation::xmlRequestOperationWithRequestSuccessFailure(requestFor("/x"), success, failure);
        m_queue->addOperation(operation);
        m_env.runUntilIdle();
        m_transport->respondToNext(answer(200, "bytes", test.contentType));
        m_env.runUntilIdle();
        EXPECT_EQ(succeeded, test.isAccepted) << test.contentType;
    }
}

namespace {

struct RecordingFormDelegate : FormRequestDelegate {
    std::vector<std::string> events;
    void requestFinished(FormRequest& request) override
    {
        events.push_back(format("finished %d %s", request.responseStatusCode(), request.responseString()));
    }
    void requestFailed(FormRequest& request) override { events.push_back(format("failed %d", request.error()->code)); }
};

} // namespace

// The upload is answered with a 500, and the other request names a file that does not exist. A 500
// counts as finished, as an answer did arrive; the request whose file is missing counts as failed.
TEST_F(RequestOperationTest, FormRequestsTellTheirDelegateAboutEveryAnswer)
{
    auto delegate = std::make_shared<RecordingFormDelegate>();
    auto upload = FormRequest::requestWithURL(*URL::create("http://127.0.0.1/feedback"));
    upload->setDelegate(delegate);
    upload->setPostValueForKey("first", "comment");
    // Setting a key again replaces its value: "second" must be in the body and "first" must not.
    upload->setPostValueForKey("second", "comment");
    upload->setDataWithFileNameAndContentTypeForKey("PNG", "shot.png", "image/png", "screenshot");
    upload->addRequestHeaderValue("X-Client", "norvane");
    upload->setTimeOutSeconds(20);
    m_queue->addOperation(upload);

    auto missingFile = FormRequest::requestWithURL(*URL::create("http://127.0.0.1/upload"));
    missingFile->setDelegate(delegate);
    missingFile->setFileForKey(m_env.sandbox() / "nothing-here.log", "log");
    m_queue->addOperation(missingFile);
    m_env.runUntilIdle();

    ASSERT_EQ(m_transport->requestCount(), 1u) << "a request whose file is missing is never sent";
    auto sent = m_transport->lastRequest()->request;
    EXPECT_EQ(sent.method(), "POST");
    EXPECT_EQ(sent.timeoutInterval(), 20);
    EXPECT_EQ(sent.headers().value("X-Client"), "norvane");
    EXPECT_TRUE(sent.headers().value("Content-Type")->starts_with("multipart/form-data; boundary="));
    EXPECT_NE(sent.body().find("name=\"comment\"\r\n\r\nsecond\r\n"), std::string::npos);
    EXPECT_EQ(sent.body().find("first"), std::string::npos);
    EXPECT_NE(sent.body().find("filename=\"shot.png\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n"), std::string::npos);
    m_transport->respondToNext(answer(500, "busy", "text/plain"));
    m_env.runUntilIdle();
    // The missing file fails without waiting for the transport, so its event precedes that of the
    // answered upload.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "failed -1100", "finished 500 busy" }));
}

TEST(HTTPOperationClient, BuildsRequestsBelowItsBaseAddress)
{
    TestEnvironment env;
    auto client = HTTPOperationClient::clientWithBaseURL(*URL::create("http://127.0.0.1:8000/api/v3/"));
    client->setDefaultHeader("Accept", "application/json");
    // The path brings its own query, so the parameters are joined to it with "&" in the order
    // given; the space becomes %20 and the comma %2C.
    auto get = client->requestWithMethodPathParameters(
        "GET", "location/search?lang=en", { { "q", "New York, NY" }, { "n", "10" } });
    ASSERT_TRUE(get);
    EXPECT_EQ(
        get->url().absoluteString(), "http://127.0.0.1:8000/api/v3/location/search?lang=en&q=New%20York%2C%20NY&n=10");
    EXPECT_EQ(get->headers().value("Accept"), "application/json");
    // The leading slash makes the path start at the host, dropping /api/v3. The "&" inside the
    // value is escaped as %26 so that it does not split the body.
    auto post = client->requestWithMethodPathParameters("POST", "/flag", { { "id", "a&b" } });
    EXPECT_EQ(post->url().absoluteString(), "http://127.0.0.1:8000/flag");
    EXPECT_EQ(post->method(), "POST");
    EXPECT_EQ(post->body(), "id=a%26b");
    EXPECT_FALSE(client->requestWithMethodPathParameters("GET", "bad path"));
    EXPECT_EQ(
        client->operationQueue()->maxConcurrentOperationCount(), OperationQueue::kDefaultMaxConcurrentOperationCount);
}

// Fields have to keep the order given, b before a, and the file part comes after them. Values go
// in unescaped, as "1 & 1" shows.
TEST(HTTPOperationClient, BuildsMultipartRequestsWithFieldsInOrderThenFileParts)
{
    TestEnvironment env;
    // Without a trailing slash, "rest" is the last segment and is replaced, so
    // "rest/upload/photo/7" does not end up below /rest/rest.
    auto client = HTTPOperationClient::clientWithBaseURL(*URL::create("https://127.0.0.1:8443/rest"));
    client->setDefaultHeader("Accept", "application/json");
    auto request = client->multipartFormRequestWithMethodPathParametersConstructingBodyWithBlock("POST",
        "rest/upload/photo/7", { { "b", "2" }, { "a", "1 & 1" } },
        [](MultipartFormData& form) { form.addData("photo", "JPEG", "photo.jpg", "image/jpeg"); });
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().absoluteString(), "https://127.0.0.1:8443/rest/upload/photo/7");
    EXPECT_EQ(request->method(), "POST");
    EXPECT_EQ(request->headers().value("Accept"), "application/json");
    auto& body = request->body();
    auto b = body.find("name=\"b\"\r\n\r\n2\r\n");
    auto a = body.find("name=\"a\"\r\n\r\n1 & 1\r\n");
    auto photo = body.find("name=\"photo\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n");
    // npos is the largest value, so with photo found the two comparisons below also prove that b
    // and a were found.
    ASSERT_NE(photo, std::string::npos);
    EXPECT_LT(b, a);
    EXPECT_LT(a, photo);
    EXPECT_FALSE(client->multipartFormRequestWithMethodPathParametersConstructingBodyWithBlock(
        "POST", "x", {}, [](MultipartFormData& form) { form.addFile("f", "/no/such/file"); }));
}
