/*
 * Tests the network service and its operation kinds against a fake transport. A typical test
 * enqueues operations, runs until idle so that the requests go out, feeds in answers, and runs
 * until idle again so that the callbacks fire before results are checked. The callbacks write to
 * local variables by reference, so those variables must outlive the operations. Which request an
 * answer reaches depends on the order in which the requests were started, and so on queue priority
 * and the order of enqueueing.
 */
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/network/KZDownloadOperation.h"
#include "kzcore/services/network/KZHTTPFireAndForgetOperation.h"
#include "kzcore/services/network/KZInteractiveDownloadOperation.h"
#include "kzcore/services/network/KZInteractiveJSONRequestOperation.h"
#include "kzcore/services/network/KZInteractiveXMLRequestOperation.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/services/network/KZNoninteractiveJSONRequestOperation.h"
#include "platform/base/Exception.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::FakeTransport;
using platform::HTTPRequest;
using platform::TestEnvironment;

HTTPRequest requestFor(const std::string& path)
{
    return HTTPRequest(*platform::URL::create("http://127.0.0.1" + path));
}

// A missing file reads as an empty string, so a test that a file is absent has to use fs::exists()
// instead.
std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void write(const fs::path& path, const std::string& text)
{
    // An ofstream does not create folders, so the parents must exist before the file is opened.
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file when write() returns.
    std::ofstream(path, std::ios::binary) << text;
}

FakeTransport::Answer answer(
    int status, std::string body = {}, platform::TimeInterval delay = 0, platform::HTTPHeaders headers = {})
{
    FakeTransport::Answer result;
    result.statusCode = status;
    result.body = std::move(body);
    result.delay = delay;
    result.headers = std::move(headers);
    return result;
}

// Counts the direct entries of the sandbox's temporary folder. Zero after a download shows that
// its temporary file was moved away or removed.
size_t temporaryFileCount() { return std::distance(fs::directory_iterator(platform::Sandbox::temporary()), {}); }

// Collects what the callbacks of one download report. Counters rather than flags let a test notice
// a callback that runs twice.
struct DownloadResult {
    int successes { 0 };
    int failures { 0 };
    std::optional<platform::Error> error;
    std::optional<HTTPRequest> request;
};

// Both callbacks keep a reference to the result, so it must stay alive until the download has
// ended. The template parameter picks the download kind, whose own factory function is then
// called.
template <typename Operation = KZDownloadOperation>
std::shared_ptr<Operation> download(const std::string& path, const fs::path& target, DownloadResult& result)
{
    return Operation::downloadOperationWithURLRequestToPathSuccessFailure(
        requestFor(path), target,
        [&result](const HTTPRequest& request, const fs::path&) {
            ++result.successes;
            result.request = request;
        },
        [&result](const HTTPRequest& request, const fs::path&, const platform::Error& error) {
            ++result.failures;
            result.request = request;
            result.error = error;
        });
}

TEST(KZNetworkService, RunsWaitingOperationsInPriorityOrder)
{
    TestEnvironment env;
    auto transport = FakeTransport::install();
    auto service = KZNetworkService::sharedInstance();
    EXPECT_EQ("KZ Network Service Queue", service->queue()->name());
    // The service asks for the queue's default limit, which reads back as -1.
    EXPECT_EQ(-1, service->queue()->maxConcurrentOperationCount());

    DownloadResult ignored;
    // While the queue is suspended all five operations wait together, so the start order comes
    // from priority and not from which one arrived first.
    service->queue()->setSuspended(true);
    // Enqueued first but expected last, because its priority is VeryLow.
    KZNetworkService::enqueueOperationOnSharedService(
        KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString("http://127.0.0.1/beacon"));
    KZNetworkService::enqueueOperationOnSharedService(download("/config", env.sandbox() / "config.js", ignored));
    KZNetworkService::enqueueOperationOnSharedService(
        KZNoninteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
            requestFor("/background"), nullptr, nullptr));
    KZNetworkService::enqueueOperationOnSharedService(
        KZInteractiveDownloadOperation::downloadOperationWithURLRequestToPathSuccessFailure(
            requestFor("/now"), env.sandbox() / "now", [](auto&, auto&) {}, [](auto&, auto&, auto&) {}));
    KZNetworkService::enqueueOperationOnSharedService(
        KZInteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
            requestFor("/interactive"), nullptr, nullptr));
    service->queue()->setSuspended(false);
    env.runUntilIdle();

    std::vector<std::string> order;
    for (auto& request : transport->requests())
        order.push_back(request.request.url().path());
    // /now and /interactive are both Normal and keep their enqueue order. /config was enqueued
    // before them but is Low, so it follows.
    EXPECT_EQ((std::vector<std::string> { "/now", "/interactive", "/config", "/background", "/beacon" }), order);
    // Answers until no request is pending, so that the operations end while the result their
    // callbacks refer to still exists.
    while (transport->respondToNext(answer(404))) { }
    env.runUntilIdle();
}

TEST(KZNetworkService, OnlyDownloadsLetTheCallerChooseWhetherStoppingAbandonsThem)
{
    TestEnvironment env;
    DownloadResult ignored;
    // Pairs each operation of a fixed kind with the answer it must give. The null callbacks are
    // allowed for JSON requests, while the XML request asserts that both are present.
    const std::pair<std::shared_ptr<KZNetworkOperation>, bool> cases[] = {
        { KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString("http://127.0.0.1/"), false },
        { KZInteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
              requestFor("/"), nullptr, nullptr),
            true },
        { KZNoninteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
              requestFor("/"), nullptr, nullptr),
            true },
        { KZInteractiveXMLRequestOperation::xmlRequestOperationWithURLRequestSuccessFailure(
              requestFor("/"), [](auto&, auto&) {}, [](auto&, auto&) {}),
            true },
    };
    // In this loop answer is the expected flag and hides the helper function of that name.
    for (auto& [operation, answer] : cases) {
        EXPECT_EQ(answer, operation->autoCancelOnServiceStop());
        // Sets the opposite of the expected value, so the check that follows would fail if the
        // setter had an effect on the getter.
        operation->setAutoCancelOnServiceStop(!answer);
        EXPECT_EQ(answer, operation->autoCancelOnServiceStop()) << "a fixed answer";
    }
    // A download starts out as abandonable, and its getter reads the stored value, so the change
    // to false must show.
    auto configuration = download("/", env.sandbox() / "c.js", ignored);
    EXPECT_TRUE(configuration->autoCancelOnServiceStop());
    configuration->setAutoCancelOnServiceStop(false);
    EXPECT_FALSE(configuration->autoCancelOnServiceStop());
    // Text that does not parse as a URL gives a null pointer, which counts as false here.
    EXPECT_FALSE(KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString("not an address"));
}

TEST(KZNetworkService, EnqueueingNothingFailsAnAssertion)
{
    TestEnvironment env;
    try {
        KZNetworkService::enqueueOperationOnSharedService(nullptr);
        // Reached only if the call above returns without throwing.
        ADD_FAILURE();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ("Operation may not be nil.", failure.reason());
    }
}

TEST(KZNetworkService, JSONAnswersServedAsPlainTextAreParsed)
{
    TestEnvironment env;
    auto transport = FakeTransport::install();
    // The service's constructor adds text/plain to the accepted JSON types, so the service has to
    // exist before the answers are handled.
    KZNetworkService::sharedInstance();
    std::optional<platform::Value> received;
    std::optional<platform::Value> failedWith;
    // The callbacks refer to the two optionals above. Each optional is set by one callback only,
    // so a value in it shows which path ran.
    auto jsonRequest = [&](const char* path) {
        return KZInteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
            requestFor(path), [&](auto&, auto&, const platform::Value& json) { received = json; },
            [&](auto&, auto&, auto&, const std::optional<platform::Value>& json) { failedWith = json; });
    };
    KZNetworkService::enqueueOperationOnSharedService(jsonRequest("/ok"));
    KZNetworkService::enqueueOperationOnSharedService(jsonRequest("/broken"));
    env.runUntilIdle();
    platform::HTTPHeaders plain;
    plain.set("Content-Type", "text/plain; charset=utf-8");
    // Both requests have the same priority, so /ok, enqueued first, gets the first answer and
    // /broken the second.
    transport->respondToNext(answer(200, R"({"a":1})", 0, plain));
    // The error status takes the failure path, yet the body is still parsed and reaches the
    // callback: "down" is read from it below.
    transport->respondToNext(answer(500, R"({"error":"down"})", 0, plain));
    env.runUntilIdle();
    // Ends the test here when nothing arrived, since the next line dereferences the optional.
    ASSERT_TRUE(received);
    EXPECT_EQ(1, received->optionalInt64("a"));
    ASSERT_TRUE(failedWith);
    EXPECT_EQ("down", failedWith->optionalString("error"));
}

TEST(KZNetworkService, XMLRequestHandsOverTheBytesOrLogsTheFailure)
{
    TestEnvironment env;
    auto transport = FakeTransport::install();
    std::string bytes;
    int failures = 0;
    auto make = [&](const char* path) {
        return KZInteractiveXMLRequestOperation::xmlRequestOperationWithURLRequestSuccessFailure(
            requestFor(path), [&](auto&, const std::string& body) { bytes = body; }, [&](auto&, auto&) { ++failures; });
    };
    KZNetworkService::enqueueOperationOnSharedService(make("/feed.xml"));
    KZNetworkService::enqueueOperationOnSharedService(make("/missing.xml"));
    env.runUntilIdle();
    transport->respondToNext(answer(200, "<rss/>"));
    // /feed.xml has just been answered, so the front of the pending list is now /missing.xml. It
    // fails without any answer from a server.
    transport->fail(transport->pendingRequests().front().identifier);
    env.runUntilIdle();
    EXPECT_EQ("<rss/>", bytes);
    EXPECT_EQ(1, failures);
    // The searched text stops before the error, whose wording the test leaves open. One match
    // means that the successful request logged no such line.
    EXPECT_EQ(1u, env.log().count("Error downloading remote resource: GET http://127.0.0.1/missing.xml"));
}

TEST(KZDownloadOperation, ReplacesTheTargetOnlyWithAWholeAnswer)
{
    TestEnvironment env;
    auto transport = FakeTransport::install();
    // None of these folders is created by the test, so the first download has to create the whole
    // chain.
    auto target = env.sandbox() / "Library" / "new" / "folder" / "configuration.js";

    DownloadResult first;
    KZNetworkService::enqueueOperationOnSharedService(download("/config", target, first));
    env.runUntilIdle();
    auto sent = transport->lastRequest()->request;
    // The header is added to a copy of the request, so it appears on what was sent but not on what
    // the callback receives further down.
    EXPECT_EQ("no-cache", sent.headers().value("Cache-Control"));
    transport->respondToNext(answer(200, "first"));
    env.runUntilIdle();
    EXPECT_EQ(1, first.successes);
    EXPECT_FALSE(first.request->headers().value("Cache-Control")) << "the caller gets its own request back";
    EXPECT_EQ("first", contents(target));

    DownloadResult second;
    KZNetworkService::enqueueOperationOnSharedService(download("/config", target, second));
    env.runUntilIdle();
    // This answer has a body, but its status makes it a failure. The body must not reach the
    // target, and its temporary file must be gone.
    transport->respondToNext(answer(503, "overloaded"));
    env.runUntilIdle();
    EXPECT_EQ(1, second.failures);
    EXPECT_EQ("first", contents(target));
    EXPECT_EQ(0u, temporaryFileCount());
    EXPECT_EQ(1u, env.log().count("Error downloading remote resource: GET http://127.0.0.1/config"));
}

// Every case gets a complete answer with status 200, so the failure can only come from putting the
// file in place. Each must report one failure and no success, log its own line and leave no
// temporary file.
TEST(KZDownloadOperation, AFileThatCannotBePutInPlaceTakesTheFailurePath)
{
    // A file in the folder's place cannot hold the target; the other steps fail on request.
    struct Case {
        const char* what;
        // Sets up the sandbox and returns the target path for the download.
        std::function<fs::path(const fs::path& sandbox)> prepare;
        // The file operation to make fail; when empty, the prepared files alone cause the failure.
        std::optional<platform::FileManager::Operation> failure;
        const char* logLine;
        // What the target holds afterwards, when anything.
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        // The rename over the old file is the one step that touches it: stopped there, the last
        // good copy is whole.
        { "rename over the old file failing",
            [](const fs::path& sandbox) {
                write(sandbox / "Library" / "configuration.js", "previous");
                return sandbox / "Library" / "configuration.js";
            },
            platform::FileManager::Operation::Move, "Failed to move downloaded config file to destination folder",
            "previous" },
        { "folder uncreatable",
            [](const fs::path& sandbox) {
                // "plain" is a file, so it cannot be created as the folder that is to hold
                // configuration.js.
                write(sandbox / "plain", "a file");
                return sandbox / "plain" / "configuration.js";
            },
            std::nullopt, "Failed to create full path to config file", std::nullopt },
        { "move failing", [](const fs::path& sandbox) { return sandbox / "Library" / "configuration.js"; },
            platform::FileManager::Operation::Move, "Failed to move downloaded config file to destination folder",
            std::nullopt },
    };
    for (auto& c : cases) {
        // Two cases expect the same log line exactly once, so each case needs an environment with
        // its own log.
        TestEnvironment env;
        auto transport = FakeTransport::install();
        auto target = c.prepare(env.sandbox());
        // Armed after prepare() and before the download, so that it hits the rename of the
        // finished file.
        if (c.failure)
            platform::FileManager::defaultManager()->failNextOperation(*c.failure);
        DownloadResult result;
        KZNetworkService::enqueueOperationOnSharedService(download("/config", target, result));
        env.runUntilIdle();
        transport->respondToNext(answer(200, "new"));
        env.runUntilIdle();
        EXPECT_EQ(0, result.successes) << c.what;
        EXPECT_EQ(1, result.failures) << c.what;
        EXPECT_EQ(1u, env.log().count(c.logLine)) << c.what;
        EXPECT_EQ(0u, temporaryFileCount()) << c.what;
        // An old file must keep its content; where there was none, the target must still be
        // missing.
        if (c.kept)
            EXPECT_EQ(*c.kept, contents(target)) << c.what;
        else
            EXPECT_FALSE(fs::exists(target)) << c.what;
    }
}

// Puts one request of each sort in flight before stopping: the download is cancelled at once,
// while the beacon holds up the stop until its answer comes.
TEST(KZNetworkService, StopCancelsWhatMayBeAbandonedAndWaitsForTheRest)
{
    TestEnvironment env;
    auto transport = FakeTransport::install();
    auto manager = KZServiceManager::sharedInstance();
    manager->startServices();
    auto target = env.sandbox() / "Library" / "configuration.js";
    // Gives the cancelled download an older file that it must leave untouched.
    write(target, "previous");

    DownloadResult config;
    KZNetworkService::enqueueOperationOnSharedService(download("/config", target, config));
    KZNetworkService::enqueueOperationOnSharedService(
        KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString("http://127.0.0.1/beacon"));
    // Both requests must be sent before the stop. The Low download starts ahead of the VeryLow
    // beacon, which makes the beacon the second request, index 1.
    env.runUntilIdle();
    // The beacon's answer arrives while the stop step waits.
    transport->respond(transport->requests()[1].identifier, answer(200, {}, 2));

    // The beacon's delay of 2 is under the limit of 5, so the queue empties in time and the log
    // reports completion rather than cancelling.
    manager->stopServices();
    env.runUntilIdle();
    EXPECT_EQ(1, config.failures);
    // Cancelling goes through the normal failure path, so the caller is told once, with this code.
    EXPECT_EQ(platform::URLError::Cancelled, config.error->code);
    EXPECT_EQ("previous", contents(target));
    EXPECT_EQ(0u, temporaryFileCount());
    EXPECT_TRUE(env.log().contains("Sending outstanding network calls..."));
    EXPECT_TRUE(env.log().contains("All outstanding network calls complete."));
    EXPECT_EQ(0u, KZNetworkService::sharedInstance()->queue()->operationCount());
    EXPECT_EQ(KZServiceStateStopped, KZNetworkService::sharedInstance()->state());
}

// The request gets no answer and may not be abandoned, so only the time limit can end the wait.
TEST(KZNetworkService, StopGivesUpOnAHangingRequestAfterTheLimit)
{
    TestEnvironment env;
    auto transport = FakeTransport::install();
    auto manager = KZServiceManager::sharedInstance();
    manager->startServices();
    KZNetworkService::enqueueOperationOnSharedService(
        KZHTTPFireAndForgetOperation::fireAndForgetOperationWithURLString("http://127.0.0.1/hangs"));
    env.runUntilIdle();
    // Taken after the request went out, so the difference measured below covers the stop alone.
    double stoppedAt = env.now();

    manager->stopServices();
    env.runUntilIdle();
    // The whole limit must pass, and no more: the stop neither gives up early nor waits again
    // after cancelling.
    EXPECT_DOUBLE_EQ(stoppedAt + KZNetworkService::kStopWaitLimit, env.now());
    EXPECT_TRUE(env.log().contains("Cancelling 1 network calls still outstanding after 5 seconds."));
    EXPECT_TRUE(transport->requests().front().isCancelled);
    // The cancelled operation must also leave the queue, not just be marked as cancelled.
    EXPECT_EQ(0u, KZNetworkService::sharedInstance()->queue()->operationCount());
}

} // namespace
