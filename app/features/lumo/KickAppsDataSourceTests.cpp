/*
 * Tests KickAppsDataSource against a fake transport that sends nothing: a call puts out a request,
 * the test inspects it, then answers or fails it by hand, and runs the loop. What the data source
 * reports reaches a recording delegate as lines of text, which the tests compare whole.
 * Configuration, store and data source are made anew for each test, so tokens and stored assets do
 * not pass from one test to the next.
 */
#include "app/features/lumo/KickAppsDataSource.h"

#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoTestStore.h"
#include "platform/net/FakeTransport.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

constexpr const char* kPassword = "secret-pass";
constexpr const char* kToken = "sample-token-0042";
constexpr const char* kDeveloperKey = "0badc0de";
constexpr const char* kAffiliateKey = "00000000-0000-4000-8000-00000000cafe";

// A value that cannot be written becomes "?", so the comparison shows the failure instead of the
// test reading an empty optional.
std::string compact(const platform::Value& value) { return platform::JSON::write(value).value_or("?"); }

// Turns each call into one line, its name followed by its content, so a single vector comparison
// checks which calls came, with what and in which order. The text is compared exactly, so the
// order of the JSON keys counts too.
class RecordingDelegate : public LumoDataSourceDelegate {
public:
    void loginSuccessful(const platform::Value::Dictionary& values) override
    {
        events.push_back("loginSuccessful " + compact(platform::Value(values)));
    }
    void loginFailed(const platform::Value::Dictionary& values) override
    {
        events.push_back("loginFailed " + compact(platform::Value(values)));
    }
    void fetchingAssetsSuccessful(const LumoAssetList& list) override
    {
        // The event line carries only the count; the list is kept so that a test can look into the
        // assets.
        assets = list;
        events.push_back("fetchingAssetsSuccessful " + std::to_string(list.size()));
    }
    void uploadSuccessful(const platform::Value& reply) override
    {
        events.push_back("uploadSuccessful " + compact(reply));
    }
    void uploadFailed(const std::optional<platform::Value>& reply) override
    {
        // "none" marks a failure that came without a readable reply, as against a reply that
        // itself reports failure.
        events.push_back("uploadFailed " + (reply ? compact(*reply) : std::string("none")));
    }
    std::vector<std::string> events;
    LumoAssetList assets;
};

// Reads in binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty text, which shows up as a mismatch with the request body.
std::string fixture(const char* name)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/app/features/lumo/testdata/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The SOAP and REST addresses are https because requests to an address in the clear are refused;
// the picture and photo addresses only serve to build links. A test that needs another value
// changes a copy and sets it again. The values also stand in the expected XML files, so a change
// here has to be made there too.
KickAppsDataSource::Configuration sampleConfiguration()
{
    return {
        .soapEndpoint = "https://127.0.0.1:8443/soap/KaSoapSvc",
        .servicesNamespace = "urn:sample:kasso:services",
        .schemaNamespace = "urn:sample:kasso:schemas",
        .restBaseURL = "https://127.0.0.1:8443/rest",
        .mediaImageBaseURL = "http://127.0.0.1:8080/kickapps/images",
        .photoSiteURL = "http://127.0.0.1:8080/photos",
        .affiliateKey = kAffiliateKey,
        .affiliateUserName = "sampleaffiliate",
        .affiliateEmail = "affiliate@example.com",
        .affiliateSiteName = "Norvane Sample",
        .siteID = "00042",
        .developerKey = kDeveloperKey,
    };
}

std::string signInReply(const std::string& parameters) { return "<KassoResponse>" + parameters + "</KassoResponse>"; }

// The environment is declared first, so it is built before the store and the data source and
// destroyed after them. The delegate is made with the fixture and is already there when SetUp
// hands it over.
class KickApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = LumoTestStore::install();
        dataSource = std::make_shared<KickAppsDataSource>();
        dataSource->setConfiguration(sampleConfiguration());
        dataSource->setDatasourceDelegate(delegate);
    }
    // Answers the newest request only and runs the loop until idle, so the delegate has heard the
    // outcome on return. A failed ASSERT here leaves this helper, not the calling test.
    void answer(platform::FakeTransport::Answer answer)
    {
        ASSERT_TRUE(env.transport()->lastRequest());
        env.transport()->respond(env.transport()->lastRequest()->identifier, std::move(answer));
        env.runUntilIdle();
    }
    void answer(int status, std::string body)
    {
        platform::FakeTransport::Answer reply;
        reply.statusCode = status;
        reply.body = std::move(body);
        answer(std::move(reply));
    }
    platform::HTTPRequest lastRequest() { return env.transport()->lastRequest()->request; }
    // A full upload form. The three bytes of media data are readable letters, so a test can find
    // them in the multipart body right after the part's headers.
    platform::Value::Dictionary upload(const std::string& type, const std::string& country)
    {
        return { { "mediaType", type }, { "mediaData", platform::Value(platform::Value::Data { 'J', 'P', 'G' }) },
            { "country", country }, { "tags", "hail storm" }, { "name", "Hail" }, { "description", "Big" },
            { "state", "GA" }, { "city", "Atlanta" }, { "zipcode", "30301" }, { "createdAt", "today" },
            { "category", "storms" }, { "token", kToken } };
    }

    platform::TestEnvironment env;
    std::shared_ptr<LumoTestStore> store;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<KickAppsDataSource> dataSource;
};

} // namespace

// The bodies are compared byte for byte with stored files, so even a change of white space or
// attribute order in the envelope fails here. The sign-in is never answered; the registration goes
// out while it is still pending, and lastRequest then gives the newer one.
TEST_F(KickApps, SignInAndRegistrationSendTheSOAPRequestsOfTheService)
{
    dataSource->loginWithUsernameAndPassword(std::string("sam"), std::string(kPassword));
    auto request = lastRequest();
    EXPECT_EQ(request.url().absoluteString(), "https://127.0.0.1:8443/soap/KaSoapSvc");
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.headers().value("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(request.timeoutInterval(), 1);
    EXPECT_EQ(request.body(), fixture("soap-sign-in.xml"));

    dataSource->registerUser({ { "userName", "sam" }, { "password", kPassword }, { "email", "sam@example.com" },
        { "birthday", "1990-01-01" }, { "gender", "m" } });
    EXPECT_EQ(lastRequest().body(), fixture("soap-register.xml"));
}

// The inner document travels as text inside the outer one, so its values are escaped once for each
// level: "A & B" becomes "A &amp; B" inside and "A &amp;amp; B" on the wire. The affiliate key
// stands in the outer document and is escaped once. Apostrophes matter because the inner
// attributes are quoted with them: a raw one in a user name would end the value and start a new
// attribute.
TEST_F(KickApps, HostileValuesAreEscapedTwiceInsideTheInnerDocument)
{
    auto configuration = sampleConfiguration();
    configuration.affiliateKey = "k<&>";
    configuration.affiliateSiteName = "A & B";
    dataSource->setConfiguration(configuration);
    dataSource->loginWithUsernameAndPassword(std::string("x' y='z"), std::string("a'b<c&d"));
    auto body = lastRequest().body();
    EXPECT_NE(body.find("<ns2:Key>k&lt;&amp;&gt;</ns2:Key>"), std::string::npos);
    EXPECT_NE(body.find("paramName='affiliateSiteName' paramValue='A &amp;amp; B'/&gt;"), std::string::npos);
    EXPECT_NE(body.find("paramName='userName' paramValue='x&amp;apos; y=&amp;apos;z'/&gt;"), std::string::npos);
    EXPECT_NE(body.find("paramName='password' paramValue='a&amp;apos;b&amp;lt;c&amp;amp;d'/&gt;"), std::string::npos);
    // The password must not also appear raw somewhere else in the body.
    EXPECT_EQ(body.find("a'b<c"), std::string::npos);
}

// A missing password and an empty one are treated alike: each call is reported as a failure, and
// no request is made.
TEST_F(KickApps, SignInWithoutAPasswordSendsNothingAndFails)
{
    dataSource->loginWithUsernameAndPassword(std::string("sam@example.com"), std::nullopt);
    dataSource->loginWithUsernameAndPassword(std::string("sam@example.com"), std::string());
    env.runUntilIdle();
    EXPECT_EQ(env.transport()->requestCount(), 0u);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "loginFailed {}", "loginFailed {}" }));
}

// Only the token decides whether a sign-in succeeded; a missing user name or id is handed on as an
// empty text.
TEST_F(KickApps, SignInRepliesAreScannedForTheirParameters)
{
    struct Case {
        const char* reply;
        const char* expected;
    } cases[] = {
        { R"(<P paramName="restApiToken" paramValue="abc"/><P paramName="userId" paramValue="42"/>)"
          R"(<P paramName="userName" paramValue="sam"/>)",
            R"(loginSuccessful {"userName":"sam","restApiToken":"abc","userId":"42"})" },
        // The service writes some letters as backslash-w.
        { R"(<P paramName="restApiToken" paramValue="a\wb"/><P paramName="userName" paramValue="\wes"/>)",
            R"(loginSuccessful {"userName":"wes","restApiToken":"awb","userId":""})" },
        { R"(<P paramName="userId" paramValue="42"/>)", "loginFailed {}" },
        // An empty token is a failed sign-in, and the last good token stays.
        { R"(<P paramName="restApiToken" paramValue=""/><P paramName="userId" paramValue="42"/>)", "loginFailed {}" },
        // A value without its closing quote-slash-angle is absent.
        { R"(<P paramName="restApiToken" paramValue="abc">)", "loginFailed {}" },
        { "", "loginFailed {}" },
    };
    // The same data source serves all the cases, so a token taken in one case is still there in
    // the next. The check after the loop relies on this.
    for (auto& entry : cases) {
        delegate->events.clear();
        dataSource->loginWithUsernameAndPassword(std::string("sam"), std::string(kPassword));
        answer(200, signInReply(entry.reply));
        ASSERT_EQ(delegate->events.size(), 1u) << entry.reply;
        EXPECT_EQ(delegate->events[0], entry.expected) << entry.reply;
    }
    // This is the second case's token, kept through the four failed replies after it.
    EXPECT_EQ(dataSource->token(), "awb");

    delegate->events.clear();
    dataSource->loginWithUsernameAndPassword(std::string("sam"), std::string(kPassword));
    // The body holds a good token, but a status of 500 makes the sign-in fail all the same. The
    // request after it fails in the transport, with no reply at all.
    answer(500, signInReply(R"(<P paramName="restApiToken" paramValue="abc"/>)"));
    dataSource->loginWithUsernameAndPassword(std::string("sam"), std::string(kPassword));
    env.transport()->fail(env.transport()->lastRequest()->identifier);
    env.runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "loginFailed {}", "loginFailed {}" }));
}

// Registration takes two requests: after a successful one the data source signs the same member in
// by itself, and the delegate hears only the outcome of that sign-in.
TEST_F(KickApps, RegistrationSignsTheNewMemberInOrFails)
{
    platform::Value::Dictionary member { { "userName", "sam" }, { "password", kPassword }, { "email", "s@x" },
        { "birthday", "1990-01-01" }, { "gender", "f" } };
    dataSource->registerUser(member);
    // The body is of no use to a sign-in, which shows that the status alone lets the second
    // request go out.
    answer(200, "<whatever/>");
    ASSERT_EQ(env.transport()->requestCount(), 2u);
    EXPECT_NE(lastRequest().body().find("requestName='signInRegisterUser'"), std::string::npos);
    EXPECT_NE(lastRequest().body().find("paramName='userName' paramValue='sam'"), std::string::npos);
    answer(200, signInReply(R"(<P paramName="restApiToken" paramValue="t1"/>)"));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { R"(loginSuccessful {"userName":"","restApiToken":"t1","userId":""})" }));

    delegate->events.clear();
    dataSource->registerUser(member);
    answer(500, "");
    // The second registration is request three; a sign-in after its failure would have made four.
    EXPECT_EQ(env.transport()->requestCount(), 3u);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "loginFailed {}" }));
}

// The user name is one path segment, so its slash has to become %2F or it would split the path.
// The token is a form value: "t&k=1" becomes "t%26k%3D1", as a raw ampersand would start another
// field.
TEST_F(KickApps, MediaListsAreAskedForSafelyAndOnlyWithAToken)
{
    dataSource->getAssetsForUserWithStartAndAmountAssetTypeToken("a/b c&d", 5, 10, "photo", std::string("t&k=1"));
    auto request = lastRequest();
    EXPECT_EQ(request.url().absoluteString(), "https://127.0.0.1:8443/rest/user/media/a%2Fb%20c%26d/00042");
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.body(), "t=t%26k%3D1&mediaType=photo&developerKey=0badc0de");
    EXPECT_EQ(request.headers().value("Content-Length"), std::to_string(request.body().size()));
    EXPECT_EQ(request.timeoutInterval(), 1);
    answer(404, "");
    // A failed list is reported through loginFailed, the same call as for a failed sign-in.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "loginFailed {}" }));

    // Without a token, or to an address in the clear, nothing goes out.
    delegate->events.clear();
    dataSource->getAssetsForUserAssetTypeToken("sam", "video", std::nullopt);
    auto configuration = sampleConfiguration();
    configuration.restBaseURL = "http://127.0.0.1:8443/rest";
    dataSource->setConfiguration(configuration);
    dataSource->getAssetsForUserAssetTypeToken("sam", "video", std::string(kToken));
    env.runUntilIdle();
    // The count still stands at the one request sent at the start of the test.
    EXPECT_EQ(env.transport()->requestCount(), 1u);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "loginFailed {}", "loginFailed {}" }));
}

// Follows a media list from the reply into stored assets, including items with missing or
// unreadable fields.
TEST_F(KickApps, MediaItemsBecomeStoredAssetsWithTheirPictures)
{
    dataSource->getAssetsForUserAssetTypeToken("sam", "photo", std::string(kToken));
    // Four items give three assets, as the empty one is dropped. The others cover an id sent as a
    // number and as text, a type in capitals, a date that cannot be read, and a preview name of
    // three characters, too short for the ".jpg" ending.
    answer(platform::FakeTransport::Answer::json(R"({"media": [
        {"id": 11, "pathToMedia": "http://127.0.0.1/m/11", "type": "PHOTO", "name": "Hail on porch",
         "categories": "storms", "uploadedByName": "Sam", "country": "US", "stateOrProvinceName": "GA",
         "city": "Atlanta", "description": "Big", "userId": 7, "createdAt": "05 Jun 2026 14:30:00 GMT",
         "pathToPreview": "media/p11.jpg"},
        {},
        {"id": "55", "type": "VIDEO", "name": "Storm front", "createdAt": "not a date", "pathToPreview": "v/55.jpg"},
        {"id": "56", "type": "photo", "name": "Short", "pathToPreview": "a.j"}
    ]})"));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "fetchingAssetsSuccessful 3" }));
    ASSERT_EQ(delegate->assets.size(), 3u);

    auto& photo = delegate->assets[0];
    // Ids are stored as text whatever their JSON type: the number 11 becomes "11", and the user id
    // 7 becomes "7".
    EXPECT_EQ(photo->mediaID(), "11");
    EXPECT_EQ(photo->type(), "photo");
    EXPECT_EQ(photo->link(), "http://127.0.0.1/m/11");
    EXPECT_EQ(photo->userID(), "7");
    EXPECT_EQ(photo->state(), "GA");
    // 5 June 2026, 14:30:00 GMT, in seconds since the start of 1970.
    EXPECT_EQ(photo->uploadTime(), platform::Date(1780669800));
    EXPECT_FALSE(photo->dateAdded());
    auto picture = photo->imageForAssetSizeError("thumb160X120");
    ASSERT_TRUE(picture);
    // The size goes in before the file ending and loses its "thumb" prefix: "media/p11.jpg" with
    // "thumb160X120" gives "media/p11_160X120.jpg", placed after the picture base address.
    EXPECT_EQ(picture->url(), "http://127.0.0.1:8080/kickapps/images/media/p11_160X120.jpg");
    EXPECT_TRUE(LMImage::isInAssetsFolder(*picture->filePath()));

    auto& video = delegate->assets[1];
    EXPECT_EQ(video->type(), "video");
    // This item came without a pathToMedia. Its link is put together from the photo site, the name
    // with its space turned into a hyphen ("_Storm-front"), the type, the id and the site id.
    EXPECT_EQ(video->link(), "http://127.0.0.1:8080/photos/_Storm-front/video/55/00042.html");
    EXPECT_FALSE(video->uploadTime());
    // A video has one preview for all sizes, so the address carries no size ending.
    for (auto& image : video->images())
        EXPECT_EQ(image->url(), "http://127.0.0.1:8080/kickapps/images/v/55.jpg");

    // A preview shorter than its ending gives no picture addresses.
    for (auto& image : delegate->assets[2]->images())
        EXPECT_FALSE(image->url());
    // Stored for good.
    EXPECT_EQ(store->reopen()->executeFetchRequest({ LMAsset::kEntityName, std::nullopt })->size(), 3u);
}

// A body that is not JSON and a JSON object without a media list end the same way, even with a
// good status.
TEST_F(KickApps, MediaListAnswersThatAreNoListAreHeardAsFailures)
{
    for (const char* body : { "not json", R"({"text": "expired"})" }) {
        delegate->events.clear();
        dataSource->getAssetsForUserAssetTypeToken("sam", "photo", std::string(kToken));
        answer(platform::FakeTransport::Answer::json(body));
        EXPECT_EQ(delegate->events, (std::vector<std::string> { "loginFailed {}" })) << body;
    }
    // handleAssetData is also called directly, with a dictionary that has no media and with a
    // value that is no dictionary; both must be turned down.
    EXPECT_FALSE(dataSource->handleAssetData(platform::Value::makeDictionary({ { "text", "x" } })));
    EXPECT_FALSE(dataSource->handleAssetData(platform::Value("x")));
}

// Four uploads in a row cover the two file types, a type without a file, and the ways a reply can
// fail. The delegate's events add up over all of them and are compared once at the end.
TEST_F(KickApps, UploadsSendTheirFormAndReportTheReply)
{
    dataSource->uploadMedia(upload("photo", "CA"));
    // The loop runs before the upload request is read; the sign-in and list tests read theirs
    // straight after the call.
    env.runUntilIdle();
    auto request = lastRequest();
    EXPECT_EQ(request.url().absoluteString(), "https://127.0.0.1:8443/rest/upload/photo/00042");
    auto& body = request.body();
    // Each field is searched from the start of the body and must lie beyond the one before, so the
    // loop checks the order as well as the presence. Country "CA" is sent as 2, and the space in
    // "hail storm" as %20.
    size_t previous = 0;
    for (const char* field : { "country\"\r\n\r\n2\r\n", "mediaType\"\r\n\r\nphoto\r\n", "name\"\r\n\r\nHail\r\n",
             "tags\"\r\n\r\nhail%20storm\r\n", "description\"", "state\"", "city\"", "zipcode\"", "createdAt\"",
             "category\"", "\"t\"\r\n\r\nsample-token-0042\r\n", "allowPublicTagging\"\r\n\r\ntrue",
             "allowPublicCommenting\"\r\n\r\ntrue", "submit\"\r\n\r\nUPLOAD" }) {
        auto at = body.find(field);
        ASSERT_NE(at, std::string::npos) << field;
        EXPECT_GT(at, previous) << field;
        previous = at;
    }
    EXPECT_NE(body.find("name=\"media\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\nJPG"),
        std::string::npos);
    answer(200, R"({"status":1})");

    dataSource->uploadMedia(upload("video", "US"));
    env.runUntilIdle();
    EXPECT_NE(lastRequest().body().find("country\"\r\n\r\n1\r\n"), std::string::npos);
    EXPECT_NE(lastRequest().body().find("filename=\"video.mov\"\r\nContent-Type: video/quicktime"), std::string::npos);
    answer(200, R"({"status":0})");

    // A type that is neither photo nor video still sends its form, but without a file part.
    dataSource->uploadMedia(upload("audio", "US"));
    env.runUntilIdle();
    EXPECT_EQ(lastRequest().body().find("filename="), std::string::npos);
    answer(500, "<html>busy</html>");

    dataSource->uploadMedia(upload("photo", "US"));
    env.runUntilIdle();
    env.transport()->fail(env.transport()->lastRequest()->identifier);
    env.runUntilIdle();

    // The status inside the reply decides: 1 is a success and 0 a failure that passes the reply
    // on. The HTML page with status 500 and the transport failure both arrive without a reply.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { R"(uploadSuccessful {"status":1})",
                                    R"(uploadFailed {"status":0})", "uploadFailed none", "uploadFailed none" }));
}

// This route uses the same address as uploadMedia but names the file part after the media type,
// "photo" instead of "media". A status sent as the text "1" counts as success, like the number.
TEST_F(KickApps, TheClientRouteUploadsWithItsOwnPartName)
{
    dataSource->uploadMediaWithClient(upload("photo", "US"));
    env.runUntilIdle();
    auto request = lastRequest();
    EXPECT_EQ(request.url().absoluteString(), "https://127.0.0.1:8443/rest/upload/photo/00042");
    EXPECT_NE(request.body().find("name=\"photo\"; filename=\"photo.jpg\""), std::string::npos);
    answer(200, R"({"status":"1"})");
    dataSource->uploadMediaWithClient(upload("video", "US"));
    env.runUntilIdle();
    env.transport()->fail(env.transport()->lastRequest()->identifier);
    env.runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { R"(uploadSuccessful {"status":"1"})", "uploadFailed none" }));
    EXPECT_TRUE(env.log().contains("params keys: [country, mediaType, name, tags"));
}

// Sends the password, token and keys through sign-in, list and both upload routes and makes each
// fail, since failures are where requests tend to be logged.
TEST_F(KickApps, NoSecretReachesTheLog)
{
    dataSource->loginWithUsernameAndPassword(std::string("sam"), std::string(kPassword));
    env.transport()->fail(env.transport()->lastRequest()->identifier);
    dataSource->getAssetsForUserAssetTypeToken("sam", "photo", std::string(kToken));
    answer(500, "");
    dataSource->uploadMediaWithClient(upload("photo", "US"));
    dataSource->uploadMedia(upload("photo", "US"));
    env.runUntilIdle();
    // Both uploads are still waiting, so each has to be failed by its own identifier.
    for (auto& pending : env.transport()->pendingRequests())
        env.transport()->fail(pending.identifier);
    env.runUntilIdle();
    auto configuration = sampleConfiguration();
    // The key stands in the address itself here, and the address is in the clear, so the sign-in
    // is refused; whatever is logged about that must leave the key out.
    configuration.soapEndpoint = "http://127.0.0.1/soap?key=" + std::string(kAffiliateKey);
    dataSource->setConfiguration(configuration);
    dataSource->loginWithUsernameAndPassword(std::string("sam"), std::string(kPassword));
    env.runUntilIdle();
    // Proves that the upload route did write its values line. Without this, the search below would
    // also pass on an empty log.
    ASSERT_TRUE(env.log().contains("params values: ["));
    for (const char* secret : { kPassword, kToken, kDeveloperKey, kAffiliateKey })
        EXPECT_FALSE(env.log().contains(secret)) << secret;
}

// Calls the reader directly, without a transport, and expects the delegate to have heard the
// result by the time the call returns. The escapes are put in twice, about four million bytes in
// all, so a reader that moved the rest of the text for each pair would become very slow.
TEST_F(KickApps, AReplyFullOfEscapedLettersIsReadWhole)
{
    // A million backslash-w pairs around the parameters, the way the service writes some letters.
    std::string escapes;
    for (int i = 0; i < 1000000; ++i)
        escapes += "\\w";
    dataSource->handleLoginXML(signInReply("<Note>" + escapes + "</Note>"
        + R"(<P paramName="restApiToken" paramValue="a\wb"/><P paramName="userName" paramValue="\w\w"/>)" + escapes
        + R"(<P paramName="userId" paramValue="4\w2"/>)"));
    // Each pair inside a value turns into one letter: "\w\w" gives "ww" and "4\w2" gives "4w2".
    EXPECT_EQ(delegate->events,
        (std::vector<std::string> { R"(loginSuccessful {"userName":"ww","restApiToken":"awb","userId":"4w2"})" }));
}
