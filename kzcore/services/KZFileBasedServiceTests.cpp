/*
 * Drives the file-based service through its whole life in a sandbox with a fake network and a
 * clock moved by hand. A test plants the cached and resource copies first, because the shared
 * instance loads them as it registers; starting the services then sends the first download, which
 * the test answers through the transport. runUntilIdle() lets queued work finish before the
 * expectations, and fastForwardBy() brings on the next refresh. The later tests build services
 * directly, without registering them, to reach each file reader and the exceptions for services
 * that are set up wrongly.
 */
#include "kzcore/services/KZFileBasedService.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/refresh/KZCalendarDayRefreshRule.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/XMLParser.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::FakeTransport;
using platform::TestEnvironment;

// A minimal JSON service whose value shows which document was applied last.
class KZTestConfigurationService : public KZFileBasedService {
    PLATFORM_OBJECT(KZTestConfigurationService, KZFileBasedService)
public:
    static std::shared_ptr<KZTestConfigurationService> sharedInstance()
    {
        return registeredSharedInstance<KZTestConfigurationService>();
    }
    KZTestConfigurationService()
    {
        // One hour, which is why the tests move the clock by 3600 seconds to get the next
        // download.
        setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h"));
    }
    std::string name() const override { return "KZ Test Configuration Service"; }
    std::string fileVersion() const override { return "1.0"; }
    std::optional<platform::URL> URLForMode(int64_t mode) const override
    {
        // The mode is part of the address, so a test can tell from the request which mode was
        // asked for.
        return platform::URL::create(platform::format("http://127.0.0.1/mode%i/configuration.js", mode));
    }
    // Takes the document's "value"; refuses one that says so.
    bool updateServiceWithJSON(const platform::Value& root) override
    {
        // Refuses before anything is assigned, so a refused document leaves the previous value in
        // place.
        if (root.optionalBool("refuse").value_or(false))
            return false;
        value = root.optionalString("value").value_or("");
        return true;
    }
    // Still there when no copy was accepted, which is how the tests recognise that case.
    std::string value { "built-in" };
};

// The same, refreshed once a day by a rule that remembers its last accepted download.
class KZTestDailyConfigurationService : public KZTestConfigurationService {
    PLATFORM_OBJECT(KZTestDailyConfigurationService, KZTestConfigurationService)
public:
    static std::shared_ptr<KZTestDailyConfigurationService> sharedInstance()
    {
        return registeredSharedInstance<KZTestDailyConfigurationService>();
    }
    // Runs after the base constructor, so the daily rule takes the place of the hourly one.
    KZTestDailyConfigurationService() { setRefreshRule(KZCalendarDayRefreshRule::createWithName("Daily")); }
};

// Creates the missing parent folders first, since a stream cannot open a file in a folder that
// does not exist.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that is missing or cannot be opened reads as an empty string, so a comparison with a real
// document fails.
std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The extra text goes in just before the closing brace and must bring its own leading comma:
// `,"refuse":true` after the value "a" gives {"version":"1.0","value":"a","refuse":true}.
std::string document(const std::string& value, const char* version = "1.0", const char* extra = "")
{
    return platform::format(R"({"version":"%s","value":"%s"%s})", version, value, extra);
}

// The environment must stay the first member: members are initialised in order of declaration, and
// both paths below are built from its sandbox.
struct Fixture {
    TestEnvironment env;
    fs::path bundle { KZServiceTestBundle::install(env.sandbox(), "1.0") / "KZCore.bundle" };
    fs::path cached { env.sandbox() / "Library" / "PrivateDocuments" / "services" / "KZTestConfigurationService"
        / "configuration.js" };
    void writeResource(const std::string& text) { write(bundle / "KZTestConfigurationService.js", text); }
};

// Each unusable cached copy must give way to the resource copy and be deleted, and without any
// usable copy the built-in value remains.
TEST(KZFileBasedService, StartsFromTheCachedCopyElseTheResourceCopy)
{
    struct Case {
        const char* what;
        std::optional<std::string> cached;
        std::optional<std::string> resource;
        std::string expectedValue;
        bool isCachedKept;
        // Null when the row expects no particular line in the log.
        const char* logLine;
    };
    const Case cases[] = {
        { "cached copy wins", document("cached"), document("resource"), "cached", true, nullptr },
        { "too old cached copy", document("cached", "0.9"), document("resource"), "resource", false,
            "Unable to use configuration file due to version. Expected at least: 1.0 found 0.9" },
        { "cached copy with errors", document("cached", "1.0", R"(,"errors":["bad"])"), document("resource"),
            "resource", false, "Found error property" },
        { "damaged cached copy", std::string("{\"version\":"), document("resource"), "resource", false,
            "Error loading JSON" },
        { "nothing at all", std::nullopt, std::nullopt, "built-in", false,
            "Unable to find default configuration: (null)" },
        { "refused resource copy", std::nullopt, document("resource", "1.0", R"(,"refuse":true)"), "built-in", false,
            "Unable to load default configuration: " },
    };
    for (auto& c : cases) {
        Fixture f;
        // Both files must be in place before the shared instance is first asked for, since
        // registration is when they are read.
        if (c.cached)
            write(f.cached, *c.cached);
        if (c.resource)
            f.writeResource(*c.resource);
        auto service = KZTestConfigurationService::sharedInstance();
        EXPECT_EQ(f.cached, service->configurationPath()) << c.what;
        EXPECT_EQ(c.expectedValue, service->value) << c.what;
        // False covers two cases: a cached copy that was deleted after being refused, and one that
        // never existed.
        EXPECT_EQ(c.isCachedKept, fs::exists(f.cached)) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.what;
        }
        EXPECT_EQ(0u, f.env.pendingTaskCount()) << c.what << ": no download before the service starts";
    }
}

// A folder or a pipe in the cached copy's place is set aside once; the resource copy serves and the
// first download takes the place.
TEST(KZFileBasedService, SomethingThatIsNoFileInTheCachedCopysPlaceIsSetAside)
{
    // Each entry makes something at the cached path that exists but is not a regular file.
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        { "folder", [](const fs::path& path) { write(path / "inside", "someone's"); } },
        { "pipe",
            [](const fs::path& path) {
                // mkfifo() does not create parent folders, so they are made first.
                fs::create_directories(path.parent_path());
                ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
            } },
    };
    for (auto& [what, make] : cases) {
        Fixture f;
        auto transport = FakeTransport::install();
        f.writeResource(document("resource"));
        // Made before the services start, so that registration already finds it there.
        make(f.cached);
        KZServiceManager::sharedInstance()->startServices();
        auto service = KZTestConfigurationService::sharedInstance();
        f.env.runUntilIdle();
        EXPECT_EQ("resource", service->value) << what;
        // Exactly one such line, so the object is moved away once and not met again.
        EXPECT_EQ(1u, f.env.log().count("The kept configuration of KZ Test Configuration Service could not be read "
                                        "(it is no file); set aside as \"configuration.js.damaged\""))
            << what;
        auto damaged = f.cached;
        // Appends to the whole name, giving "configuration.js.damaged"; replacing the extension
        // would lose the ".js".
        damaged += ".damaged";
        // Looks at the entry itself and does not open it, which matters for the pipe: opening one
        // for reading can block until a writer appears.
        EXPECT_TRUE(fs::exists(fs::symlink_status(damaged))) << what;
        ASSERT_EQ(1u, transport->requestCount()) << what;
        transport->respondToNext({ 200, document("downloaded"), {}, 0, std::nullopt });
        f.env.runUntilIdle();
        EXPECT_EQ("downloaded", service->value) << what;
        // The download could take the cached path only because the folder or pipe had been moved
        // out of the way.
        EXPECT_EQ(document("downloaded"), contents(f.cached)) << what;
    }
}

// After one good download come four that are refused for different reasons and one that fails on
// the network; value and cached copy must survive them all.
TEST(KZFileBasedService, OnlyAnAcceptedDownloadReplacesTheCachedCopy)
{
    Fixture f;
    auto transport = FakeTransport::install();
    // A resource copy with its own value makes it visible that the first download replaced it.
    f.writeResource(document("resource"));
    KZServiceManager::sharedInstance()->startServices();
    auto service = KZTestConfigurationService::sharedInstance();
    f.env.runUntilIdle();
    ASSERT_EQ(1u, transport->requestCount()) << "the first tick downloads at once";
    EXPECT_EQ("http://127.0.0.1/mode0/configuration.js", transport->lastRequest()->url());
    transport->respondToNext({ 200, document("first download"), {}, 0, std::nullopt });
    f.env.runUntilIdle();
    EXPECT_EQ("first download", service->value);
    EXPECT_EQ(document("first download"), contents(f.cached));

    // The first two entries fail the envelope check, the third is turned down by the service's own
    // hook and the last does not parse, so each way to refuse JSON is met after a successful read.
    const std::pair<const char*, std::string> refused[] = {
        { "errors", document("x", "1.0", R"(,"errors":["server trouble"])") },
        { "old version", document("x", "0.5") },
        { "subclass refusal", document("x", "1.0", R"(,"refuse":true)") },
        { "no JSON", "<html>" },
    };
    for (auto& [what, body] : refused) {
        // Brings on the next hourly refresh; each pass answers exactly one new request.
        f.env.fastForwardBy(3600);
        transport->respondToNext({ 200, body, {}, 0, std::nullopt });
        f.env.runUntilIdle();
        EXPECT_EQ("first download", service->value) << what;
        EXPECT_EQ(document("first download"), contents(f.cached)) << what;
        // The refused file must not stay behind beside the cached copy.
        EXPECT_FALSE(fs::exists(service->downloadPath())) << what;
    }
    // One line for each of the four refusals, and none for the accepted download before them.
    EXPECT_EQ(4u, f.env.log().count("Unable to load new configuration, removing it"));

    f.env.fastForwardBy(3600);
    // Fails the request itself, so the failure callback runs and no document reaches the service.
    transport->fail(transport->pendingRequests().front().identifier);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Error retrieving GET http://127.0.0.1/mode0/configuration.js for "));
    EXPECT_EQ(document("first download"), contents(f.cached));
}

// The copies at hand say nothing of the server's document: whoever needs it waits for the answer
// of the latest download, which runs as work of its own that such a wait hears.
TEST(KZFileBasedService, TellsWhetherTheServersDocumentCameFailedOrIsOnItsWay)
{
    using Document = KZFileBasedService::ServerDocument;
    // Only "accepted" and "late" end as taken; the late one carries a delay of 45 seconds.
    const std::pair<const char*, FakeTransport::Answer> answers[] = {
        { "accepted", { 200, document("download"), {}, 0, std::nullopt } },
        { "refused", { 200, document("x", "1.0", R"(,"refuse":true)"), {}, 0, std::nullopt } },
        { "not found", { 404, {}, {}, 0, std::nullopt } },
        { "no connection", FakeTransport::Answer::failure(platform::URLError::CannotConnectToHost) },
        { "late", { 200, document("download"), {}, 45, std::nullopt } },
    };
    for (auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        Fixture f;
        auto transport = FakeTransport::install();
        platform::Progress::ActivityId sentIn = platform::Progress::kNone;
        // Records the activity current when the request is sent and returns no answer, which
        // leaves the request pending for respondToNext() below.
        transport->setResponder([&sentIn](const platform::HTTPRequest&) {
            sentIn = platform::Progress::current();
            return std::optional<FakeTransport::Answer>();
        });
        f.writeResource(document("resource"));
        auto service = KZTestConfigurationService::sharedInstance();
        EXPECT_EQ(service->value, "resource");
        // The resource copy is already loaded here, yet nothing has been asked of the server.
        EXPECT_EQ(service->serverDocument(), Document::NotAsked);
        KZServiceManager::sharedInstance()->startServices();
        f.env.runUntilIdle();
        ASSERT_EQ(1u, transport->requestCount());
        EXPECT_EQ(service->serverDocument(), Document::OnItsWay) << "the resource copy is no answer";
        EXPECT_NE(sentIn, platform::Progress::kNone);
        // The request must be sent inside the activity that refresh() created, or a wait on that
        // activity would miss it.
        EXPECT_EQ(sentIn, service->serverDocumentWork());

        transport->respondToNext(answer);
        f.env.runUntilIdle();
        // Worked out from the answer rather than listed in the table: the status must be 200,
        // without an error, and the body must be the document that does not ask to be refused.
        bool isTaken = answer.statusCode == 200 && !answer.error && answer.body == document("download");
        // Only the late answer gets here: the state must not change until the clock has moved past
        // the delay.
        if (answer.delay > 0) {
            EXPECT_EQ(service->serverDocument(), Document::OnItsWay);
            f.env.fastForwardBy(answer.delay);
        }
        EXPECT_EQ(service->serverDocument(), isTaken ? Document::Taken : Document::Failed);
        // A failed or refused download leaves the value from the resource copy.
        EXPECT_EQ(service->value, isTaken ? "download" : "resource");
    }
}

// Only the latest refresh's answer tells: an earlier download answering late does not.
TEST(KZFileBasedService, AnEarlierDownloadsAnswerIsNotTheLatestOnes)
{
    Fixture f;
    auto transport = FakeTransport::install();
    KZServiceManager::sharedInstance()->startServices();
    auto service = KZTestConfigurationService::sharedInstance();
    f.env.runUntilIdle();
    // Kept to show that the second refresh gets an activity of its own.
    auto first = service->serverDocumentWork();
    // Called directly while the first request is still unanswered, so two downloads are under way
    // at once.
    service->refresh();
    f.env.runUntilIdle();
    ASSERT_EQ(2u, transport->requestCount());
    EXPECT_NE(service->serverDocumentWork(), first);
    // Goes to the older request. Its number is 1 while the count is already 2, so the state must
    // stay OnItsWay.
    transport->respondToNext({ 200, document("earlier"), {}, 0, std::nullopt });
    f.env.runUntilIdle();
    EXPECT_EQ(service->serverDocument(), KZFileBasedService::ServerDocument::OnItsWay);
    // The second request's answer carries the current number, so this one does decide the state.
    transport->respondToNext(FakeTransport::Answer::failure(platform::URLError::TimedOut));
    f.env.runUntilIdle();
    EXPECT_EQ(service->serverDocument(), KZFileBasedService::ServerDocument::Failed);
}

// Setting the mode to its current value sends nothing; a different mode downloads without waiting
// for the hour to pass.
TEST(KZFileBasedService, ChangingTheModeRefreshesAtOnce)
{
    Fixture f;
    auto transport = FakeTransport::install();
    KZServiceManager::sharedInstance()->startServices();
    auto service = KZTestConfigurationService::sharedInstance();
    f.env.runUntilIdle();
    // Settles the first request, so the counts below concern only the mode changes.
    transport->respondToNext({ 404, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();

    service->setCurrentMode(0);
    EXPECT_EQ(1u, transport->requestCount()) << "the same mode refreshes nothing";
    KZServiceManager::sharedInstance()->setDiagnosticModeEnabled(true);
    service->setCurrentMode(1);
    f.env.runUntilIdle();
    ASSERT_EQ(2u, transport->requestCount());
    // The new mode must already be in force when the address is formed.
    EXPECT_EQ("http://127.0.0.1/mode1/configuration.js", transport->lastRequest()->url());
    transport->respondToNext({ 404, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();
}

// A persistent rule remembers when it was last completed, so completing it for a refused document
// would put off the next attempt to another day.
TEST(KZFileBasedService, OnlyAnAcceptedDownloadCompletesAPersistentRule)
{
    Fixture f;
    auto transport = FakeTransport::install();
    KZServiceManager::sharedInstance()->startServices();
    auto service = KZTestDailyConfigurationService::sharedInstance();
    // The cast gives access to the date the rule stores; the service itself exposes only the
    // general rule.
    auto rule = std::dynamic_pointer_cast<KZCalendarDayRefreshRule>(service->refreshRule());
    f.env.runUntilIdle();
    ASSERT_EQ(1u, transport->requestCount());

    transport->respondToNext({ 200, document("refused", "1.0", R"(,"refuse":true)"), {}, 0, std::nullopt });
    f.env.runUntilIdle();
    // The reference date itself, zero seconds after it, stands for a rule that has not been
    // completed yet.
    EXPECT_EQ(platform::Date::fromTimeIntervalSinceReferenceDate(0), rule->lastRefreshDate());
    // Five minutes are enough for the rule to come due again while it is not completed.
    f.env.fastForwardBy(300);
    ASSERT_EQ(2u, transport->requestCount()) << "a refused download leaves the rule due";

    transport->respondToNext({ 200, document("daily"), {}, 0, std::nullopt });
    f.env.runUntilIdle();
    // The clock has not moved since the answer, so the stored date must equal the current time
    // exactly.
    EXPECT_EQ(platform::Date(f.env.now()), rule->lastRefreshDate());
    // Three more of the intervals that brought a retry before; a completed rule must let them pass
    // without a request.
    f.env.fastForwardBy(3 * 300);
    EXPECT_EQ(2u, transport->requestCount()) << "done for today";
}

// A service of any file type, with the hooks each type hands its document to.
class KZTestTypedService : public KZFileBasedService {
public:
    // Takes a plain int so that a test can pass a number outside the enumeration, such as 7.
    explicit KZTestTypedService(int type)
        : m_type(type)
    {
    }
    std::string name() const override { return "Typed"; }
    int fileType() const override { return m_type; }
    // The only hook overridden here. A JSON or XML service made from this class alone therefore
    // runs into the base's exceptions.
    bool updateServiceWithPList(const platform::Value& dictionary) override
    {
        value = dictionary.optionalString("value").value_or("");
        return true;
    }
    std::string value;

private:
    int m_type;
};

// Inheriting the delegate interface as well is what lets the base class find a delegate when it
// casts the service.
class KZTestXMLService : public KZTestTypedService, public platform::XMLParserDelegate {
public:
    KZTestXMLService()
        : KZTestTypedService(XML)
    {
    }
    // Appends, since a parser may deliver the text of one element in several pieces.
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override { value += text; }
};

// Covers the property list and XML readers with good and bad files, then the exceptions. The
// services are never registered, so no cached or resource copy plays a part.
TEST(KZFileBasedService, EachFileTypeReachesItsReader)
{
    TestEnvironment env;
    auto folder = env.sandbox() / "documents";
    // Owned by a shared pointer, like the services below that read files; the XML path needs that
    // to hand itself to the parser.
    auto plist = std::make_shared<KZTestTypedService>(KZFileBasedService::PropertyList);
    EXPECT_EQ("plist", plist->fileExtension());
    // Written in the binary format, so the file also checks that the bytes are read without being
    // changed as text.
    auto bytes = platform::PropertyList::write(
        platform::Value::makeDictionary({ { "value", "from plist" } }), platform::PropertyList::Format::Binary);
    write(folder / "a.plist", std::string(bytes->begin(), bytes->end()));
    EXPECT_TRUE(plist->updateServiceFromFile(folder / "a.plist"));
    EXPECT_EQ("from plist", plist->value);
    EXPECT_FALSE(plist->updateServiceFromFile(folder / "missing.plist"));
    EXPECT_TRUE(env.log().contains("Could not load contents of file: "));

    auto xml = std::make_shared<KZTestXMLService>();
    EXPECT_EQ("xml", xml->fileExtension());
    write(folder / "a.xml", "<root>from xml</root>");
    // The root element is never closed, so parsing has to fail even though the file can be read.
    write(folder / "broken.xml", "<root>");
    EXPECT_TRUE(xml->updateServiceFromFile(folder / "a.xml"));
    EXPECT_EQ("from xml", xml->value);
    EXPECT_FALSE(xml->updateServiceFromFile(folder / "broken.xml"));

    // Each entry holds a call that must raise, the expected exception name and the expected
    // reason; a null reason is not compared. File type 7 gives a different name in each function:
    // "Invalid Initializer" for the extension and "Invalid Service Implementation" for the update.
    const std::tuple<std::function<void()>, const char*, const char*> failures[] = {
        { [] { KZTestTypedService(7).fileExtension(); }, "Invalid Initializer", "Unknown filetype" },
        { [&] { std::make_shared<KZTestTypedService>(7)->updateServiceFromFile(folder / "a.xml"); },
            "Invalid Service Implementation", "Unknown filetype" },
        { [&] {
             // Declares XML without being a delegate. That is checked before the file is read, so
             // the valid document makes no difference.
             std::make_shared<KZTestTypedService>(KZFileBasedService::XML)->updateServiceFromFile(folder / "a.xml");
         },
            "Invalid Service Implementation",
            "Service declares that it handles XML files, but does not implement NSXMLParserDelegate" },
        { [&] { std::make_shared<KZTestTypedService>(KZFileBasedService::JSON)->fileVersion(); },
            "Abstract Class Exception", nullptr },
    };
    for (auto& [call, name, reason] : failures) {
        try {
            call();
            // Reached only when the call did not raise.
            ADD_FAILURE() << name;
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(name, exception.name());
            if (reason) {
                EXPECT_EQ(reason, exception.reason());
            }
        }
    }
}

// Starting is where the missing rule is noticed: making the service without one is allowed.
TEST(KZFileBasedService, RefreshableServiceWithoutARuleCannotStart)
{
    TestEnvironment env;
    // Sets no refresh rule and has no PLATFORM_OBJECT line of its own; the reason expected below
    // names KZRefreshableService, not this class.
    class Ruleless : public KZRefreshableService {
    public:
        std::string name() const override { return "Ruleless"; }
    };
    auto service = std::make_shared<Ruleless>();
    try {
        // Called directly, without the service manager, so the exception reaches the test itself.
        service->serviceWillStart({});
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ("KZService Exception", exception.name());
        EXPECT_EQ("Refreshable Service <KZRefreshableService> does not have a refresh rule!", exception.reason());
    }
}

} // namespace
