/*
 * Exercises the remote configuration service from its first start to a change of servers, with a
 * sandboxed home, a made-up app bundle and a fake transport in place of the network. Each test
 * installs a bundle, builds the service through makeService and drains the queues with
 * runUntilIdle, because loading and downloading finish on queued work. Downloads stay pending
 * until the test answers them through the transport, so the file on disk, the text last loaded and
 * the log can be checked at each stage. State that outlives a service, such as the cached file and
 * the user defaults, is used on purpose to act out a second start.
 */
#include "app/services/NRVGenericRemoteService.h"

#include "app/services/NRVMasterService.h"
#include "app/services/NRVRemoteServiceTestBundle.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Exception.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;
using namespace NRVRemoteServiceTestBundle;

namespace {

// Keeps what it read, so a test sees which file the service loaded last.
class NRVRemoteTestService : public NRVGenericRemoteService {
    PLATFORM_OBJECT(NRVRemoteTestService, NRVGenericRemoteService)
public:
    void loadFromCache(const fs::path& path) override
    {
        loaded = readFile(path);
        ++loadCount;
        // ready() starts out false in NRVGenericService; this reader raises it after the read, so
        // a ready service here has text in loaded.
        setReady(true);
    }
    std::string loaded;
    // Counts the reads, which shows whether a rejected download made the service read its file
    // again even though the text stayed equal.
    int loadCount { 0 };
};

// Differs from its parent only in agreeing to drop its file on an upgrade. Having its own class
// name gives it its own folder, bundle file and defaults key, so both kinds can live in one
// environment without touching each other's state.
class NRVRemoteUpgradeTestService : public NRVRemoteTestService {
    PLATFORM_OBJECT(NRVRemoteUpgradeTestService, NRVRemoteTestService)
public:
    bool removeTargetOnUpgrade() const override { return true; }
};

// The position is the mode: 0 is production, 1 development and 2 staging. Several tests compare
// against these positions, so the order must stay.
const std::vector<std::string> kAddresses { "http://127.0.0.1:8080/prod/config.xml",
    "http://127.0.0.1:8080/dev/config.xml", "http://127.0.0.1:8080/stage/config.xml" };

// Lists two services with addresses and a first copy, and one whose address list is empty.
// NRVMissingService is left out altogether, so that URLForMode can be tested for an empty key and
// an absent key separately.
void installBundle(const platform::TestEnvironment& env, const std::string& version = "4.2")
{
    install(env.sandbox(), version,
        { { "NRVRemoteTestService", kAddresses }, { "NRVRemoteUpgradeTestService", kAddresses },
            { "NRVEmptyListService", {} } },
        { { "NRVRemoteTestService.xml", "<config>first</config>" },
            { "NRVRemoteUpgradeTestService.xml", "<config>first</config>" } });
}

// Returns after the queued load has run, so callers may read loaded at once. Each call builds a
// new service over the same sandbox, which is how the tests act out another start of the app.
std::shared_ptr<NRVRemoteTestService> makeLoadedService(platform::TestEnvironment& env)
{
    auto service = NRVGenericRemoteService::makeService<NRVRemoteTestService>();
    env.runUntilIdle();
    return service;
}

// The address list is looked up under the class name; this stand-in answers another one.
class NRVRenamedTestService : public NRVRemoteTestService {
public:
    // The given name becomes the key that URLForMode looks up, so one class can stand for services
    // with a good, an empty or an absent list.
    explicit NRVRenamedTestService(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }

private:
    std::string m_name;
};

} // namespace

// Covers a home with no cached file: the bundle's copy is put in the service's own folder under
// the file name of its address, then loaded.
TEST(NRVGenericRemoteService, PutsTheFirstCopyInPlaceAndLoadsItBeforeAnyDownload)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = makeLoadedService(env);

    auto folder = platform::Sandbox::library() / "Private Documents" / "NRVRemoteTestService";
    // The folder comes from the class name and the file name from the end of the address:
    // prod/config.xml is kept as NRVRemoteTestService/config.xml.
    EXPECT_EQ(service->fullyQualifiedPathToCachedFile(), folder / "config.xml");
    EXPECT_EQ(readFile(folder / "config.xml"), "<config>first</config>");
    EXPECT_EQ(service->loaded, "<config>first</config>");
    EXPECT_TRUE(service->ready());
    EXPECT_TRUE(platform::FileManager::defaultManager()->isExcludedFromBackup(folder));
    EXPECT_TRUE(env.log().contains("Source File Name: NRVRemoteTestService"));
    EXPECT_TRUE(env.log().contains("No cached file found for service; copying default file 'NRVRemoteTestService'"));
    // The load must work from the bundle alone; a request here would mean that the start depends
    // on the network.
    EXPECT_EQ(env.transport()->requestCount(), 0u);

    // A file already in place is kept.
    writeFile(folder / "config.xml", "<config>downloaded</config>");
    EXPECT_EQ(makeLoadedService(env)->loaded, "<config>downloaded</config>");
}

// With neither an address list nor a first copy in the bundle, the exception leaves makeService
// itself, so no queue needs to run before the catch.
TEST(NRVGenericRemoteService, AMissingFirstCopyIsAConfigurationError)
{
    platform::TestEnvironment env;
    install(env.sandbox(), "4.2", {}, {});
    try {
        NRVGenericRemoteService::makeService<NRVRemoteTestService>();
        FAIL() << "no exception";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Remote Service Exception");
        EXPECT_NE(exception.reason().find("Unable to copy initial file from bundle ("), std::string::npos);
    }
}

// Unlike a first copy that is absent, one that cannot be written is no reason to fail: the service
// becomes ready with the bundle's text and leaves no file at the cached path.
TEST(NRVGenericRemoteService, ADiskThatRefusesTheFirstCopyLeavesItReadFromTheBundle)
{
    platform::TestEnvironment env;
    installBundle(env);
    // Only the next copy is refused, so the bundle must be installed before this line and the
    // service made after it.
    platform::FileManager::defaultManager()->failNextOperation(platform::FileManager::Operation::Copy, ENOSPC);
    auto service = makeLoadedService(env);
    EXPECT_EQ(service->loaded, "<config>first</config>");
    EXPECT_TRUE(service->ready());
    EXPECT_FALSE(fs::exists(service->fullyQualifiedPathToCachedFile()));
    EXPECT_TRUE(env.log().contains("Unable to copy initial file from bundle ("));
    EXPECT_TRUE(env.log().contains("it is read from the bundle"));
}

// Follows the version marker through two starts of a service that drops its file on upgrade, then
// checks a service that does not.
TEST(NRVGenericRemoteService, AnUpgradeThrowsTheDownloadedFileAwayOnce)
{
    platform::TestEnvironment env;
    installBundle(env, "4.2");
    // Plays the part of an earlier version's start. The marker must be in place before makeService
    // runs, since the upgrade is detected while the service starts.
    KZServiceDefaults::setObjectForKey(
        platform::Value(int64_t(40106)), "previousAppVersion_NRVRemoteUpgradeTestService");
    auto target = platform::Sandbox::library() / "Private Documents" / "NRVRemoteUpgradeTestService" / "config.xml";
    writeFile(target, "<config>old version</config>");

    auto service = NRVGenericRemoteService::makeService<NRVRemoteUpgradeTestService>();
    env.runUntilIdle();
    EXPECT_EQ(service->loaded, "<config>first</config>");
    EXPECT_TRUE(env.log().contains("GenericRemoteService Upgrade Detected. Removing Old Configuration File."));
    // The marker moves from 40106 to the number for the installed 4.2, which is 40200. Without
    // that step the next start would see an upgrade again and drop a file downloaded since.
    EXPECT_EQ(KZServiceDefaults::integerForKey("previousAppVersion_NRVRemoteUpgradeTestService"), 40200);

    // The same version again keeps what was downloaded since.
    writeFile(target, "<config>downloaded</config>");
    auto again = NRVGenericRemoteService::makeService<NRVRemoteUpgradeTestService>();
    env.runUntilIdle();
    EXPECT_EQ(again->loaded, "<config>downloaded</config>");

    // A service that keeps its file across upgrades never looks at the marker.
    EXPECT_EQ(makeLoadedService(env)->loaded, "<config>first</config>");
    // The absent key shows that the marker is not even written for a service that keeps its file.
    EXPECT_EQ(KZServiceDefaults::objectForKey("previousAppVersion_NRVRemoteTestService"), std::nullopt);
}

// Covers both outcomes of a mode without an address: a number past the end falls back to
// production with a log line, while the cases in the table throw.
TEST(NRVGenericRemoteService, ChoosesTheServerOfTheMode)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = makeLoadedService(env);
    EXPECT_EQ(service->URLForMode(0).absoluteString(), kAddresses[0]);
    EXPECT_EQ(service->URLForMode(2).absoluteString(), kAddresses[2]);
    // Three addresses are listed, so 5 is past the end and gives the address at 0.
    EXPECT_EQ(service->URLForMode(5).absoluteString(), kAddresses[0]);
    EXPECT_TRUE(env.log().contains(
        "Unable to find URL # 5 for Key: NRVRemoteTestService in info.plist; using production value."));

    struct Case {
        const char* key;
        int32_t mode;
        const char* reason;
    };
    // The reasons are compared whole, odd wording included, so a change to a message in the
    // service must be made here too. Mode -1 throws although the key has three addresses.
    const Case cases[] = {
        { "NRVRemoteTestService", -1, "Key: NRVRemoteTestService in info.plist is empty of URLs" },
        { "NRVEmptyListService", 0, "info.plist is has empty key: NRVEmptyListService" },
        { "NRVMissingService", 0, "Unable to find Key:NRVMissingService in info.plist" },
    };
    for (auto& test : cases) {
        // Built directly and not through makeService, which would first look for a bundle file
        // that two of these names do not have.
        NRVRenamedTestService renamed(test.key);
        try {
            renamed.URLForMode(test.mode);
            ADD_FAILURE() << test.key << " " << test.mode;
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(exception.name(), "Generic Remote Service Exception");
            EXPECT_EQ(exception.reason(), test.reason);
        }
    }
}

// A download must pass both the status and the document check before it touches the cached file;
// the previous file and the loaded text survive otherwise.
TEST(NRVGenericRemoteService, RefreshReplacesTheFileOnlyWithAGoodDownload)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = makeLoadedService(env);
    auto target = service->fullyQualifiedPathToCachedFile();

    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* expected;
    };
    // The order matters, as all cases share one service. The first puts the new text in place, and
    // the two failures after it must leave that text, not the bundle's first copy.
    const Case cases[] = {
        { "a good document replaces the file", 200, "<config>new</config>", "<config>new</config>" },
        { "a 404 keeps it", 404, "<html>missing</html>", "<config>new</config>" },
        { "a document cut short keeps it", 200, "<config><tab>cut", "<config>new</config>" },
    };
    for (auto& test : cases) {
        service->refresh();
        env.runUntilIdle();
        auto request = env.transport()->lastRequest();
        ASSERT_TRUE(request) << test.name;
        EXPECT_EQ(request->url(), kAddresses[0]) << test.name;
        // The request stays open until it is answered here, so the second runUntilIdle is what
        // lets the service check, store and load the body.
        env.transport()->respond(request->identifier, test.status, test.body);
        env.runUntilIdle();
        EXPECT_EQ(readFile(target), test.expected) << test.name;
        EXPECT_EQ(service->loaded, test.expected) << test.name;
    }
    // One load at the start and one for the good document make 2. The 404 and the cut document add
    // none, which comparing the text alone could not show.
    EXPECT_EQ(service->loadCount, 2);
    EXPECT_TRUE(env.log().contains("Unable to load remote file: http://127.0.0.1:8080/prod/config.xml"));
}

// The stored mode picks the server only while diagnostic mode is on. Both a change of mode and a
// switch of diagnostic mode start a refresh, so no call to refresh is needed here.
TEST(NRVGenericRemoteService, DiagnosticModeFetchesFromTheServerOfTheServicesMode)
{
    platform::TestEnvironment env;
    installBundle(env);
    auto service = makeLoadedService(env);
    service->setCurrentMode(1);
    env.runUntilIdle();
    // Outside the diagnostic mode every refresh asks production.
    EXPECT_EQ(env.transport()->lastRequest()->url(), kAddresses[0]);

    // The master tells its observers, and NRVGenericService answers by refreshing; the mode 1 set
    // earlier now selects the development address.
    NRVMasterService::sharedInstance()->setDiagnosticModeEnabled(true);
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->lastRequest()->url(), kAddresses[1]);
    // The request from the mode change has not been answered either. Giving the same body to
    // whatever is pending makes the result independent of which answer lands last.
    for (auto& request : env.transport()->pendingRequests())
        env.transport()->respond(request.identifier, 200, "<config>dev</config>");
    env.runUntilIdle();
    EXPECT_EQ(service->loaded, "<config>dev</config>");
}

// A concrete service has to override loadFromCache; calling the base version throws instead of
// quietly loading nothing.
TEST(NRVGenericRemoteService, TheBaseHasNoReader)
{
    platform::TestEnvironment env;
    NRVGenericRemoteService base;
    EXPECT_THROW(base.loadFromCache("x"), platform::Exception);
}

// A home that ran on one server and starts with another (a configuration given, or dropped) holds
// the first one's file, whose addresses the new server does not answer: the service fetches the
// new server's file at that start, not at its next timed refresh. Starts on the same servers keep
// the twice-a-day rule, and the stamp keeps no address.
TEST(NRVGenericRemoteService, AStartOnOtherServersForgetsTheLastRefreshDate)
{
    platform::TestEnvironment env;
    // Differs from kAddresses in port and in length, so it stands for another set of servers.
    const std::vector<std::string> configured { "http://127.0.0.1:9090/prod/config.xml",
        "http://127.0.0.1:9090/dev/config.xml" };
    // Acts out one start of the app in the same home: installs a bundle with the given addresses,
    // builds a service and runs its timed refresh. It gives back the address fetched, or nothing
    // when the refresh was not due.
    auto start = [&env](const std::vector<std::string>& addresses) {
        install(env.sandbox(), "4.2", { { "NRVRemoteTestService", addresses } },
            { { "NRVRemoteTestService.xml", "<config>first</config>" } });
        auto service = makeLoadedService(env);
        // Counted after the load and just before the timed refresh, so requests from earlier
        // starts are not taken for this one's.
        auto before = env.transport()->requestCount();
        service->timedRefresh();
        env.runUntilIdle();
        std::optional<std::string> fetched;
        if (env.transport()->requestCount() > before) {
            auto request = env.transport()->lastRequest();
            fetched = request->url();
            // A successful answer is needed for the date to be stored; without it the next start
            // on the same servers would be due again and the nullopt checks would fail.
            env.transport()->respond(request->identifier, 200, "<config>" + *fetched + "</config>");
            env.runUntilIdle();
        }
        return fetched;
    };
    // These starts build on each other. Each change of list fetches once and each repeat fetches
    // nothing, so moving or removing one line changes what the next should expect.
    EXPECT_EQ(start(kAddresses), kAddresses[0]) << "never refreshed";
    EXPECT_EQ(start(kAddresses), std::nullopt) << "the same servers";
    EXPECT_EQ(start(configured), configured[0]) << "a configuration given";
    EXPECT_EQ(start(configured), std::nullopt) << "the same configuration";
    EXPECT_EQ(start(kAddresses), kAddresses[0]) << "the configuration dropped";
    EXPECT_TRUE(
        env.log().contains("The servers of NRVRemoteTestService changed since its last start; it refreshes now"));

    auto stamp = KZServiceDefaults::stringForKey("serversStamp_NRVRemoteTestService");
    ASSERT_TRUE(stamp);
    // Looks for the host alone, so an address kept in any part of the stamp would be found.
    EXPECT_EQ(stamp->find("127.0.0.1"), std::string::npos);

    // A home made before the stamp was kept cannot tell which servers its file came from: it
    // refreshes once, then keeps its date.
    KZServiceDefaults::removeObjectForKey("serversStamp_NRVRemoteTestService");
    EXPECT_EQ(start(configured), configured[0]) << "a home without a stamp";
    EXPECT_EQ(start(configured), std::nullopt) << "the stamp kept since";
    EXPECT_TRUE(env.log().contains("The servers of NRVRemoteTestService at its last refresh are not known; it refreshes now"));
}
