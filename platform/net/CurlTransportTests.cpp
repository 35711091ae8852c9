#include "platform/net/CurlTransport.h"

#include "platform/base/ProcessThreads.h"
#include "platform/base/Progress.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/LoopbackCertificate.h"
#include "platform/net/LoopbackServer.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SystemScheduler.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/testing/TimedWaitControl.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// The real transport against a server on 127.0.0.1; results arrive from the network thread.
class CurlTransportTest : public ::testing::Test {
protected:
    void install(CurlTransport::Settings settings = {}) { Transport::setShared(CurlTransport::create(settings)); }
    // The transport goes first: closing its kept-alive connections lets the server stop at once.
    void TearDown() override { Transport::setShared(nullptr); }

    std::shared_ptr<HTTPTask> send(HTTPRequest request)
    {
        return m_client->send(std::move(request), [this](const HTTPResult& result) { m_results.push_back(result); });
    }

    // The bound only keeps a lost answer from hanging the test: a loaded machine's answers (a TLS
    // handshake that reads the system's trust store, under the sanitizers) come late, not never.
    bool waitForResults(size_t count, double realSeconds = 60)
    {
        return m_env.runUntil([&] { return m_results.size() >= count; }, realSeconds);
    }

    // A request's own work, and the failure it may end in, end on the network thread once its
    // completion has taken over: what its activity heard is read after that.
    static void waitForWorkToEnd(const Progress::Activity& activity)
    {
        for (int look = 0; look < 6000 && Progress::heard(activity.identifier()).onItsWay > 0; ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    TestEnvironment m_env;
    LoopbackServer m_server;
    std::shared_ptr<HTTPClient> m_client { HTTPClient::create() };
    std::vector<HTTPResult> m_results;
};

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    std::stringstream bytes;
    bytes << input.rdbuf();
    return bytes.str();
}

} // namespace

namespace {

// Whether the process whose "/proc/<id>/stat" is `statPath` is stopped, or gone. Only calls that a
// child forked from a process with threads may make: no allocation, no formatting.
enum class ProcessState { Running, Stopped, Gone };
ProcessState processState(const char* statPath)
{
    int file = ::open(statPath, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return ProcessState::Gone;
    char text[512];
    ssize_t length = ::read(file, text, sizeof text);
    ::close(file);
    // "<id> (<name>) <state> ...": the name may hold parentheses and blanks, so the state follows
    // the last closing parenthesis.
    ssize_t state = -1;
    for (ssize_t index = 0; index < length; ++index) {
        if (text[index] == ')')
            state = index + 2;
    }
    if (state < 0 || state >= length)
        return ProcessState::Gone;
    return text[state] == 'T' || text[state] == 't' ? ProcessState::Stopped : ProcessState::Running;
}

// Stops the whole process for `seconds` of real time, as Ctrl-Z and a later `fg` would: a child
// continues it, since nothing of a stopped process runs. The child times the stop from when it sees
// the process stopped, so a process held off the processor between the fork and its stop (for
// `heldBeforeStop` seconds here, as a loaded machine may) is still continued: a child that timed
// from the fork could send its wake-up before the stop, which would then last for ever.
void stopThisProcessFor(double seconds, double heldBeforeStop = 0)
{
    pid_t parent = ::getpid();
    auto statPath = "/proc/" + std::to_string(parent) + "/stat";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        timespec look = { 0, 1000000 };
        ProcessState state;
        while ((state = processState(statPath.c_str())) == ProcessState::Running)
            ::nanosleep(&look, nullptr);
        if (state == ProcessState::Gone)
            ::_exit(1);
        timespec pause
            = { static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9) };
        while (::nanosleep(&pause, &pause) != 0) { }
        ::kill(parent, SIGCONT);
        ::_exit(0);
    }
    if (heldBeforeStop > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(heldBeforeStop));
    ::kill(parent, SIGSTOP);
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace

// What an exchange receives moves the activity it was sent in, whose work its completion goes on
// with; one that ran out its time moves nothing, not even with its completion run on a worker, and
// counts as the activity's failure, which ends it once nothing else of it is on its way. No other
// activity hears either.
TEST_F(CurlTransportTest, AnAnswerMovesOnlyTheActivityItsRequestWasSentIn)
{
    install();
    m_server.setAnswer("/quick", { 200, "body", "text/plain", {}, 0, false });
    m_server.setAnswer("/slow", { 200, "late", "text/plain", {}, 30, false });
    Progress::Activity answered;
    Progress::Activity timedOut;
    Progress::Activity bystander;
    std::vector<Progress::ActivityId> completedIn;
    auto sendIn = [&](const Progress::Activity& activity, HTTPRequest request, std::shared_ptr<DispatchQueue> queue) {
        Progress::Scope scope(activity.identifier());
        m_client->send(
            std::move(request),
            [&](const HTTPResult& result) {
                completedIn.push_back(Progress::current());
                m_results.push_back(result);
            },
            std::move(queue));
    };
    sendIn(answered, HTTPRequest(m_server.url("/quick")), DispatchQueue::main());
    HTTPRequest slow(m_server.url("/slow"));
    slow.setTimeoutInterval(0.3);
    sendIn(timedOut, slow, DispatchQueue::global());
    EXPECT_EQ(Progress::heard(timedOut.identifier()).onItsWay, 1u);
    ASSERT_TRUE(waitForResults(2));
    waitForWorkToEnd(timedOut);
    EXPECT_GT(Progress::lastMovedAt(answered.identifier()), Progress::kNever);
    EXPECT_EQ(Progress::lastMovedAt(timedOut.identifier()), Progress::kNever);
    EXPECT_EQ(Progress::lastMovedAt(bystander.identifier()), Progress::kNever);
    // The failure is told to the activity that waited for it, as a failure, not a move.
    EXPECT_EQ(Progress::failures(answered.identifier()), 0u);
    EXPECT_EQ(Progress::failures(timedOut.identifier()), 1u);
    EXPECT_FALSE(Progress::heard(answered.identifier()).hasEndedInFailure());
    EXPECT_TRUE(Progress::heard(timedOut.identifier()).hasEndedInFailure());
    std::sort(completedIn.begin(), completedIn.end());
    EXPECT_EQ(completedIn, (std::vector { answered.identifier(), timedOut.identifier() }));
    m_server.stop();
}

// A request waiting for its place in the transport moves while the transfer ahead of it, holding
// the place it waits for, receives: a wait for it hears the line it stands in.
TEST_F(CurlTransportTest, ARequestInLineMovesWithTheTransferAheadOfIt)
{
    CurlTransport::Settings settings;
    settings.maximumTransfersPerHost = 1;
    install(settings);
    m_server.setAnswer("/drip", { 200, std::string(10, 'x'), "text/plain", {}, 0, false, 0.05 });
    Progress::Activity ahead;
    Progress::Activity behind;
    std::atomic<bool> hadMovedInLine { false };
    m_server.setHandler([&](const LoopbackServer::Request& request) -> std::optional<LoopbackServer::Answer> {
        if (request.path != "/next")
            return std::nullopt;
        hadMovedInLine = Progress::lastMovedAt(behind.identifier()) > Progress::kNever;
        return LoopbackServer::Answer { 200, "next", "text/plain", {}, 0, false };
    });
    for (auto [activity, path] : { std::pair { &ahead, "/drip" }, std::pair { &behind, "/next" } }) {
        Progress::Scope scope(activity->identifier());
        send(HTTPRequest(m_server.url(path)));
    }
    ASSERT_TRUE(waitForResults(2));
    EXPECT_TRUE(hadMovedInLine) << "the request in line heard nothing while the transfer ahead of it received";
    m_server.stop();
}

// A request that times out in line, behind another step's transfer that still trickles, ends its
// own step's work in failure then and there: the line it heard moving is not its work on its way.
TEST_F(CurlTransportTest, ARequestThatTimesOutInLineEndsItsStepsWorkInFailure)
{
    CurlTransport::Settings settings;
    settings.maximumTransfersPerHost = 1;
    install(settings);
    LoopbackServer::Answer trickle { 200, "", "text/plain", {}, 0, false, 0.05 };
    trickle.isEndless = true;
    m_server.setAnswer("/trickle", trickle);
    m_server.setAnswer("/next", { 200, "next", "text/plain", {}, 0, false });
    Progress::Activity ahead;
    Progress::Activity behind;
    {
        Progress::Scope scope(ahead.identifier());
        send(HTTPRequest(m_server.url("/trickle")));
    }
    {
        Progress::Scope scope(behind.identifier());
        HTTPRequest request(m_server.url("/next"));
        request.setTimeoutInterval(0.5);
        send(std::move(request));
    }
    ASSERT_TRUE(waitForResults(1));
    waitForWorkToEnd(behind);
    ASSERT_EQ(m_results.size(), 1u) << "the transfer ahead ended";
    ASSERT_TRUE(m_results[0].error);
    EXPECT_EQ(m_results[0].error->code, URLError::TimedOut);
    auto heard = Progress::heard(behind.identifier());
    EXPECT_GT(heard.lastMovedAt, Progress::kNever) << "the request heard nothing of the line ahead";
    EXPECT_TRUE(heard.hasEndedInFailure());
    EXPECT_EQ(Progress::heard(ahead.identifier()).onItsWay, 1u);
    m_server.stop();
}

// A process held off the processor between the fork and its stop for longer than the stop is to
// last still comes back, after the whole stop. A guard, another child, continues the process after
// a long while should the wake-up be lost, so that the fault fails the test rather than hanging it.
TEST(StoppedProcess, ComesBackAfterItsWholeStopHoweverLateTheStopCame)
{
    constexpr double kStop = 0.3;
    constexpr double kHeld = 1;
    constexpr int kGuardSeconds = 30;
    pid_t parent = ::getpid();
    pid_t guard = ::fork();
    ASSERT_GE(guard, 0);
    if (guard == 0) {
        timespec pause = { kGuardSeconds, 0 };
        while (::nanosleep(&pause, &pause) != 0) { }
        ::kill(parent, SIGCONT);
        ::_exit(0);
    }
    auto start = std::chrono::steady_clock::now();
    stopThisProcessFor(kStop, kHeld);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(guard, SIGKILL);
    ::waitpid(guard, nullptr, 0);
    EXPECT_LT(real, kGuardSeconds) << "the wake-up was lost: the guard continued the process";
    EXPECT_GE(real, kHeld + kStop) << "the process came back before its whole stop";
}

// A process stopped while a request is open does not time the request out for the time in which
// it could not run: its server, in the same process here as on a phone's loopback, could not
// answer meanwhile either.
TEST_F(CurlTransportTest, TimeInWhichTheProcessWasStoppedDoesNotCountAgainstATimeOut)
{
    install();
    m_server.setAnswer("/late", { 200, "late", "text/plain", {}, 1, false });
    HTTPRequest late(m_server.url("/late"));
    late.setTimeoutInterval(3);
    send(late);
    ASSERT_TRUE(m_env.runUntil([&] { return m_server.requestCount() == 1; }, 10));
    stopThisProcessFor(5);
    ASSERT_TRUE(waitForResults(1));
    ASSERT_FALSE(m_results[0].error) << formatDescription(*m_results[0].error);
    EXPECT_EQ(m_results[0].body, "late");
}

TEST_F(CurlTransportTest, StatusHeadersBodiesRedirectsAndForms)
{
    install();
    m_server.serveFolder(NRV_TESTDATA_DIR "/site");
    m_server.setAnswer("/missing", { 404, "gone", "text/plain", {}, 0, false });
    m_server.setAnswer("/old", { 302, "", "text/plain", { { "Location", "/config.xml" } }, 0, false });
    m_server.setHandler([](const LoopbackServer::Request& request) -> std::optional<LoopbackServer::Answer> {
        if (request.path != "/echo")
            return std::nullopt;
        return LoopbackServer::Answer { 201,
            request.method + " " + request.query + " " + request.body + " "
                + request.headers.value("X-Test").value_or("-"),
            "application/json", {}, 0, false };
    });

    send(HTTPRequest(m_server.url("/config.xml")));
    send(HTTPRequest(m_server.url("/missing")));
    send(HTTPRequest(m_server.url("/old")));
    HTTPRequest post(m_server.url("/echo?a=1"));
    post.setFormFields({ { "q", "a b" } });
    post.setValueForHTTPHeaderField("yes", "X-Test");
    send(post);
    ASSERT_TRUE(waitForResults(4));

    auto resultFor = [&](const std::string& suffix) -> const HTTPResult& {
        for (auto& result : m_results) {
            if (result.response && result.response->url->absoluteString().ends_with(suffix)
                && result.response->statusCode != 302)
                return result;
        }
        return m_results.front();
    };
    for (auto& result : m_results)
        EXPECT_FALSE(result.error) << formatDescription(*result.error);
    auto& missing = resultFor("/missing");
    EXPECT_EQ(missing.response->statusCode, 404);
    EXPECT_EQ(missing.body, "gone");
    auto& echo = resultFor("/echo?a=1");
    EXPECT_EQ(echo.response->statusCode, 201);
    EXPECT_EQ(echo.body, "POST a=1 q=a%20b yes");
    EXPECT_EQ(echo.response->mimeType(), "application/json");
    size_t configs = 0;
    for (auto& result : m_results) {
        if (result.response->url->absoluteString() == m_server.baseAddress() + "/config.xml") {
            ++configs;
            EXPECT_EQ(result.body, "<config version=\"2\"/>\n");
            EXPECT_EQ(result.response->headers.value("content-type"), "application/xml");
        }
    }
    EXPECT_EQ(configs, 2u) << "the redirect ends at the file, and the final address is reported";
}

TEST_F(CurlTransportTest, AsksForGzipOrDeflateAndDecodesWhatComesBack)
{
    install();
    std::string document(20000, 'x');
    for (size_t i = 0; i < document.size(); i += 7)
        document[i] = static_cast<char>('a' + i % 26);
    m_server.setAnswer("/plain", { 200, document, "application/json", {}, 0, false });
    m_server.setAnswer("/packed", { 200, document, "application/json", {}, 0, false });

    send(HTTPRequest(m_server.url("/plain")));
    ASSERT_TRUE(waitForResults(1));
    m_server.setGzipsAnswers(true);
    send(HTTPRequest(m_server.url("/packed")));
    ASSERT_TRUE(waitForResults(2));

    for (auto& result : m_results) {
        ASSERT_FALSE(result.error) << formatDescription(*result.error);
        EXPECT_EQ(result.body, document);
    }
    EXPECT_EQ(m_results[0].response->headers.value("Content-Encoding"), std::nullopt);
    EXPECT_EQ(m_results[1].response->headers.value("Content-Encoding"), "gzip");
    for (auto& request : m_server.requests())
        EXPECT_EQ(request.headers.value("Accept-Encoding"), "gzip, deflate");
}

// The transport keeps its connection to the server open after the answer; the server's stop ends
// that idle connection instead of waiting out its keep-alive.
TEST_F(CurlTransportTest, StoppingTheServerEndsAnIdleKeptAliveConnectionAtOnce)
{
    install();
    m_server.setAnswer("/kept", { 200, "kept", "text/plain", {}, 0, false });
    send(HTTPRequest(m_server.url("/kept")));
    ASSERT_TRUE(waitForResults(1));
    ASSERT_FALSE(m_results[0].error);

    auto start = std::chrono::steady_clock::now();
    m_server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(CurlTransportTest, TimeOutCancelAndDroppedConnections)
{
    install();
    m_server.setAnswer("/slow", { 200, "late", "text/plain", {}, 30, false });
    m_server.setAnswer("/drop", { 200, "partial body", "text/plain", {}, 0, true });

    HTTPRequest slow(m_server.url("/slow"));
    slow.setTimeoutInterval(0.3);
    send(slow);
    send(HTTPRequest(m_server.url("/drop")));
    auto cancelled = send(HTTPRequest(m_server.url("/slow?cancel")));
    m_client->cancel(cancelled);
    ASSERT_TRUE(waitForResults(3));

    std::vector<int> codes;
    for (auto& result : m_results) {
        ASSERT_TRUE(result.error);
        codes.push_back(result.error->code);
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int> { URLError::NetworkConnectionLost, URLError::TimedOut, URLError::Cancelled }));
    m_server.stop();
}

TEST_F(CurlTransportTest, DownloadsToFilesWithinTheBodyCap)
{
    CurlTransport::Settings settings;
    settings.maximumBodySize = 1024;
    install(settings);
    m_server.setAnswer("/small.zip", { 200, std::string(1000, 'z'), "application/zip", {}, 0, false });
    m_server.setAnswer("/large", { 200, std::string(5000, 'x'), "text/plain", {}, 0, false });

    auto target = m_env.sandbox() / "tmp" / "small.zip";
    HTTPRequest download(m_server.url("/small.zip"));
    download.setBodyDestination(target);
    send(download);
    ASSERT_TRUE(waitForResults(1));
    EXPECT_TRUE(m_results[0].isSuccessful());
    EXPECT_EQ(readFile(target), std::string(1000, 'z'));

    send(HTTPRequest(m_server.url("/large")));
    HTTPRequest unsafe(*URL::create("file:///etc/hostname"));
    send(unsafe);
    ASSERT_TRUE(waitForResults(3));
    std::vector<int> codes { m_results[1].error->code, m_results[2].error->code };
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int> { URLError::DataLengthExceedsMaximum, URLError::UnsupportedURL }));
}

TEST_F(CurlTransportTest, WaitingTransfersStartByPriority)
{
    CurlTransport::Settings settings;
    settings.maximumConcurrentTransfers = 1;
    install(settings);
    // The first transfer holds the only slot long enough for the others to wait behind it.
    m_server.setAnswer("/first", { 200, "first", "text/plain", {}, 0.3, false });
    // The test thread wakes for posted tasks, so the server's thread posts one when /first arrives.
    m_server.setHandler([](const LoopbackServer::Request&) -> std::optional<LoopbackServer::Answer> {
        DispatchQueue::main()->async([] {});
        return std::nullopt;
    });
    send(HTTPRequest(m_server.url("/first")));
    ASSERT_TRUE(m_env.runUntil([&] { return m_server.requestCount() == 1; }));
    const std::pair<const char*, HTTPRequest::Priority> waiting[] = {
        { "/very-low", HTTPRequest::Priority::VeryLow },
        { "/normal", HTTPRequest::Priority::Normal },
        { "/high", HTTPRequest::Priority::High },
        { "/low", HTTPRequest::Priority::Low },
    };
    for (auto& [path, priority] : waiting) {
        HTTPRequest request(m_server.url(path));
        request.setPriority(priority);
        send(request);
    }
    ASSERT_TRUE(waitForResults(5));
    std::vector<std::string> order;
    for (auto& request : m_server.requests())
        order.push_back(request.path);
    EXPECT_EQ(order, (std::vector<std::string> { "/first", "/high", "/normal", "/low", "/very-low" }));
    for (auto& result : m_results)
        EXPECT_FALSE(result.error) << formatDescription(*result.error);
}

// Stalled answers hold their slots for kStall unless the server stops first; each test stops its
// servers at its end, so none waits on the real clock for more than a moment. A request that the
// stalled ones wrongly hold back is answered only once they end, so it is told from one answered at
// once by a bound far below the stall, which a loaded machine's loopback answer stays well within.
class CurlTransportHostsTest : public CurlTransportTest {
protected:
    static constexpr double kStall = 30;
    static constexpr double kWellBeforeTheStallEnds = kStall / 3;

    void SetUp() override
    {
        for (auto* server : { &m_server, &m_other }) {
            server->setAnswer("/stalled", { 200, "late", "image/png", {}, kStall, false });
            server->setAnswer("/now", { 200, "now", "text/plain", {}, 0, false });
            // The test thread wakes for posted tasks, so the server's thread posts one as a request arrives.
            server->setHandler([](const LoopbackServer::Request&) -> std::optional<LoopbackServer::Answer> {
                DispatchQueue::main()->async([] {});
                return std::nullopt;
            });
        }
    }
    void TearDown() override
    {
        m_server.stop();
        m_other.stop();
        CurlTransportTest::TearDown();
    }
    void stall(LoopbackServer& server, HTTPRequest::Priority priority, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            HTTPRequest request(server.url("/stalled?" + std::to_string(i)));
            request.setPriority(priority);
            send(request);
        }
    }
    static size_t countOf(const LoopbackServer& server, const std::string& path)
    {
        auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [&](auto& request) { return request.path == path; });
    }

    LoopbackServer m_other;
};

TEST_F(CurlTransportHostsTest, ASlowHostHoldsBackOnlyItsOwnRequests)
{
    install();
    stall(m_server, HTTPRequest::Priority::Normal, 8);
    ASSERT_TRUE(m_env.runUntil([&] { return countOf(m_server, "/stalled") == 6; }, 10));
    send(HTTPRequest(m_other.url("/now")));
    ASSERT_TRUE(waitForResults(1, kWellBeforeTheStallEnds)) << "held behind the other host's stalled requests";
    ASSERT_FALSE(m_results[0].error) << formatDescription(*m_results[0].error);
    EXPECT_EQ(m_results[0].body, "now");
    EXPECT_EQ(countOf(m_server, "/stalled"), 6u) << "a host gets six of the eight slots";
}

TEST_F(CurlTransportHostsTest, PicturesNeverHoldBackTheRequestsAScreenWaitsOn)
{
    install();
    stall(m_server, HTTPRequest::Priority::Low, 8);
    stall(m_other, HTTPRequest::Priority::VeryLow, 8);
    ASSERT_TRUE(m_env.runUntil(
        [&] { return countOf(m_server, "/stalled") == 4 && countOf(m_other, "/stalled") == 2; }, 10));
    // Pictures hold four slots of a host and six in all; the same host still answers a search.
    send(HTTPRequest(m_server.url("/now")));
    send(HTTPRequest(m_other.url("/now")));
    ASSERT_TRUE(waitForResults(2, kWellBeforeTheStallEnds)) << "held behind the stalled pictures";
    for (auto& result : m_results)
        EXPECT_EQ(result.body, "now");
}

TEST_F(CurlTransportHostsTest, TheWaitForASlotCountsInsideTheRequestsTimeOut)
{
    CurlTransport::Settings settings;
    settings.maximumConcurrentTransfers = 1;
    install(settings);
    stall(m_server, HTTPRequest::Priority::Normal, 1);
    ASSERT_TRUE(m_env.runUntil([&] { return countOf(m_server, "/stalled") == 1; }, 10));
    HTTPRequest waiting(m_other.url("/now"));
    waiting.setTimeoutInterval(0.3);
    send(waiting);
    ASSERT_TRUE(waitForResults(1, kWellBeforeTheStallEnds)) << "its time-out waited for the stalled slot";
    ASSERT_TRUE(m_results[0].error);
    EXPECT_EQ(m_results[0].error->code, URLError::TimedOut);
    EXPECT_EQ(m_other.requestCount(), 0u) << "it never got a slot";
}

namespace {

// A connection of the test's own to a loopback server, which sends what it is told and reads one
// answer: a client that does exactly what the test says, when it says.
class RawConnection {
public:
    explicit RawConnection(int port)
        : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A lost answer fails the test rather than hang it.
        timeval bound = { 60, 0 };
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        m_isConnected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool isConnected() const { return m_isConnected; }

    bool sendGet(const std::string& path)
    {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        return ::send(m_socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    }

    // Sends a GET for `path` and answers the body of what comes back, or "" when the connection
    // closes before a whole answer.
    std::string get(const std::string& path) { return sendGet(path) ? readAnswer() : ""; }

    // Closes the connection with what came of an answer unread: the server's writes then fail.
    void close()
    {
        ::close(m_socket);
        m_socket = -1;
    }

private:
    std::string readAnswer()
    {
        std::string answer;
        char bytes[4096];
        while (true) {
            auto headEnd = answer.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                auto field = answer.find("Content-Length: ");
                if (field != std::string::npos && field < headEnd) {
                    size_t length = std::stoul(answer.substr(field + 16));
                    if (answer.size() >= headEnd + 4 + length)
                        return answer.substr(headEnd + 4, length);
                }
            }
            ssize_t count = ::recv(m_socket, bytes, sizeof bytes, 0);
            if (count <= 0)
                return "";
            answer.append(bytes, static_cast<size_t>(count));
        }
    }

    int m_socket;
    bool m_isConnected { false };
};

} // namespace

// A client held off the processor (a starved or profiled machine, a process paused with Ctrl-Z)
// between its connect and its request, or between two requests on a kept-alive connection, still
// gets its answers: the server keeps the connection while the client may use it.
TEST(LoopbackServer, KeepsAConnectionForAClientHeldOffBeforeItsRequest)
{
    // Well past the second the server used to wait, counted from when both connections were surely
    // being served.
    constexpr auto kHeldOff = std::chrono::milliseconds(2500);
    LoopbackServer server;
    server.setAnswer("/here", { 200, "here", "text/plain", {}, 0, false });
    RawConnection fresh(server.port());
    RawConnection kept(server.port());
    ASSERT_TRUE(fresh.isConnected() && kept.isConnected());
    ASSERT_EQ(kept.get("/here"), "here");
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kHeldOff)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fresh.get("/here"), "here") << "a new connection's first request";
    EXPECT_EQ(kept.get("/here"), "here") << "a kept-alive connection's next request";
    server.stop();
}

// Since the server waits long for a slow client, a stop does not wait for a client that takes
// nothing of its answer: after a short grace its connection is shut.
TEST(LoopbackServer, AStopDoesNotWaitForAClientThatTakesNoneOfItsAnswer)
{
    constexpr auto kBound = std::chrono::seconds(30);
    LoopbackServer server;
    // More than the connection's buffers hold, so that the server's write waits for the client.
    server.setAnswer("/large", { 200, std::string(32 << 20, 'x'), "application/octet-stream", {}, 0, false });
    RawConnection client(server.port());
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(client.sendGet("/large"));
    auto start = std::chrono::steady_clock::now();
    while (server.requestCount() == 0 && std::chrono::steady_clock::now() - start < kBound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.requestCount(), 1u);
    std::atomic<bool> stopped { false };
    std::thread stopping([&] {
        server.stop();
        stopped = true;
    });
    start = std::chrono::steady_clock::now();
    while (!stopped && std::chrono::steady_clock::now() - start < kBound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool stoppedOnItsOwn = stopped;
    // A stop still waiting ends with the client's close, so that a fault fails the test rather than
    // hang it.
    client.close();
    stopping.join();
    EXPECT_TRUE(stoppedOnItsOwn);
}

// A kept-alive connection that the server closes just as a request comes on it answers nothing. A
// request that may be sent twice is sent again and gets its answer, as the same request: its
// activity hears no failure. One that may not (a POST) is sent once and fails, as one failure.
TEST_F(CurlTransportTest, OnlyARequestThatMayBeSentTwiceIsSentAgainWhenAReusedConnectionAnswersNothing)
{
    install();
    m_server.setAnswer("/open", { 200, "open", "text/plain", {}, 0, false });
    std::mutex lock;
    std::map<std::string, int> seen;
    m_server.setHandler([&](const LoopbackServer::Request& request) -> std::optional<LoopbackServer::Answer> {
        if (request.path != "/target")
            return std::nullopt;
        std::lock_guard guard(lock);
        LoopbackServer::Answer answer { 200, "target", "text/plain", {}, 0, false };
        answer.closesUnanswered = seen[request.method]++ == 0;
        return answer;
    });
    struct Case {
        const char* method;
        bool isSentAgain;
    };
    for (auto [method, isSentAgain] : { Case { "GET", true }, Case { "HEAD", true }, Case { "POST", false } }) {
        SCOPED_TRACE(method);
        m_results.clear();
        // An answered request leaves a kept-alive connection for the next to reuse.
        send(HTTPRequest(m_server.url("/open")));
        ASSERT_TRUE(waitForResults(1));
        ASSERT_FALSE(m_results[0].error) << formatDescription(*m_results[0].error);
        Progress::Activity activity;
        HTTPRequest target(m_server.url("/target"));
        target.setMethod(method);
        {
            Progress::Scope scope(activity.identifier());
            send(target);
        }
        ASSERT_TRUE(waitForResults(2));
        waitForWorkToEnd(activity);
        auto& result = m_results[1];
        size_t sent = 0;
        for (auto& request : m_server.requests())
            sent += request.path == "/target" && request.method == method;
        if (isSentAgain) {
            ASSERT_FALSE(result.error) << formatDescription(*result.error);
            EXPECT_EQ(result.response->statusCode, 200);
            EXPECT_EQ(sent, 2u);
            EXPECT_EQ(Progress::failures(activity.identifier()), 0u);
        } else {
            EXPECT_EQ(sent, 1u) << "a request that may not be sent twice was sent again";
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code, URLError::NetworkConnectionLost);
            EXPECT_EQ(Progress::failures(activity.identifier()), 1u);
        }
    }
    m_server.stop();
}

TEST(LoopbackServer, StopsAtOnceEvenRightAfterItStarted)
{
    // A stop that raced the accept loop's start used to leave the loop running and the stop waiting.
    for (int i = 0; i < 50; ++i) {
        LoopbackServer server;
        EXPECT_GT(server.port(), 0);
        server.stop();
    }
}

TEST_F(CurlTransportTest, ErrorsNameTheirRealCause)
{
    install();
    m_server.setAnswer("/big", { 200, std::string(5000, 'x'), "application/json", {}, 0, false });
    HTTPHeaders huge;
    huge.append("X-Padding", std::string(300 * 1024, 'h'));
    m_server.setAnswer("/huge-header", { 200, "{}", "application/json", huge, 0, false });
    m_server.setHandler([this](const LoopbackServer::Request& request) -> std::optional<LoopbackServer::Answer> {
        if (request.path != "/loop")
            return std::nullopt;
        HTTPHeaders headers;
        headers.append("Location", m_server.baseAddress() + "/loop");
        return LoopbackServer::Answer { 302, "", "text/plain", headers, 0, false };
    });

    HTTPRequest limited(m_server.url("/big"));
    limited.setMaximumBodySize(1000);
    send(limited);
    ASSERT_TRUE(waitForResults(1));
    send(HTTPRequest(m_server.url("/loop")));
    ASSERT_TRUE(waitForResults(2));
    send(HTTPRequest(m_server.url("/huge-header")));
    ASSERT_TRUE(waitForResults(3));

    ASSERT_TRUE(m_results[0].error);
    EXPECT_EQ(m_results[0].error->code, URLError::DataLengthExceedsMaximum);
    EXPECT_EQ(m_results[0].error->localizedDescription(), "The answer is larger than 1000 bytes.");
    ASSERT_TRUE(m_results[1].error);
    EXPECT_EQ(m_results[1].error->code, URLError::HTTPTooManyRedirects);
    EXPECT_NE(m_results[1].error->localizedDescription().find("redirect"), std::string::npos)
        << m_results[1].error->localizedDescription();
    ASSERT_TRUE(m_results[2].error);
    EXPECT_EQ(m_results[2].error->code, URLError::BadServerResponse);
    EXPECT_EQ(m_results[2].error->localizedDescription(), "The answer's header is larger than 65536 bytes.");
    m_server.stop();
}

TEST_F(CurlTransportTest, HttpsLoopbackIsTrustedOnlyThroughItsCAFile)
{
    auto certificate = LoopbackCertificate::generate();
    LoopbackServer secure(certificate);
    secure.setAnswer("/hello", { 200, "secure hello", "text/plain", {}, 0, false });
    EXPECT_TRUE(secure.baseAddress().starts_with("https://127.0.0.1:"));
    EXPECT_EQ(certificate.certificatePEM.find("PRIVATE"), std::string::npos);

    // Without the CA file the peer is not trusted.
    install();
    send(HTTPRequest(secure.url("/hello")));
    ASSERT_TRUE(waitForResults(1));
    ASSERT_TRUE(m_results[0].error);
    Transport::setShared(nullptr);

    auto caFile = m_env.sandbox() / "loopback-ca.pem";
    ASSERT_TRUE(certificate.writeCertificateFile(caFile));
    install({ .caFile = caFile });
    send(HTTPRequest(secure.url("/hello")));
    ASSERT_TRUE(waitForResults(2));
    ASSERT_FALSE(m_results[1].error) << formatDescription(*m_results[1].error);
    EXPECT_EQ(m_results[1].response->statusCode, 200);
    EXPECT_EQ(m_results[1].body, "secure hello");
}

// A reserved name reaches the loopback servers it is mapped to, over http and over https with the
// peer verified by that name, and the servers see the name; a name under "test" that nothing maps
// is never looked up, and a mapped peer whose certificate does not name it is refused.
TEST_F(CurlTransportTest, AReservedNameReachesOnlyTheLoopbackServersItIsMappedTo)
{
    constexpr const char* kName = "sample.example.test";
    auto certificate = LoopbackCertificate::generate(kName);
    LoopbackServer secure(certificate);
    auto unnamed = LoopbackCertificate::generate();
    LoopbackServer impostor(unnamed);
    for (auto* server : { &m_server, &secure, &impostor }) {
        server->setHandler([](const LoopbackServer::Request& request) -> std::optional<LoopbackServer::Answer> {
            return LoopbackServer::Answer { 200, request.headers.value("Host").value_or(""), "text/plain", {}, 0,
                false };
        });
    }
    auto caFile = m_env.sandbox() / "loopback-ca.pem";
    std::ofstream(caFile) << certificate.certificatePEM << unnamed.certificatePEM;
    auto transport
        = CurlTransport::create({ .caFile = caFile, .connectTo = { { kName, 80, "127.0.0.1", m_server.port() } } });
    Transport::setShared(transport);

    struct Step {
        const char* address;
        std::optional<std::string> host;
        int error;
    };
    auto expect = [&](const std::vector<Step>& steps) {
        m_results.clear();
        for (auto& step : steps)
            send(HTTPRequest(*URL::create(step.address)));
        ASSERT_TRUE(waitForResults(steps.size()));
        for (size_t i = 0; i < steps.size(); ++i) {
            auto& result = m_results[i];
            // The completions of one turn may come in any order: each is matched by its address.
            auto& step = *std::find_if(steps.begin(), steps.end(), [&](const Step& each) {
                return (result.error ? result.error->failingURL() : result.response->url->absoluteString())
                    == each.address;
            });
            if (step.host) {
                ASSERT_FALSE(result.error) << step.address << ": " << formatDescription(*result.error);
                EXPECT_EQ(result.body, *step.host) << step.address;
            } else {
                ASSERT_TRUE(result.error) << step.address;
                EXPECT_EQ(result.error->code, step.error) << step.address << ": " << formatDescription(*result.error);
            }
        }
    };
    expect({
        { "http://sample.example.test/hello", "sample.example.test", 0 },
        { "https://sample.example.test/hello", std::nullopt, URLError::CannotFindHost },
        { "http://sample.example.test:8080/hello", std::nullopt, URLError::CannotFindHost },
        { "http://other.test/hello", std::nullopt, URLError::CannotFindHost },
    });
    EXPECT_EQ(secure.requestCount() + impostor.requestCount(), 0u);

    transport->addConnectTo({ kName, 443, "127.0.0.1", secure.port() });
    transport->addConnectTo({ "impostor.example.test", 443, "127.0.0.1", impostor.port() });
    expect({
        { "https://sample.example.test/hello", "sample.example.test", 0 },
        { "https://impostor.example.test/hello", std::nullopt, URLError::ServerCertificateUntrusted },
    });
    // A later mapping of the same name and port takes the place of the first.
    transport->addConnectTo({ kName, 443, "127.0.0.1", impostor.port() });
    expect({ { "https://sample.example.test/hello", std::nullopt, URLError::ServerCertificateUntrusted } });
    EXPECT_EQ(secure.requestCount(), 1u);
}

namespace {

// The names handed to the system's resolver while a test records them. A recorded name is answered
// as unknown without asking the system, so that nothing leaves the machine.
struct SystemLookups {
    std::mutex lock;
    bool isRecording { false };
    std::vector<std::string> names;
};

SystemLookups& systemLookups()
{
    static SystemLookups lookups;
    return lookups;
}

} // namespace

// Every library of the test program that asks the system's resolver comes here first.
extern "C" int getaddrinfo(const char* __restrict name, const char* __restrict service,
    const addrinfo* __restrict hints, addrinfo** __restrict result)
{
    auto& lookups = systemLookups();
    in6_addr numeric;
    bool isNumeric = name && (inet_pton(AF_INET, name, &numeric) == 1 || inet_pton(AF_INET6, name, &numeric) == 1);
    if (name && !isNumeric) {
        std::lock_guard lock(lookups.lock);
        if (lookups.isRecording) {
            lookups.names.push_back(name);
            return EAI_NONAME;
        }
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(name, service, hints, result);
}

// However a reserved name is spelled (escapes, letter case, closing dots, an international form)
// and however it is reached (the first address or a redirect, absolute or relative), the system's
// resolver never hears of it unless a mapping sends it to loopback.
TEST_F(CurlTransportTest, NoSpellingOfAReservedNameReachesTheSystemsResolverOnAnyRedirect)
{
    constexpr const char* kName = "sample.example.test";
    install({ .connectTo = { { kName, 80, "127.0.0.1", m_server.port() } } });
    const std::vector<std::string> redirects = {
        "http://other.test/x",
        "//other.test/x",
        "http://OTHER.Test./x",
        "http://other%2Etest/x",
        "http://other.te%73t../x",
        "http://sample.example.test./hello",
        "http://sample.example.test:8080/hello",
        "https://sample.example.test/hello",
        "http://sample.example.\xef\xbd\x94\xef\xbd\x85\xef\xbd\x93\xef\xbd\x94/hello",
        "http://SAMPLE.example.TEST/hello",
    };
    // The server's threads keep the handler until the fixture goes, after the test's locals: it
    // answers from its own copy.
    m_server.setHandler([redirects](const LoopbackServer::Request& request) -> std::optional<LoopbackServer::Answer> {
        if (request.path.starts_with("/to/")) {
            auto& location = redirects.at(std::stoul(request.path.substr(4)));
            return LoopbackServer::Answer { 302, "", "text/plain", { { "Location", location } }, 0, false };
        }
        return LoopbackServer::Answer { 200, request.headers.value("Host").value_or(""), "text/plain", {}, 0, false };
    });
    {
        std::lock_guard lock(systemLookups().lock);
        // A run repeated in one process starts from an empty record.
        systemLookups().names.clear();
        systemLookups().isRecording = true;
    }
    std::vector<std::string> addresses;
    for (size_t i = 0; i < redirects.size(); ++i)
        addresses.push_back(std::string("http://") + kName + "/to/" + std::to_string(i));
    for (auto& first : { "http://OTHER.TEST./x", "http://other%2etest/x", "http://sample.example.test.:80/x" })
        addresses.push_back(first);
    // What is not reserved is looked up: the record sees it.
    addresses.push_back("http://lookup-probe.invalid/x");
    for (auto& address : addresses)
        send(HTTPRequest(*URL::create(address)));
    ASSERT_TRUE(waitForResults(addresses.size()));
    std::vector<std::string> names;
    {
        std::lock_guard lock(systemLookups().lock);
        systemLookups().isRecording = false;
        names = systemLookups().names;
    }
    EXPECT_EQ(names, std::vector<std::string> { "lookup-probe.invalid" });
    for (auto& result : m_results) {
        auto address = result.error ? result.error->failingURL() : result.response->url->absoluteString();
        if (!result.error) {
            // Only a mapped name in another letter case, which libcurl maps all the same, is reached.
            EXPECT_EQ(address, "http://SAMPLE.example.TEST/hello");
            EXPECT_EQ(result.body, "SAMPLE.example.TEST");
        } else if (address.ends_with("/to/8")) {
            // Without a UTF-8 locale libcurl cannot convert the international name and stops itself.
            ASSERT_TRUE(result.error);
            EXPECT_TRUE(result.error->code == URLError::CannotFindHost || result.error->code == URLError::BadURL)
                << formatDescription(*result.error);
        } else {
            ASSERT_TRUE(result.error) << address;
            EXPECT_EQ(result.error->code, URLError::CannotFindHost)
                << address << ": " << formatDescription(*result.error);
        }
    }
    EXPECT_EQ(m_server.requestCount(), redirects.size() + 1);
}

// A completion may hold the transport's last reference (a client let go while its request ran):
// the transport then ends inside its own network thread, which must neither join itself nor be
// used after it is gone. Both transfers finish; the second completes as cancelled or answered.
TEST_F(CurlTransportTest, ATransportWhoseLastOwnerLetsGoOnItsNetworkThreadEndsCleanly)
{
    m_server.setAnswer("/slow", { 200, "late", "text/plain", {}, 0.3, false });
    m_server.setAnswer("/quick", { 200, "soon", "text/plain", {}, 0, false });
    for (int round = 0; round < 5; ++round) {
        auto transport = std::make_shared<std::shared_ptr<CurlTransport>>(CurlTransport::create());
        std::mutex lock;
        std::condition_variable changed;
        int finished = 0;
        auto done = [&] {
            std::lock_guard guard(lock);
            ++finished;
            changed.notify_all();
        };
        auto keeper = transport;
        // The slow one first: once the quick one is asked for, the transport may be gone.
        (*transport)->start(2, HTTPRequest(m_server.url("/slow")), [done](HTTPResult) { done(); });
        (*transport)->start(1, HTTPRequest(m_server.url("/quick")), [keeper, done](HTTPResult result) mutable {
            EXPECT_FALSE(result.error);
            keeper->reset();
            done();
        });
        transport.reset();
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return finished == 2; })) << "round " << round;
    }
    // The threads that ended that way are joined before the process goes, like every other.
    ProcessThreads::endAll();
    auto threads = ProcessThreads::otherThreadNames();
    EXPECT_EQ(std::count(threads.begin(), threads.end(), "nrv-network"), 0);
}

// Answers that come in as a test ends go with its scheduler: none is run by the next test, and
// none is posted into a scheduler on its way out (which the thread sanitizer would report).
TEST(CurlTransportAfterTheTest, AnswersThatArriveAsTheTestEndsAreDropped)
{
    for (int round = 0; round < 5; ++round) {
        LoopbackServer server;
        constexpr int kRequests = 12;
        for (int i = 0; i < kRequests; ++i)
            server.setAnswer("/late" + std::to_string(i), { 200, "late", "text/plain", {}, 0.01 * i, false });
        auto client = HTTPClient::create();
        auto transport = CurlTransport::create();
        std::atomic<int> completed { 0 };
        {
            TestEnvironment env;
            Transport::setShared(transport);
            for (int i = 0; i < kRequests; ++i)
                client->send(HTTPRequest(server.url("/late" + std::to_string(i))), [&](const HTTPResult&) { ++completed; });
            ASSERT_TRUE(env.runUntil([&] { return server.requestCount() > 0; }, 5));
        }
        int completedInTheTest = completed.load();
        TestEnvironment next;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        next.runUntilIdle();
        EXPECT_EQ(completed.load(), completedInTheTest) << "round " << round;
        EXPECT_LT(completedInTheTest, kRequests) << "the test ended before the last answers";
        client = nullptr;
        transport = nullptr;
    }
}

// The program's virtual clock moves with real time while requests stay open, so a bounded wait ends
// within its bound (and the clock's grace) in real time even while a slow server keeps one request
// after another open.
TEST(VirtualClockAgainstASlowServer, ABoundedWaitEndsInRealTimeWhileAnswersDrip)
{
    auto& scheduler = SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    scheduler.useVirtualClock();
    LoopbackServer server;
    LoopbackServer::Answer drip { 200, std::string(400, 'x'), "text/plain", {}, 0, false };
    drip.dripInterval = 0.05;
    server.setAnswer("/drip", drip);
    Transport::setShared(CurlTransport::create());
    auto client = HTTPClient::create();
    // The answers of the requests cancelled at the end come after this test's frame is gone, on the
    // next test's turn of the main loop: they reach its state only while it lives.
    struct Drip {
        int answered = 0;
        bool isStopping = false;
        std::function<void()> sendNext;
    };
    auto sending = std::make_shared<Drip>();
    sending->sendNext = [weakDrip = std::weak_ptr(sending), client, url = server.url("/drip")] {
        HTTPRequest request(url);
        request.setTimeoutInterval(1);
        client->send(request, [weakDrip](const HTTPResult&) {
            auto state = weakDrip.lock();
            if (!state)
                return;
            ++state->answered;
            if (!state->isStopping)
                state->sendNext();
        });
    };
    sending->sendNext();
    sending->sendNext();

    // Were the clock to stand still, the wait would never end; the watchdog ends it instead.
    std::mutex lock;
    std::condition_variable finished;
    bool isFinished = false;
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        if (!finished.wait_for(guard, std::chrono::seconds(30), [&] { return isFinished; }))
            scheduler.stopMainLoop();
    });
    constexpr double kGrace = SystemScheduler::kVirtualClockGrace;
    platform::testing::TimedWaitControl control;
    double start = Clock::current().monotonicNow();
    // As a screen bounds its wait for a video's first frame.
    EXPECT_FALSE(scheduler.runMainLoopUntil([] { return false; }, 3));
    double real = control.end();
    double virtualSeconds = Clock::current().monotonicNow() - start;
    {
        std::lock_guard guard(lock);
        isFinished = true;
    }
    finished.notify_all();
    watchdog.join();

    EXPECT_TRUE(control.lastedWithin(real, 3 + kGrace));
    EXPECT_GE(virtualSeconds, 3);
    EXPECT_GE(virtualSeconds, real - kGrace - 0.01) << "the virtual clock keeps pace with the real one";
    EXPECT_GE(sending->answered, 2) << "the slow requests timed out and were sent again meanwhile";

    sending->isStopping = true;
    client->cancelAll();
    client = nullptr;
    sending = nullptr;
    Transport::setShared(nullptr);
    server.stop();
    scheduler.useRealClock();
}

// Page after page from a slow server, each asked for a short timer after the last answer came (as
// a screen loading its pages would): the clock leaps only those short gaps, and over the whole
// stretch it falls at most its grace behind the real one, so a screen's bounded wait for answers
// that come too late ends within its bound and the grace in real time (plus a margin for a loaded
// machine), whether the answers are late or drip in.
namespace {

class SlowPages : public std::enable_shared_from_this<SlowPages> {
public:
    SlowPages(URL url, double gap)
        : m_url(std::move(url))
        , m_gap(gap)
    {
    }
    void sendNext()
    {
        HTTPRequest request(m_url);
        request.setTimeoutInterval(60);
        std::weak_ptr<SlowPages> weak = weak_from_this();
        m_client->send(request, [weak](const HTTPResult&) {
            auto self = weak.lock();
            if (!self || self->m_isStopping)
                return;
            ++self->m_answered;
            DispatchQueue::main()->after(self->m_gap, [weak] {
                if (auto self = weak.lock(); self && !self->m_isStopping)
                    self->sendNext();
            });
        });
    }
    void stop()
    {
        m_isStopping = true;
        m_client->cancelAll();
    }
    int answered() const { return m_answered; }

private:
    URL m_url;
    double m_gap;
    std::shared_ptr<HTTPClient> m_client { HTTPClient::create() };
    int m_answered { 0 };
    bool m_isStopping { false };
};

} // namespace

TEST(VirtualClockAgainstASlowServer, AScreensBoundedWaitEndsInRealTimeWhileSlowAnswersAndShortGapsAlternate)
{
    auto& scheduler = SystemScheduler::shared();
    scheduler.adoptCurrentThreadAsMain();
    LoopbackServer::Answer dripping { 200, std::string(8, 'x'), "text/plain", {}, 0, false };
    dripping.dripInterval = 0.05;
    struct Case {
        const char* name;
        LoopbackServer::Answer answer;
        double gap;
        double bound;
    };
    const Case cases[] = {
        { "answers of 0.4 s, 50 ms apart", { 200, "late", "text/plain", {}, 0.4, false }, 0.05, 3 },
        { "answers of 0.9 s, 10 ms apart", { 200, "late", "text/plain", {}, 0.9, false }, 0.01, 0.5 },
        { "answers dripping a byte every 50 ms, 50 ms apart", dripping, 0.05, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler.useVirtualClock();
        LoopbackServer server;
        server.setAnswer("/page", c.answer);
        Transport::setShared(CurlTransport::create());
        auto pages = std::make_shared<SlowPages>(server.url("/page"), c.gap);
        pages->sendNext();

        double nominal = c.bound + SystemScheduler::kVirtualClockGrace;
        platform::testing::TimedWaitControl control;
        double start = Clock::current().monotonicNow();
        EXPECT_FALSE(scheduler.runMainLoopUntil([&] { return pages->answered() >= 1000; }, c.bound));
        double real = control.end();
        double virtualSeconds = Clock::current().monotonicNow() - start;
        std::printf("a %.1f s bound, %s, answered %d times: %s\n", c.bound, c.name, pages->answered(),
            control.describe(real, nominal).c_str());
        EXPECT_TRUE(control.lastedWithin(real, nominal));
        EXPECT_GE(virtualSeconds, c.bound);

        pages->stop();
        pages = nullptr;
        Transport::setShared(nullptr);
        server.stop();
        // What the cancelled requests and the last timer posted goes before the next case's clock.
        scheduler.runMainLoopUntil([] { return false; }, 0.2);
        scheduler.useRealClock();
    }
}

// A download whose write fails (a disk that fills) or whose answer is cut off leaves nothing behind:
// its caller, in a home that refuses writes from then on, could not remove it.
TEST_F(CurlTransportTest, ADownloadThatFailsLeavesNoFileBehind)
{
    CurlTransport::Settings settings;
    settings.maximumBodySize = 64 * 1024;
    install(settings);
    m_server.setAnswer("/filling", { 200, std::string(32 * 1024, 'f'), "application/zip", {}, 0, false });
    m_server.setAnswer("/large", { 200, std::string(80 * 1024, 'x'), "application/zip", {}, 0, false });
    auto filling = m_env.sandbox() / "tmp" / "filling.zip";
    auto large = m_env.sandbox() / "tmp" / "large.zip";
    {
        platform::testing::FileSizeLimit disk(4096);
        HTTPRequest download(m_server.url("/filling"));
        download.setBodyDestination(filling);
        send(download);
        ASSERT_TRUE(waitForResults(1));
    }
    HTTPRequest tooLarge(m_server.url("/large"));
    tooLarge.setBodyDestination(large);
    send(tooLarge);
    ASSERT_TRUE(waitForResults(2));
    ASSERT_TRUE(m_results[0].error);
    EXPECT_EQ(m_results[0].error->code, URLError::CannotWriteToFile);
    ASSERT_TRUE(m_results[1].error);
    EXPECT_EQ(m_results[1].error->code, URLError::DataLengthExceedsMaximum);
    EXPECT_FALSE(std::filesystem::exists(filling));
    EXPECT_FALSE(std::filesystem::exists(large));
}

