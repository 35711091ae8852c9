/*
 * Checks two abilities of the base class KZService: judging a parsed configuration document by its
 * version and error list, and finding the server address for a mode in the main bundle's
 * info.plist. Small subclasses give the lookup different plist keys, and tables pair each input
 * with its expected result. Log lines are compared as whole lists, so a fresh TestEnvironment is
 * needed wherever an earlier line would spoil the comparison.
 */
#include "kzcore/services/KZService.h"

#include "platform/base/Exception.h"
#include "platform/foundation/Bundle.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

class ConfigurationService : public KZService {
    PLATFORM_OBJECT(ConfigurationService, KZService)
public:
    std::string name() const override { return "Configuration"; }
};

// The address lookup goes by the class name and not by name(): the messages expected below say
// AddressedService, not Addressed.
class AddressedService : public KZService {
    PLATFORM_OBJECT(AddressedService, KZService)
public:
    std::string name() const override { return "Addressed"; }
};

// Its key is present in the info.plist but empty, while ConfigurationService has no key there; the
// two raise different reasons.
class UnaddressedService : public KZService {
    PLATFORM_OBJECT(UnaddressedService, KZService)
public:
    std::string name() const override { return "Unaddressed"; }
};

using Lines = std::vector<std::string>;
using Errors = std::optional<std::vector<std::string>>;

// The minimum is inclusive and compared by value, so the number 1.10 meets "1.1". A non-empty
// error list refuses a document even when its version is high enough, and reading the list stops
// at the first entry that is not a string: "later" is missing from the result.
TEST(KZServiceEnvelopeTest, DocumentsAreAcceptedByVersionAndErrors)
{
    struct Case {
        const char* document;
        const char* minimum;
        bool isAccepted;
        // What the caller's list must hold after the call; an empty optional means the call
        // cleared it.
        Errors errors;
        Lines log;
    } cases[] = {
        { R"({"version": "2"})", "1.5", true, {}, {} },
        { R"({"version": 3})", "3", true, {}, {} },
        { R"({"version": 3.5})", "3.25", true, {}, {} },
        { R"({"version": 1.10})", "1.1", true, {}, {} },
        { R"({"version": "1.9", "errors": []})", "1.9", true, {}, {} },
        // Versions compare as decimal numbers, not as dotted versions.
        { R"({"version": "1.10"})", "1.9", false, {},
            { "Unable to use configuration file due to version. Expected at least: 1.9 found 1.10",
                "Version number is bad" } },
        { R"({})", "1", false, {}, { "Cannot determine version of the file.", "Version number is bad" } },
        { R"({"version": ["1"]})", "1", false, {}, { "Unable to determine file version.", "Version number is bad" } },
        { R"({"version": "one"})", "1", false, {}, { "Unable to determine file version.", "Version number is bad" } },
        { R"({"version": "2", "errors": ["down", 5, "later"]})", "1", false,
            std::vector<std::string> { "down", "Expected each error to be a string" }, { "Found error property" } },
        { R"({"version": "2", "errors": "down"})", "1", false,
            std::vector<std::string> { "Error processing error list" },
            { "Expected errors to be an array", "Found error property" } },
        { R"(["version"])", "1", false, {}, { "Object must be an NSDictionary", "Bad root Object" } },
    };
    for (auto& c : cases) {
        platform::TestEnvironment env;
        ConfigurationService service;
        // Filled beforehand, so a call that left the list untouched would fail the comparison.
        Errors errors = std::vector<std::string> { "stale" };
        auto json = platform::JSON::parse(c.document);
        auto root = service.validateJSONWithMinimumVersionErrors(json, c.minimum, &errors);
        EXPECT_EQ(root.has_value(), c.isAccepted) << c.document;
        if (root) {
            EXPECT_EQ(*root, *json) << c.document;
        }
        EXPECT_EQ(errors, c.errors) << c.document;
        EXPECT_EQ(env.log().lines(), c.log) << c.document;
    }
}

TEST(KZServiceEnvelopeTest, NoDocumentAtAllIsAnAssertion)
{
    platform::TestEnvironment env;
    ConfigurationService service;
    // A missing document throws, unlike one with the wrong kind of root, which is refused with a
    // log line.
    EXPECT_THROW(service.validateJSONWithMinimumVersionErrors(std::nullopt, "1", nullptr), platform::AssertionFailure);
    // The error list may be left out.
    EXPECT_FALSE(service.validateJSONWithMinimumVersionErrors(
        platform::JSON::parse(R"({"version": 1, "errors": ["x"]})"), "1", nullptr));
}

TEST(KZServiceAddressTest, ServerAddressesComeFromTheInfoPlistByMode)
{
    platform::TestEnvironment env;
    platform::Bundle::setMainBundlePath(std::filesystem::path(NRV_TESTDATA_DIR) / "KZFoundationTest.app");
    AddressedService service;
    EXPECT_EQ(service.URLForMode(0)->absoluteString(), "http://127.0.0.1:8080/production");
    EXPECT_EQ(service.URLForMode(1)->absoluteString(), "http://127.0.0.1:8080/staging");
    // Mode 2 has no address and logs nothing, whereas mode 3 falls back to the address of mode 0
    // and logs that. The log is therefore checked between the two.
    EXPECT_FALSE(service.URLForMode(2));
    EXPECT_TRUE(env.log().lines().empty());
    EXPECT_EQ(service.URLForMode(3)->absoluteString(), "http://127.0.0.1:8080/production");
    EXPECT_EQ(env.log().lines(),
        Lines { "Unable to find URL # 3 for Key: AddressedService in info.plist; using production value." });
    EXPECT_EQ(service.URLForCurrentMode()->absoluteString(), "http://127.0.0.1:8080/production");

    // A negative mode raises instead of falling back to the production address as mode 3 does.
    struct Case {
        std::function<void()> call;
        const char* reason;
    } cases[] = {
        { [&] { service.URLForMode(-1); }, "Key: AddressedService in info.plist is empty of URLs" },
        { [] { UnaddressedService().URLForMode(0); }, "info.plist is has empty key: UnaddressedService" },
        { [] { ConfigurationService().URLForMode(0); }, "Unable to find Key:ConfigurationService in info.plist" },
    };
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.reason;
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(exception.name(), "KZ Service Exception");
            EXPECT_EQ(exception.reason(), c.reason);
        }
    }
}

} // namespace
