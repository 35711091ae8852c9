/*
 * Drives the store look-up service against a fake transport and checks what it reports, saves and
 * announces. The fixture installs a bundle with a running version, plants the last version that
 * ran, then hands out the shared service and counts its change notifications. One test follows a
 * look-up from request to saved values, one feeds answers straight to processJSON, and one plants
 * a saved release and looks at it with and without an upgrade. Bundle and defaults have to be in
 * place before service() is called.
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/store/KZAppStoreService.h"
#include "kzcore/services/store/KZServiceTestInfo.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using Service = KZAppStoreService;

// Dereferences the parse result directly, so the text passed in must be valid JSON.
platform::Value json(std::string_view text) { return *platform::JSON::parse(text); }

// The size is text here, as the service must also read a number given as a string.
constexpr const char* kLookupAnswer = R"({"resultCount":1,"results":[{"version":"4.2","releaseNotes":"Faster radar",
    "fileSizeBytes":"52428800","trackViewUrl":"https://store.example/app/norvane"}]})";

struct Fixture {
    // Declared first, so the sandbox exists before the constructor body uses it and is torn down
    // after the other members.
    TestEnvironment env;
    int notifications { 0 };
    // `lastRun` null is a first launch.
    explicit Fixture(std::optional<std::string> lastRun = "4.1", const char* running = "4.1")
    {
        // Both versions default to 4.1, which is neither a first launch nor an upgrade.
        KZServiceTestInfo::installWithAddresses(
            env.sandbox(), running, { { "KZAppStoreService", "http://127.0.0.1:9" } });
        if (lastRun)
            KZServiceDefaults::setObjectForKey(
                *lastRun, KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
    }
    // The observer's lambda captures this, so it has to be gone before the fixture is. The
    // environment is still alive while this body runs.
    ~Fixture() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }
    std::shared_ptr<Service> service()
    {
        auto service = Service::sharedInstance();
        // Passing the service as the sender keeps notifications posted by other objects out of the
        // count.
        platform::NotificationCenter::defaultCenter()->addObserver(
            this, Service::kKZAppStoreServiceChangeNotification, [this](auto&) { ++notifications; }, service.get());
        return service;
    }
};

TEST(KZAppStoreService, LooksUpTheStoreAndReportsANewerVersion)
{
    Fixture f(std::nullopt);
    auto service = f.service();
    EXPECT_EQ("KZ App Store Service", service->name());
    // With no release saved, the service answers with the running version, so there is nothing
    // newer to offer.
    EXPECT_EQ("4.1", service->latestVersion());
    // Versions compare as numbers: 4.1 gives 4 * 10000 + 1 * 100 = 40100, and 4.2 gives 40200.
    EXPECT_EQ(40100u, service->latestNumericVersion());
    EXPECT_FALSE(service->applicationUpdateAvailable());
    EXPECT_EQ(40100, KZServiceDefaults::integerForKey(Service::kKZAppStorePersistentNumericVersionPropertyKey));

    KZServiceManager::sharedInstance()->startServices();
    f.env.runUntilIdle();
    // Stops the test here if no request went out, since the next lines dereference lastRequest().
    ASSERT_EQ(1u, f.env.transport()->requestCount());
    EXPECT_EQ("http://127.0.0.1:9/US/lookup?bundleId=com.norvane.tests", f.env.transport()->lastRequest()->url());
    // The body is JSON under a JavaScript content type, and the service has to accept it all the
    // same.
    f.env.transport()->respond(f.env.transport()->lastRequest()->identifier, 200, kLookupAnswer,
        { { "Content-Type", "text/javascript; charset=utf-8" } });
    f.env.runUntilIdle();

    EXPECT_EQ(1, f.notifications);
    EXPECT_TRUE(f.env.log().contains("Sending iTunes Change Notification"));
    // 40200 from the answer is above 40100 of the running 4.1.
    EXPECT_TRUE(service->applicationUpdateAvailable());
    EXPECT_EQ("4.2", service->latestVersion());
    EXPECT_EQ(40200u, service->latestNumericVersion());
    EXPECT_EQ("Faster radar", service->releaseNotes());
    EXPECT_EQ(52428800u, service->fileSize());
    EXPECT_EQ("https://store.example/app/norvane", service->applicationURL()->absoluteString());
    // The accepted look-up is saved whole.
    EXPECT_EQ("4.2", KZServiceDefaults::stringForKey(Service::kKZAppStorePersistentVersionPropertyKey));
    EXPECT_EQ(40200, KZServiceDefaults::integerForKey(Service::kKZAppStorePersistentNumericVersionPropertyKey));
    EXPECT_EQ("Faster radar", KZServiceDefaults::stringForKey(Service::kKZAppStorePersistentReleaseNotesPropertyKey));
    EXPECT_EQ(52428800, KZServiceDefaults::integerForKey(Service::kKZAppStorePersistentFileSizeBytesPropertyKey));

    // Three days later the store is asked again; a failed request changes nothing.
    f.env.fastForwardBy(3 * 24 * 3600);
    // The first request was already answered, so a count of 2 means that the passing of time alone
    // caused a second one.
    ASSERT_EQ(2u, f.env.transport()->requestCount());
    f.env.transport()->fail(f.env.transport()->lastRequest()->identifier);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Error retrieving"));
    EXPECT_EQ("4.2", service->latestVersion());
    // Still the one notification of the accepted answer; a failure announces nothing.
    EXPECT_EQ(1, f.notifications);
}

TEST(KZAppStoreService, RefusesUnusableAnswersAndKeepsWhatItHad)
{
    Fixture f;
    auto service = f.service();
    // Gives the service a known release without going through the transport, so each refusal below
    // has something to keep.
    ASSERT_TRUE(service->processJSON(json(kLookupAnswer)));
    struct Case {
        const char* what;
        const char* answer;
        const char* logLine;
    };
    // The refused answers carry version 9.0 where they can, so a value that slipped through would
    // show up as a latest version other than 4.2. A count of 150 is out of range, falls back to 0
    // and is then refused like an answer with no results.
    const Case cases[] = {
        { "not an object", "[1]", "Bad root object" },
        { "no results", R"({"resultCount":0,"results":[{"version":"9.0"}]})", nullptr },
        { "count out of range", R"({"resultCount":150,"results":[{"version":"9.0"}]})",
            "Value 150 greater than maximum 100; using default 0" },
        { "empty results", R"({"resultCount":1,"results":[]})", nullptr },
        { "results not an array", R"({"resultCount":1,"results":{"version":"9.0"}})", nullptr },
        { "first result not an object", R"({"resultCount":1,"results":["9.0"]})",
            "Expected dictionary entries in results array" },
    };
    for (auto& c : cases) {
        // Without this, a line logged by an earlier case could satisfy the check of a later one.
        f.env.log().clear();
        EXPECT_FALSE(service->processJSON(json(c.answer))) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.what;
        }
        EXPECT_EQ("4.2", service->latestVersion()) << c.what;
        EXPECT_EQ("Faster radar", service->releaseNotes()) << c.what;
    }

    // A version beyond the numeric scale counts as 0, so it never reports an update.
    ASSERT_TRUE(service->processJSON(json(R"({"resultCount":1,"results":[{"version":"100.0"}]})")));
    // The answer itself is accepted, unlike those above; it is the number that drops to 0, which
    // is below 40100.
    EXPECT_EQ(0u, service->latestNumericVersion());
    EXPECT_FALSE(service->applicationUpdateAvailable());
    EXPECT_EQ(std::nullopt, service->releaseNotes()) << "the fields are replaced together";
    EXPECT_EQ(0u, service->fileSize());
    EXPECT_EQ(std::nullopt, service->applicationURL());
    // The saved copy follows the fields: notes missing from the new answer are removed, not left
    // over from 4.2.
    EXPECT_EQ(std::nullopt, KZServiceDefaults::objectForKey(Service::kKZAppStorePersistentReleaseNotesPropertyKey));
}

TEST(KZAppStoreService, AnUpgradeForgetsTheStoredRelease)
{
    for (bool isUpgrade : { false, true }) {
        // A new fixture for each pass, so nothing saved in the first pass reaches the second. The
        // last version that ran is 4.1 both times; running 4.2 makes the second pass an upgrade.
        Fixture f("4.1", isUpgrade ? "4.2" : "4.1");
        // All five saved values are written before the service is first asked for, as it takes
        // them up when it is made.
        KZServiceDefaults::setObjectForKey("4.3", Service::kKZAppStorePersistentVersionPropertyKey);
        KZServiceDefaults::setObjectForKey(int64_t { 40300 }, Service::kKZAppStorePersistentNumericVersionPropertyKey);
        KZServiceDefaults::setObjectForKey("Notes", Service::kKZAppStorePersistentReleaseNotesPropertyKey);
        KZServiceDefaults::setObjectForKey(int64_t { 1000 }, Service::kKZAppStorePersistentFileSizeBytesPropertyKey);
        KZServiceDefaults::setObjectForKey(
            "https://store.example/app", Service::kKZAppStorePersistentApplicationURLPropertyKey);
        auto service = f.service();
        if (isUpgrade) {
            // The saved 4.3 would still be newer than the running 4.2, yet it is dropped: after an
            // upgrade the service starts from the running version until the store answers again.
            EXPECT_EQ("4.2", service->latestVersion());
            EXPECT_FALSE(service->applicationUpdateAvailable());
            EXPECT_EQ(std::nullopt, service->releaseNotes());
            EXPECT_EQ(0u, service->fileSize());
            EXPECT_EQ(std::nullopt, service->applicationURL());
            EXPECT_EQ(
                std::nullopt, KZServiceDefaults::objectForKey(Service::kKZAppStorePersistentApplicationURLPropertyKey));
        } else {
            EXPECT_EQ("4.3", service->latestVersion());
            // The saved 40300 is above the running 40100, so an update is reported without asking
            // the store.
            EXPECT_TRUE(service->applicationUpdateAvailable());
            EXPECT_EQ("Notes", service->releaseNotes());
            EXPECT_EQ(1000u, service->fileSize());
            EXPECT_EQ("https://store.example/app", service->applicationURL()->absoluteString());
        }
    }
}

} // namespace
