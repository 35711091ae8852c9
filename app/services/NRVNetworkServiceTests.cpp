/*
 * Drives the download service end to end against a fake transport and a sandboxed disk, then looks
 * at what is left there. A helper queues one download, lets the loop send it, hands the transport
 * a prepared answer and lets the loop deliver the result. The table tests restore an old target
 * file before each case, so its content afterwards tells whether it was replaced. Two tests make
 * the final move fail through the file manager's injector, and that hook must be cleared after
 * each download. The remaining tests cover a service dropped in mid-flight, beacons and stopping,
 * and whole-archive extraction.
 */
#include "app/services/NRVNetworkService.h"

#include "app/services/NRVRemoteServiceTestBundle.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "platform/base/Progress.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <zip.h>

namespace fs = std::filesystem;
using namespace NRVRemoteServiceTestBundle;

namespace {

// Builds the archive as a file under the sandbox home, because the zip writer needs a path, and
// returns its bytes to serve as an answer body. Entry names go in exactly as given, so a test can
// store "../config.xml".
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto path = platform::Sandbox::home() / "made.zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (auto& [name, content] : entries) {
        zip_fileinfo info {};
        zipOpenNewFileInZip64(
            zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, so the bytes may be read only after this.
    zipClose(zip, nullptr);
    auto bytes = readFile(path);
    // The fixed name is used again by the next call, and tests that search the home should not
    // come upon this file.
    fs::remove(path);
    return bytes;
}

// One download answered by the fake transport; counts the callbacks so a test sees that exactly
// one of them ran.
struct Download {
    int successes { 0 };
    int failures { 0 };
    std::optional<NRVNetworkService::DownloadError> error;
};

// One environment serves all cases of a test, so a log check after a loop sees the lines of any
// case that ran in it.
class NRVNetworkServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_target = platform::Sandbox::library() / "Private Documents" / "Test" / "config.xml";
        writeFile(m_target, "<config>old</config>");
    }

    // Takes one download from queueing to its callback. The callbacks write into a local by
    // reference, so the answer has to be delivered before the method returns.
    Download download(const std::string& address, const platform::FakeTransport::Answer& answer)
    {
        Download result;
        auto url = platform::URL::create(address);
        NRVNetworkService::sharedInstance()->downloadURLToPathSuccessFailure(
            *url, m_target, [&result](const platform::URL&, const fs::path&) { ++result.successes; },
            [&result](const platform::URL&, const fs::path&, const NRVNetworkService::DownloadError& error) {
                ++result.failures;
                result.error = error;
            });
        // The request reaches the transport only once the loop has run the queued operation; asked
        // earlier, lastRequest could not be the one of this download.
        m_env.runUntilIdle();
        auto request = m_env.transport()->lastRequest();
        EXPECT_TRUE(request);
        if (!request)
            return result;
        m_env.transport()->respond(request->identifier, answer);
        m_env.runUntilIdle();
        // The sum catches both mistakes: 0 when no callback ran, 2 when both did.
        EXPECT_EQ(result.successes + result.failures, 1) << address;
        return result;
    }

    // Status 200 with the given body and nothing else set.
    static platform::FakeTransport::Answer ok(std::string body) { return { 200, std::move(body), {}, 0, {} }; }

    // No temporary file or folder outlives a download.
    void expectNoLeftovers()
    {
        // The temporary folder may not exist at all, which counts as empty.
        auto temporary = NSFileManagerKZ::tempPath();
        EXPECT_TRUE(!fs::exists(temporary) || fs::is_empty(temporary));
        // A default-built iterator is the end iterator, so this demands a folder that holds
        // something. Without it the loop below would pass on an empty folder, even with the target
        // lost.
        EXPECT_EQ(fs::directory_iterator(m_target.parent_path()) == fs::directory_iterator(), false);
        for (auto& entry : fs::directory_iterator(m_target.parent_path()))
            EXPECT_EQ(entry.path(), m_target);
    }

    platform::TestEnvironment m_env;
    fs::path m_target;
};

} // namespace

// Runs one table through the branches for xml, json and other extensions. The address alone picks
// the branch: the JSON cases are also written to a target named config.xml.
TEST_F(NRVNetworkServiceTest, PutsAnswersInPlaceByTheTestOfTheirKind)
{
    struct Case {
        const char* name;
        const char* address;
        platform::FakeTransport::Answer answer;
        bool succeeds;
        // The target's content afterwards, for a failure as well as a success.
        const char* expected;
    };
    // For example, "<cut" fails as .xml, but the extension "XML" does not equal "xml", so it goes
    // straight to putFileInPlace and replaces the target.
    const Case cases[] = {
        { "a good XML document", "http://127.0.0.1:8080/c/config.xml", ok("<config>new</config>"), true,
            "<config>new</config>" },
        { "an XML document cut short", "http://127.0.0.1:8080/c/config.xml", ok("<config><tab>"), false,
            "<config>old</config>" },
        // A JSON configuration is read before it replaces the last good one.
        { "a good JSON document", "http://127.0.0.1:8080/c/config.json", ok("{\"a\": 1}"), true, "{\"a\": 1}" },
        { "a JSON document cut short", "http://127.0.0.1:8080/c/config.json", ok("{\"a\":"), false,
            "<config>old</config>" },
        { "any other kind unchecked", "http://127.0.0.1:8080/c/config.txt", ok("{\"a\":"), true, "{\"a\":" },
        // The extension is compared exactly: capitals are no XML to check.
        { "XML in capitals", "http://127.0.0.1:8080/c/config.XML", ok("<cut"), true, "<cut" },
        { "a 404", "http://127.0.0.1:8080/c/config.xml", { 404, "<html/>", {}, 0, {} }, false, "<config>old</config>" },
        { "a transport failure", "http://127.0.0.1:8080/c/config.xml",
            platform::FakeTransport::Answer::failure(platform::URLError::TimedOut), false,
            "<config>old</config>" },
    };
    for (auto& test : cases) {
        // An earlier success has replaced the file; without this reset a later failing case would
        // find that content instead of the old one.
        writeFile(m_target, "<config>old</config>");
        auto result = download(test.address, test.answer);
        EXPECT_EQ(result.successes, test.succeeds ? 1 : 0) << test.name;
        EXPECT_EQ(readFile(m_target), test.expected) << test.name;
        expectNoLeftovers();
    }
    EXPECT_TRUE(m_env.log().contains("Error parsing XML: http://127.0.0.1:8080/c/config.xml"));
    EXPECT_TRUE(m_env.log().contains("Error parsing JSON: http://127.0.0.1:8080/c/config.json"));
    EXPECT_TRUE(m_env.log().contains("Error downloading remote resource: http://127.0.0.1:8080/c/config.xml"));
    // This is the request of the last case, the transport failure. The operation's Low queue
    // priority is expected to show on the request itself.
    auto request = m_env.transport()->lastRequest();
    EXPECT_EQ(request->method(), "GET");
    EXPECT_EQ(request->request.priority(), platform::HTTPRequest::Priority::Low);
}

// The address ends in "zip", and dropping that extension from config.xml.zip leaves config.xml,
// the one entry the service asks for.
TEST_F(NRVNetworkServiceTest, UnpacksOnlyTheEntryNamedByTheAddress)
{
    const char* address = "http://127.0.0.1:8080/c/config.xml.zip";
    struct Case {
        const char* name;
        std::string body;
        bool succeeds;
        const char* expected;
    };
    // "../config.xml" is not the name "config.xml", so an archive with only such names fails like
    // one without the entry. Beside the right entry, a hostile name does no more than stay
    // unextracted.
    const Case cases[] = {
        { "the entry among others", zipArchive({ { "readme.txt", "x" }, { "config.xml", "<config>zipped</config>" } }),
            true, "<config>zipped</config>" },
        { "no archive at all", "not a zip", false, "<config>old</config>" },
        { "an archive without the entry", zipArchive({ { "other.xml", "<o/>" } }), false, "<config>old</config>" },
        { "only hostile names", zipArchive({ { "../config.xml", "evil" }, { "/tmp/config.xml", "evil" } }), false,
            "<config>old</config>" },
        { "a hostile name beside the entry",
            zipArchive({ { "../../evil.txt", "evil" }, { "config.xml", "<config>safe</config>" } }), true,
            "<config>safe</config>" },
    };
    for (auto& test : cases) {
        writeFile(m_target, "<config>old</config>");
        auto result = download(address, ok(test.body));
        EXPECT_EQ(result.successes, test.succeeds ? 1 : 0) << test.name;
        EXPECT_EQ(readFile(m_target), test.expected) << test.name;
        expectNoLeftovers();
    }
    EXPECT_TRUE(m_env.log().contains("Error unpacking ZIP: http://127.0.0.1:8080/c/config.xml.zip"));
    // Nothing of a hostile name was written anywhere in the sandbox.
    for (auto& entry : fs::recursive_directory_iterator(platform::Sandbox::home()))
        EXPECT_NE(entry.path().filename(), "evil.txt");
    // The search above stops at the home, so the folder over it is looked at separately.
    EXPECT_FALSE(fs::exists(platform::Sandbox::home().parent_path() / "evil.txt"));
}

// The download's one rename is the only step that touches the target. A kill just before it (the
// new file written, the rename not done) finds the last good copy in place; a rename that fails
// leaves it so.
TEST_F(NRVNetworkServiceTest, AStopBeforeTheRenameKeepsTheLastGoodCopy)
{
    // An absent file gives a text of its own, so it shows up in the comparison rather than passing
    // for an empty file.
    auto text = [](const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        return stream ? std::string(std::istreambuf_iterator<char>(stream), {}) : std::string("(missing)");
    };
    // The two addresses reach putFileInPlace by different ways: one from the document check, the
    // other after unpacking.
    for (auto* address : { "http://127.0.0.1:8080/c/config.xml", "http://127.0.0.1:8080/c/config.xml.zip" }) {
        std::string body = fs::path(address).extension() == ".zip"
            ? zipArchive({ { "config.xml", "<config>new</config>" } })
            : std::string("<config>new</config>");
        // Lists rather than single texts, so that comparing with one element also proves there was
        // exactly one move per download.
        std::vector<std::string> targetsAtMove;
        std::vector<std::string> filesMoved;
        // Called before the move takes place, which lets it read both files as they are at that
        // moment. Returning nullopt lets an operation go on; a number makes it fail with that
        // code.
        platform::FileManager::defaultManager()->setFailureInjector(
            [&](platform::FileManager::Operation operation, const fs::path& path) -> std::optional<int> {
                if (operation != platform::FileManager::Operation::Move)
                    return std::nullopt;
                targetsAtMove.push_back(text(m_target));
                filesMoved.push_back(text(path));
                // The code travels through FileError into the reported error, and failureReason
                // turns it into the log text checked after the loop.
                return 28;
            });
        auto result = download(address, ok(body));
        // The hook refers to locals of this pass, so it must go before they do.
        platform::FileManager::defaultManager()->setFailureInjector(nullptr);
        EXPECT_EQ(targetsAtMove, std::vector<std::string> { "<config>old</config>" }) << address;
        EXPECT_EQ(filesMoved, std::vector<std::string> { "<config>new</config>" }) << address;
        EXPECT_EQ(result.failures, 1) << address;
        // Fatal on purpose, since the next line dereferences the optional.
        ASSERT_TRUE(result.error) << address;
        EXPECT_EQ(result.error->code, 28);
        EXPECT_EQ(readFile(m_target), "<config>old</config>") << address;
        expectNoLeftovers();
    }
    EXPECT_TRUE(m_env.log().contains("reason: [No space left on device]"));
}

// A home that turns refusing writes as a whole download is put in place keeps its last good copy,
// and the download, which this run made, does not stay in tmp/ until the next run.
TEST_F(NRVNetworkServiceTest, ADownloadAHomeTurnedRefusingWouldNotTakeGoesAllTheSame)
{
    // The .xml download is removed by checkDownloadedDocument and the .txt one by
    // downloadFinished, so both clean-ups are tried.
    for (auto* address : { "http://127.0.0.1:8080/c/config.xml", "http://127.0.0.1:8080/c/config.txt" }) {
        writeFile(m_target, "<config>old</config>");
        platform::FileManager::defaultManager()->setFailureInjector(
            [](platform::FileManager::Operation operation, const fs::path&) -> std::optional<int> {
                if (operation != platform::FileManager::Operation::Move)
                    return std::nullopt;
                // Refusal begins inside the move: the temporary file is already written by then,
                // and its removal has to work in a home that refuses writes.
                platform::Sandbox::refuseWritesForTheRun(ENOSPC);
                return ENOSPC;
            });
        auto result = download(address, ok("<config>new</config>"));
        platform::FileManager::defaultManager()->setFailureInjector(nullptr);
        EXPECT_EQ(result.failures, 1) << address;
        EXPECT_EQ(readFile(m_target), "<config>old</config>") << address;
        expectNoLeftovers();
        // The next case starts on a home that takes writes.
        platform::Sandbox::setHome(platform::Sandbox::home());
    }
}

// A download in flight does not keep its service alive: let go, the service goes with its queue,
// and the answer that comes later reaches no callback and leaves no file behind.
TEST_F(NRVNetworkServiceTest, ADownloadInFlightDoesNotKeepItsService)
{
    // Made directly instead of through sharedInstance, so this pointer is the only owner the test
    // knows of.
    auto service = std::make_shared<NRVNetworkService>();
    std::weak_ptr<NRVNetworkService> weakService = service;
    int callbacks = 0;
    service->downloadURLToPathSuccessFailure(
        *platform::URL::create("http://127.0.0.1:8080/c/config.xml"), m_target,
        [&](const platform::URL&, const fs::path&) { ++callbacks; },
        [&](const platform::URL&, const fs::path&, const NRVNetworkService::DownloadError&) { ++callbacks; });
    // Puts the request in flight before the service is let go.
    m_env.runUntilIdle();
    auto request = m_env.transport()->lastRequest();
    ASSERT_TRUE(request);
    service = nullptr;
    // Holds only because the completion block captures a weak pointer; a strong one would keep the
    // service until the answer came.
    EXPECT_TRUE(weakService.expired());

    // The success block finds its service gone, deletes the temporary file and returns without
    // calling back.
    m_env.transport()->respond(request->identifier, ok("<config>late</config>"));
    m_env.runUntilIdle();
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(readFile(m_target), "<config>old</config>");
    expectNoLeftovers();
}

TEST_F(NRVNetworkServiceTest, FireAndForgetSendsAtVeryLowPriorityAndStopWaitsForTheQueue)
{
    auto service = NRVNetworkService::sharedInstance();
    EXPECT_TRUE(service->ready());
    EXPECT_EQ(service->queue()->name(), "NRV Network Service Queue");
    // Dropped before anything is queued; the request count of 1 further down proves it.
    service->fireAndForget("not an address");
    {
        // A step that fires a beacon has nothing of it on its way: no wait of the step waits for it.
        platform::Progress::Activity step;
        // fireAndForget sets a scope of kNone over this one while it queues the operation, so the
        // step's count stays 0 both right after the call and once the loop has sent the request.
        platform::Progress::Scope inStep(step.identifier());
        service->fireAndForget("http://127.0.0.1:8080/beacon?event=launch");
        EXPECT_EQ(platform::Progress::heard(step.identifier()).onItsWay, 0u);
        m_env.runUntilIdle();
        EXPECT_EQ(platform::Progress::heard(step.identifier()).onItsWay, 0u);
    }
    m_env.runUntilIdle();
    ASSERT_EQ(m_env.transport()->requestCount(), 1u);
    auto request = m_env.transport()->lastRequest();
    EXPECT_EQ(request->url(), "http://127.0.0.1:8080/beacon?event=launch");
    EXPECT_EQ(request->request.priority(), platform::HTTPRequest::Priority::VeryLow);

    // The stop waits for unfinished operations, so the beacon needs its answer first. A 500 will
    // do, as an error ends the operation too.
    m_env.transport()->respond(request->identifier, 500);
    service->prepareToStop();
    EXPECT_EQ(service->queue()->operationCount(), 0u);
    EXPECT_TRUE(m_env.log().contains("All outstanding network calls complete."));
}

TEST_F(NRVNetworkServiceTest, UnzipsAWholeArchiveSafely)
{
    auto service = NRVNetworkService::sharedInstance();
    auto archive = platform::Sandbox::home() / "a.zip";
    writeFile(archive, zipArchive({ { "a/b.txt", "b" }, { "c.txt", "c" } }));
    auto folder = platform::Sandbox::home() / "out";
    EXPECT_TRUE(service->unzipFileToPath(archive, folder));
    EXPECT_EQ(readFile(folder / "a" / "b.txt"), "b");
    // From out2 this entry would land in the home as x.txt, the path checked below. Here a bad
    // name fails the whole call, unlike a download, which takes out one entry and ignores the
    // rest.
    writeFile(archive, zipArchive({ { "../x.txt", "x" } }));
    EXPECT_FALSE(service->unzipFileToPath(archive, platform::Sandbox::home() / "out2"));
    EXPECT_FALSE(fs::exists(platform::Sandbox::home() / "x.txt"));
    // Two calls in a row differ although neither creates a file.
    EXPECT_NE(service->tempFileName(), service->tempFileName());
}
