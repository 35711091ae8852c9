/*
 * Exercises HTTPClient, its requests and their form bodies against a fake transport that stands in
 * for the network. A client test sends through the fixture, answers or fails the request by its
 * identifier, and then lets the test environment run its queues. Only that last step runs
 * completions, so results land in the fixture's list in completion order, which need not be the
 * order sent. Checks made between the answer and the run see a task that is finished but not yet
 * completed.
 */
#include "platform/net/HTTPClient.h"

#include "platform/net/FakeTransport.h"
#include "platform/net/MultipartFormData.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/ScratchFolder.h"
#include "platform/testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;

namespace {

// Only for literals known to parse, because the optional is dereferenced without a check.
URL address(const char* text) { return *URL::create(text); }

// Gives each test a fresh environment, transport and client. Declaration order matters: the
// environment is constructed first, so it exists when the fake transport is installed, and it is
// destroyed last.
class HTTPClientTest : public ::testing::Test {
protected:
    // Sends a request and keeps its result once the completion has run.
    std::shared_ptr<HTTPTask> send(HTTPRequest request, std::shared_ptr<DispatchQueue> queue = nullptr)
    {
        // The completion captures the fixture and fills both lists in one go, so index i in each
        // belongs to the same completion.
        return m_client->send(
            std::move(request),
            [this](const HTTPResult& result) {
                m_results.push_back(result);
                // Both halves are checked because work of another queue could also run on the main
                // thread.
                m_completedOnMain.push_back(isMainThread() && DispatchQueue::current() == DispatchQueue::main().get());
            },
            std::move(queue));
    }

    TestEnvironment m_env;
    std::shared_ptr<FakeTransport> m_transport { FakeTransport::install() };
    std::shared_ptr<HTTPClient> m_client { HTTPClient::create() };
    std::vector<HTTPResult> m_results;
    std::vector<bool> m_completedOnMain;
};

} // namespace

TEST_F(HTTPClientTest, RecordsTheRequestAndCompletesOnTheMainQueueAtALaterTurn)
{
    HTTPRequest request(address("http://127.0.0.1/v3/aggregate?key=sample&units=e"));
    request.setMethod("POST");
    request.setValueForHTTPHeaderField("application/json", "Accept");
    request.setBody("{}");
    request.setTimeoutInterval(15);
    request.setPriority(HTTPRequest::Priority::Low);
    request.setCachePolicy(HTTPRequest::CachePolicy::ReloadIgnoringCacheData);
    request.setUserInfo(Value::makeDictionary({ { "kNRVDatasourceLocationIdKey", "10001:4" } }));
    send(request);

    auto recorded = m_transport->lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->url(), "http://127.0.0.1/v3/aggregate?key=sample&units=e");
    EXPECT_EQ(recorded->method(), "POST");
    // Looked up in lower case although it was set as "Accept", since names match without regard to
    // case.
    EXPECT_EQ(recorded->request.headers().value("accept"), "application/json");
    // The test never sets this header itself; choosing the cache policy above added it.
    EXPECT_EQ(recorded->request.headers().value("Cache-Control"), "no-cache");
    EXPECT_EQ(recorded->request.body(), "{}");
    EXPECT_EQ(recorded->request.timeoutInterval(), 15);
    EXPECT_EQ(recorded->request.priority(), HTTPRequest::Priority::Low);
    EXPECT_EQ(recorded->request.userInfo().optionalString("kNRVDatasourceLocationIdKey"), "10001:4");
    // Has to be asked before the answer below, while the request still counts as unanswered. The
    // key's value shows as *** here, while the recorded address keeps it whole.
    EXPECT_EQ(m_transport->describeUnansweredRequests(),
        std::vector<std::string> { "POST http://127.0.0.1/v3/aggregate?key=***&units=e" });

    // Accepting the answer returns true at once, but the completion stays queued until the
    // environment runs.
    EXPECT_TRUE(
        m_transport->respond(recorded->identifier, 200, "body", { { "Content-Type", "Text/Plain; charset=utf-8" } }));
    EXPECT_TRUE(m_results.empty()) << "completions never run inline";
    m_env.runUntilIdle();
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_TRUE(m_completedOnMain[0]);
    EXPECT_TRUE(m_results[0].isSuccessful());
    EXPECT_EQ(m_results[0].body, "body");
    // The type is the part of Content-Type before the semicolon, in lower case: "Text/Plain;
    // charset=utf-8" gives "text/plain".
    EXPECT_EQ(m_results[0].response->mimeType(), "text/plain");
    EXPECT_EQ(m_results[0].response->url->absoluteString(), recorded->url());
    EXPECT_TRUE(m_client->tasks().empty());
}

TEST_F(HTTPClientTest, NonSuccessStatusesAreAnswersAndFailuresAreErrors)
{
    send(HTTPRequest(address("http://127.0.0.1/missing")));
    send(HTTPRequest(address("http://127.0.0.1/down?token=abc")));
    auto requests = m_transport->requests();
    m_transport->respond(requests[0].identifier, 404, "nope");
    m_transport->fail(requests[1].identifier, URLError::CannotConnectToHost);
    // The first request is refused a second answer as soon as it has one, even though its
    // completion has not run.
    EXPECT_FALSE(m_transport->respond(requests[0].identifier, 200)) << "one answer per request";
    m_env.runUntilIdle();

    ASSERT_EQ(m_results.size(), 2u);
    // A 404 carries a response and no error, yet is not successful, so code that tests only the
    // error would take it for success.
    EXPECT_FALSE(m_results[0].error);
    EXPECT_EQ(m_results[0].response->statusCode, 404);
    EXPECT_FALSE(m_results[0].isSuccessful());
    EXPECT_EQ(m_results[0].body, "nope");
    ASSERT_TRUE(m_results[1].error);
    EXPECT_EQ(m_results[1].error->code, URLError::CannotConnectToHost);
    EXPECT_EQ(m_results[1].error->domain, "NSURLErrorDomain");
    EXPECT_EQ(m_results[1].error->failingURL(), "http://127.0.0.1/down?token=abc");
    // The error keeps the full failing address for code to read, but its formatted text must not
    // reveal the token.
    EXPECT_EQ(format("%@", *m_results[1].error).find("abc"), std::string::npos);
}

TEST_F(HTTPClientTest, CancelOneByScanOrAll)
{
    auto makeRequest = [](const char* place) {
        HTTPRequest request(*URL::create(std::string("http://127.0.0.1/place/") + place));
        request.setUserInfo(Value::makeDictionary({ { "place", place } }));
        return request;
    };
    // Two tasks share the place "a", so the filter below can tell them apart only by whether they
    // have finished.
    auto first = send(makeRequest("a"));
    auto second = send(makeRequest("b"));
    auto third = send(makeRequest("a"));
    auto untagged = send(HTTPRequest(address("http://127.0.0.1/other")));
    // Marks the first task finished right away; its completion waits for the run below, which
    // keeps it in the client's list for the scan.
    m_transport->respond(first->identifier(), 200);

    std::vector<std::pair<std::string, bool>> seen;
    m_client->cancelTasksMatching([&](const HTTPTask& task) {
        seen.emplace_back(task.userInfo().optionalString("place").value_or("-"), task.isFinished());
        // Of the four tasks only the third passes: the first is finished, the second has place "b"
        // and the last has no place.
        return task.userInfo().optionalString("place") == "a" && !task.isFinished();
    });
    // The scan sees the finished task whose completion has not run yet, and leaves it alone.
    EXPECT_EQ(seen,
        (std::vector<std::pair<std::string, bool>> { { "a", true }, { "b", false }, { "a", false }, { "-", false } }));
    EXPECT_TRUE(third->isCancelled());
    EXPECT_FALSE(first->isCancelled());
    EXPECT_TRUE(m_transport->request(third->identifier())->isCancelled);
    EXPECT_FALSE(m_transport->respond(third->identifier(), 200)) << "a cancelled request takes no answer";

    m_client->cancel(second);
    // Only the untagged task is still open here. The first keeps its answer, and the two cancelled
    // before do not complete a second time, so four results come in all.
    m_client->cancelAll();
    m_env.runUntilIdle();
    ASSERT_EQ(m_results.size(), 4u);
    EXPECT_TRUE(m_results[0].isSuccessful());
    // The answered request was queued first and holds index 0; the other three all end as
    // cancelled.
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(m_results[i].error);
        EXPECT_EQ(m_results[i].error->code, URLError::Cancelled);
    }
    EXPECT_TRUE(untagged->isCancelled());
    EXPECT_TRUE(m_transport->pendingRequests().empty());
}

TEST_F(HTTPClientTest, DelayedAnswersArriveInVirtualTimeAndCanBeCancelledOnTheWay)
{
    auto slow = send(HTTPRequest(address("http://127.0.0.1/slow")));
    auto dropped = send(HTTPRequest(address("http://127.0.0.1/dropped")));
    FakeTransport::Answer answer;
    answer.body = "late";
    answer.delay = 30;
    m_transport->respond(slow->identifier(), answer);
    m_transport->respond(dropped->identifier(), answer);

    // One second short of the delay of 30, so neither answer has arrived.
    m_env.fastForwardBy(29);
    EXPECT_TRUE(m_results.empty());
    m_client->cancel(dropped);
    // Reaches 30 seconds exactly. The cancellation was queued at 29, so its result comes before
    // the late answer, although the slow request was sent first.
    m_env.fastForwardBy(1);
    ASSERT_EQ(m_results.size(), 2u);
    EXPECT_EQ(m_results[0].error->code, URLError::Cancelled);
    EXPECT_EQ(m_results[1].body, "late");
    EXPECT_EQ(m_env.now(), TestEnvironment::kStartDate + 30);
}

TEST_F(HTTPClientTest, CannedAnswersBodiesIntoFilesAndNamedQueues)
{
    // The path alone selects this answer, so the request for "/config.xml?v=2" below still gets
    // it.
    m_transport->setAnswerForPath("/config.xml", { 200, "<config/>", {}, 0, std::nullopt });
    // Returning nothing means the responder has no answer for that request; here it speaks only
    // for HEAD.
    m_transport->setResponder([](const HTTPRequest& request) -> std::optional<FakeTransport::Answer> {
        if (request.method() == "HEAD")
            return FakeTransport::Answer { 204, "ignored", {}, 0, std::nullopt };
        return std::nullopt;
    });
    auto target = m_env.sandbox() / "tmp" / "download";
    HTTPRequest download(address("http://127.0.0.1/config.xml?v=2"));
    download.setBodyDestination(target);
    auto serial = DispatchQueue::createSerial("test.completions");
    // Naming a queue moves the completion off the main queue, which the false flag at index 0
    // confirms.
    send(download, serial);
    HTTPRequest head(address("http://127.0.0.1/anything"));
    head.setMethod("HEAD");
    send(head);
    m_env.runUntilIdle();

    ASSERT_EQ(m_results.size(), 2u);
    // The body went into the destination file, so the result holds none of it.
    EXPECT_TRUE(m_results[0].body.empty());
    EXPECT_FALSE(m_completedOnMain[0]);
    std::ifstream file(target);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "<config/>");
    EXPECT_EQ(m_results[1].response->statusCode, 204);
    EXPECT_TRUE(m_results[1].body.empty()) << "HEAD answers carry no body";
}

TEST(HTTPRequest, FormsAndTimeOuts)
{
    HTTPRequest request(*URL::create("http://127.0.0.1/form"));
    EXPECT_EQ(request.timeoutInterval(), HTTPRequest::defaultTimeoutInterval);
    // Zero does not mean "no limit"; it falls back to the default of 60 seconds.
    request.setTimeoutInterval(0);
    EXPECT_EQ(request.timeoutInterval(), HTTPRequest::defaultTimeoutInterval);
    // The separators inside names and values must be escaped: "a&b" becomes "a%26b" and "="
    // becomes "%3D", so the bare "&" and "=" left in the body only divide fields. A space becomes
    // "%20", not "+".
    request.setFormFields({ { "q", "New York, NY" }, { "a&b", "=" } });
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.body(), "q=New%20York%2C%20NY&a%26b=%3D");
    EXPECT_EQ(request.headers().value("content-type"), "application/x-www-form-urlencoded; charset=utf-8");

    platform::testing::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    auto file = scratch.path / "nrv-multipart.txt";
    std::ofstream(file) << "file bytes";
    // A fixed boundary makes the whole body predictable, so it can be compared byte for byte.
    MultipartFormData form("XyZ");
    form.addField("name", "va\"lue");
    form.addFile("upload", file, "text/plain");
    // Applied to the request that already holds form fields, so this also shows that the old body
    // and content type are replaced.
    ASSERT_TRUE(form.applyTo(request));
    EXPECT_EQ(request.headers().value("Content-Type"), "multipart/form-data; boundary=XyZ");
    EXPECT_EQ(request.body(),
        "--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nva\"lue\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"nrv-multipart.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nfile bytes\r\n--XyZ--\r\n");
    // The file is read when the form is applied, not when the part is added, so removing it now
    // makes the next use of the same form fail.
    std::filesystem::remove(file);

    std::string error;
    HTTPRequest untouched(*URL::create("http://127.0.0.1/form"));
    EXPECT_FALSE(form.applyTo(untouched, &error));
    EXPECT_NE(error.find("nrv-multipart.txt"), std::string::npos);
    // A failed form leaves no partial body behind in the request.
    EXPECT_TRUE(untouched.body().empty());
}

TEST(Transport, TestTeardownPutsTheDefaultBack)
{
    // Held outside the scope so the fake stays alive; otherwise a new transport could reuse its
    // address and the last comparison would prove nothing.
    std::shared_ptr<FakeTransport> fake;
    {
        TestEnvironment env;
        fake = FakeTransport::install();
        EXPECT_EQ(Transport::shared(), fake);
    }
    EXPECT_NE(Transport::shared(), fake);
}

// The fake transport writes a download as the real one does: one whose write fails leaves no file.
TEST_F(HTTPClientTest, ADownloadWhoseWriteFailsLeavesNoFile)
{
    auto target = m_env.sandbox() / "tmp" / "download.zip";
    HTTPRequest download(address("http://127.0.0.1/download.zip"));
    download.setBodyDestination(target);
    send(download);
    {
        // The limit of 4096 lies below the 8192-byte body, so the write breaks off partway. It
        // applies only within this block, which is why the answer is given inside it.
        platform::testing::FileSizeLimit disk(4096);
        // True means the request took the answer; the failed write shows up later, as the error of
        // the result.
        ASSERT_TRUE(m_transport->respond(m_transport->lastRequest()->identifier, 200, std::string(8192, 'z')));
    }
    m_env.runUntilIdle();
    ASSERT_EQ(m_results.size(), 1u);
    ASSERT_TRUE(m_results[0].error);
    EXPECT_EQ(m_results[0].error->code, URLError::CannotWriteToFile);
    EXPECT_FALSE(std::filesystem::exists(target));
}

