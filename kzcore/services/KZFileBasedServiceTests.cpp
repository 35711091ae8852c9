#include "kzcore/services/KZFileBasedService.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::FakeTransport;
using platform::TestEnvironment;

class KZTestConfigurationService : public KZFileBasedService {
    PLATFORM_OBJECT(KZTestConfigurationService, KZFileBasedService)
public:
    static std::shared_ptr<KZTestConfigurationService> sharedInstance()
    {
        return registeredSharedInstance<KZTestConfigurationService>();
    }
    KZTestConfigurationService()
    {
        setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h"));
    }
    std::string name() const override { return "KZ Test Configuration Service"; }
    std::string fileVersion() const override { return "1.0"; }
    std::optional<platform::URL> URLForMode(int64_t mode) const override
    {
        return platform::URL::create(platform::format("http://127.0.0.1/mode%i/configuration.js", mode));
    }
    // Takes the document's "value"; refuses one that says so.
    bool updateServiceWithJSON(const platform::Value& root) override
    {
        if (root.optionalBool("refuse").value_or(false))
            return false;
        value = root.optionalString("value").value_or("");
        return true;
    }
    std::string value { "built-in" };
};

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string document(const std::string& value, const char* version = "1.0", const char* extra = "")
{
    return platform::format(R"({"version":"%s","value":"%s"%s})", version, value, extra);
}

struct Fixture {
    TestEnvironment env;
    fs::path bundle { env.sandbox() / "KZCore.bundle" };
    fs::path cached { env.sandbox() / "Library" / "PrivateDocuments" / "services" / "KZTestConfigurationService"
        / "configuration.js" };
    Fixture() { KZFileBasedService::setKZCoreBundlePathForTesting(bundle); }
    void writeResource(const std::string& text) { write(bundle / "KZTestConfigurationService.js", text); }
};

TEST(KZFileBasedService, StartsFromTheCachedCopyElseTheResourceCopy)
{
    struct Case {
        const char* what;
        std::optional<std::string> cached;
        std::optional<std::string> resource;
        std::string expectedValue;
        bool isCachedKept;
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
        if (c.cached)
            write(f.cached, *c.cached);
        if (c.resource)
            f.writeResource(*c.resource);
        auto service = KZTestConfigurationService::sharedInstance();
        EXPECT_EQ(f.cached, service->configurationPath()) << c.what;
        EXPECT_EQ(c.expectedValue, service->value) << c.what;
        EXPECT_EQ(c.isCachedKept, fs::exists(f.cached)) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.what;
        }
        EXPECT_EQ(0u, f.env.pendingTaskCount()) << c.what << ": no download before the service starts";
    }
}

TEST(KZFileBasedService, OnlyAnAcceptedDownloadReplacesTheCachedCopy)
{
    Fixture f;
    auto transport = FakeTransport::install();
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

    const std::pair<const char*, std::string> refused[] = {
        { "errors", document("x", "1.0", R"(,"errors":["server trouble"])") },
        { "old version", document("x", "0.5") },
        { "subclass refusal", document("x", "1.0", R"(,"refuse":true)") },
        { "no JSON", "<html>" },
    };
    for (auto& [what, body] : refused) {
        f.env.fastForwardBy(3600);
        transport->respondToNext({ 200, body, {}, 0, std::nullopt });
        f.env.runUntilIdle();
        EXPECT_EQ("first download", service->value) << what;
        EXPECT_EQ(document("first download"), contents(f.cached)) << what;
        EXPECT_FALSE(fs::exists(service->downloadPath())) << what;
    }
    EXPECT_EQ(4u, f.env.log().count("Unable to load new configuration, removing it"));

    f.env.fastForwardBy(3600);
    transport->fail(transport->pendingRequests().front().identifier);
    f.env.runUntilIdle();
    EXPECT_TRUE(f.env.log().contains("Error retrieving GET http://127.0.0.1/mode0/configuration.js for "));
    EXPECT_EQ(document("first download"), contents(f.cached));
}

TEST(KZFileBasedService, ChangingTheModeRefreshesAtOnce)
{
    Fixture f;
    auto transport = FakeTransport::install();
    KZServiceManager::sharedInstance()->startServices();
    auto service = KZTestConfigurationService::sharedInstance();
    f.env.runUntilIdle();
    transport->respondToNext({ 404, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();

    service->setCurrentMode(0);
    EXPECT_EQ(1u, transport->requestCount()) << "the same mode refreshes nothing";
    KZServiceManager::sharedInstance()->setDiagnosticModeEnabled(true);
    service->setCurrentMode(1);
    f.env.runUntilIdle();
    ASSERT_EQ(2u, transport->requestCount());
    EXPECT_EQ("http://127.0.0.1/mode1/configuration.js", transport->lastRequest()->url());
    transport->respondToNext({ 404, {}, {}, 0, std::nullopt });
    f.env.runUntilIdle();
}

TEST(KZFileBasedService, RefreshableServiceWithoutARuleCannotStart)
{
    TestEnvironment env;
    class Ruleless : public KZRefreshableService {
    public:
        std::string name() const override { return "Ruleless"; }
    };
    auto service = std::make_shared<Ruleless>();
    try {
        service->serviceWillStart({});
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ("KZService Exception", exception.name());
        EXPECT_EQ("Refreshable Service <KZRefreshableService> does not have a refresh rule!", exception.reason());
    }
}

} // namespace
