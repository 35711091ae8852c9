/*
 * Checks the push registration from the public calls down to the address that leaves the device,
 * the log and the alerts. A fake transport records the requests and lets a test decide when and
 * how they are answered, while useBundle swaps in an Info.plist that makes the build a production
 * or an enterprise one. Tests that send requests install the environment and the transport before
 * they fetch the shared instance, then answer what is pending and run until idle so that the
 * callbacks finish inside the test.
 */
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVTestPlaces.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVPushRegister.h"
#include "app/services/NRVSettingsService.h"
#include "platform/intl/Device.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AlertView.h"
#include "platform/values/PropertyList.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The first byte needs a leading zero and the second needs letters, so a lost zero or upper-case
// digits would show in "01ab".
const platform::Value::Data kToken { 0x01, 0xab };

std::shared_ptr<NRVLocationIdentity> place(const char* key, int32_t type = NRVLocationIdentity::kTypeLocationId)
{
    return testPlace(key, std::nullopt, type);
}

// A bundle like the application's, marked as the production application, or without
// "NRVProductionApp": an enterprise build (the sample bundle is one).
void useBundle(const platform::TestEnvironment& env, bool production)
{
    // Starts from the dictionary of the bundle in use, so the server addresses and the version
    // stay and only the production mark changes.
    auto info = NRVMainBundle::infoDictionary();
    if (production)
        info.set(platform::Value("NRVProductionApp"), platform::Value(true));
    else
        info.remove(platform::Value("NRVProductionApp"));
    auto folder = env.sandbox() / "Bundle";
    std::filesystem::create_directories(folder);
    auto bytes = platform::PropertyList::write(info, platform::PropertyList::Format::XML);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the bundle folder is switched to it.
    std::ofstream(folder / "Info.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    NRVMainBundle::setFolder(folder);
}

} // namespace

TEST(NRVPushRegister, DeviceIdIsTheTokenInLowerCaseHexadecimal)
{
    EXPECT_EQ(NRVPushRegister::transformDeviceId(kToken), "01ab");
    // Empty data is still a token and gives an empty string; only an absent one gives nothing.
    EXPECT_EQ(NRVPushRegister::transformDeviceId(platform::Value::Data {}), "");
    EXPECT_FALSE(NRVPushRegister::transformDeviceId(std::nullopt));
}

TEST(NRVPushRegister, RegistrationSendsTheParametersInOrderAndMasksTheTokenInTheLog)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    useBundle(env, true);
    auto push = NRVPushRegister::sharedInstance();
    push->registerDeviceForLocationType(kToken, place("USGA0028"), 0);

    // Has to stop the test on failure, because the next lines dereference the last request.
    ASSERT_EQ(transport->requestCount(), 1u);
    EXPECT_EQ(transport->lastRequest()->method(), "GET");
    // Compares the whole address, so a change in the order of the parameters fails too. The "1"
    // after the key is the number of the place's type.
    EXPECT_EQ(transport->lastRequest()->url(),
        "http://sample.norvane.test/tolk/xml/push/write?id=01ab&locations=!USGA0028:1:US&alerts=*&locale=en_US"
        "&version=FREE&platform=IPHONE");
    EXPECT_EQ(push->deviceID(), kToken);
    EXPECT_EQ(NRVSettingsService::sharedInstance()->apnDeviceToken(), kToken);
    // The "&" after the mask shows that the masking stopped at the end of the id and left the rest
    // of the address readable.
    EXPECT_TRUE(
        env.log().contains("---[ Push Notification ]--- http://sample.norvane.test/tolk/xml/push/write?id=***&"));
    EXPECT_TRUE(env.log().contains("locations=!USGA0028:1:US"));
    EXPECT_FALSE(env.log().contains("01ab"));
    transport->respondToNext({});
    env.runUntilIdle();
}

TEST(NRVPushRegister, PlatformNamesForPhoneTabletEnterpriseAndPollen)
{
    struct Case {
        const char* name;
        platform::UserInterfaceIdiom idiom;
        bool enterprise;
        int kind;
        bool removal;
        const char* expectedEnd;
    };
    using Idiom = platform::UserInterfaceIdiom;
    // Idiom, build, kind and direction are varied together. The tablet rows matter most: the same
    // device registers as IPHONE but is removed as IPAD, and the last row shows that an enterprise
    // tablet gets no ENT name.
    const Case cases[] = {
        { "phone, severe", Idiom::Phone, false, 0, false, "&platform=IPHONE" },
        { "phone, pollen", Idiom::Phone, false, 1, false, "&platform=IPHONE-POLLEN" },
        { "enterprise, severe", Idiom::Phone, true, 0, false, "&platform=IPHONEENT" },
        { "enterprise, pollen", Idiom::Phone, true, 1, false, "&platform=IPHONEENT-POLLEN" },
        { "tablet registers as a phone", Idiom::Pad, false, 0, false, "&platform=IPHONE" },
        { "phone removal, pollen", Idiom::Phone, false, 1, true, "&platform=IPHONE-POLLEN" },
        { "enterprise removal, severe", Idiom::Phone, true, 0, true, "&platform=IPHONEENT" },
        { "tablet removal, severe", Idiom::Pad, false, 0, true, "&platform=IPAD" },
        { "tablet removal, pollen", Idiom::Pad, true, 1, true, "&platform=IPAD-POLLEN" },
    };
    for (auto& c : cases) {
        // A new environment and transport for each row let the request count start from zero, so
        // one request is expected every time.
        platform::TestEnvironment env;
        auto transport = platform::FakeTransport::install();
        platform::Device::setUserInterfaceIdiomForTesting(c.idiom);
        // The table speaks of enterprise builds while useBundle asks for production, hence the
        // negation.
        useBundle(env, !c.enterprise);
        auto push = NRVPushRegister::sharedInstance();
        EXPECT_EQ(push->enterpriseBuild(), c.enterprise) << c.name;
        if (c.removal)
            push->removeLocationForDeviceType(place("USGA0028"), kToken, c.kind);
        else
            push->registerDeviceForLocationType(kToken, place("USGA0028"), c.kind);
        ASSERT_EQ(transport->requestCount(), 1u) << c.name;
        auto url = transport->lastRequest()->url();
        // The platform is the last parameter, so comparing the end also tells IPHONE from
        // IPHONE-POLLEN, which a plain search would not.
        EXPECT_TRUE(url.ends_with(c.expectedEnd)) << c.name << ": " << url;
        // The text searched for includes the "&" before the name, so a removal that wrongly
        // carried the "!" would not match.
        EXPECT_NE(url.find(c.removal ? "&locations=USGA0028:1:US&" : "&locations=!USGA0028:1:US&"), std::string::npos)
            << c.name;
        transport->respondToNext({});
        env.runUntilIdle();
    }
}

TEST(NRVPushRegister, DeviceRemovalAndEscapedValues)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    useBundle(env, true);
    auto push = NRVPushRegister::sharedInstance();
    push->removeDevice(kToken);
    EXPECT_EQ(transport->lastRequest()->url(),
        "http://sample.norvane.test/tolk/xml/push/delete?id=01ab&version=FREE&platform=IPHONE");

    // The idiom is read again for each address, so the same shared instance answers differently
    // after this.
    platform::Device::setUserInterfaceIdiomForTesting(platform::UserInterfaceIdiom::Pad);
    push->removeDevice(kToken);
    EXPECT_TRUE(transport->lastRequest()->url().ends_with("&platform=IPAD"));

    // A key from outside cannot add parameters of its own.
    push->registerDeviceForLocationType(kToken, place("A&platform=X #1", NRVLocationIdentity::kTypePostalCode), 1);
    // The ampersand, equals sign, space and hash of the key arrive as %26, %3D, %20 and %23, while
    // the colon and the type 4 after it stay as separators.
    EXPECT_NE(transport->lastRequest()->url().find("locations=!A%26platform%3DX%20%231:4:US&"), std::string::npos)
        << transport->lastRequest()->url();
    // Three requests are waiting here, two device removals and one registration; the loop answers
    // until none is left.
    while (transport->respondToNext({}))
        ;
    env.runUntilIdle();
}

TEST(NRVPushRegister, NoRequestWithoutAPlaceOrWithoutAToken)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    auto push = NRVPushRegister::sharedInstance();
    // The three calls cover an empty place, no place, and a removal without a place. The last uses
    // a different token so that the two stored copies can be told apart below.
    push->registerDeviceForLocationType(kToken, place("USGA0028", NRVLocationIdentity::kTypeEmpty), 0);
    push->registerDeviceForLocationType(kToken, nullptr, 0);
    push->removeLocationForDeviceType(nullptr, platform::Value::Data { 0x02 }, 1);
    EXPECT_EQ(transport->requestCount(), 0u);
    // The token is stored all the same, but a removal does not make it the device id.
    EXPECT_EQ(NRVSettingsService::sharedInstance()->apnDeviceToken(), (platform::Value::Data { 0x02 }));
    EXPECT_EQ(push->deviceID(), kToken);

    // This time the place is usable, so an address is built and it is send that drops it for its
    // empty id.
    push->registerDeviceForLocationType(std::nullopt, place("USGA0028"), 0);
    EXPECT_EQ(transport->requestCount(), 0u);
}

TEST(NRVPushRegister, AnswersAreLoggedEachWithItsOwnBodyAndShownOnlyInDiagnosticMode)
{
    platform::TestEnvironment env;
    auto transport = platform::FakeTransport::install();
    useBundle(env, true);
    auto push = NRVPushRegister::sharedInstance();
    push->registerDeviceForLocationType(kToken, place("USGA0028"), 0);
    push->registerDeviceForLocationType(kToken, place("USNY0996"), 1);
    auto requests = transport->requests();
    ASSERT_EQ(requests.size(), 2u);
    // Overlapping answers, the second first.
    transport->respond(requests[1].identifier, 200, "<second/>");
    // Status 500 is still expected to be logged as succeeded. The lengths also tell the answers
    // apart: "<second/>" has 9 bytes and "<first answer/>" has 15.
    transport->respond(requests[0].identifier, 500, "<first answer/>");
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("Succeeded! Received 9 bytes of data"));
    EXPECT_TRUE(env.log().contains("Response:\n<second/>"));
    EXPECT_TRUE(env.log().contains("Succeeded! Received 15 bytes of data"));
    EXPECT_TRUE(env.log().contains("Response:\n<first answer/>"));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());

    // Switched on only now, so the check above proves that the two earlier answers raised no
    // alert.
    NRVMasterService::sharedInstance()->setDiagnosticModeEnabled(true);
    push->registerDeviceForLocationType(kToken, place("USGA0028"), 0);
    transport->fail(transport->lastRequest()->identifier);
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("Connection failed! Error - "));
    // Covers the failure message as well, which logs the failing address and has to mask the token
    // in it.
    EXPECT_FALSE(env.log().contains("01ab"));
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Push Notifications");
    EXPECT_TRUE(alerts[0]->message().starts_with("Failed:\n"));
    EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
}
