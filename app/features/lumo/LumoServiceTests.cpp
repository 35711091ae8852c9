/*
 * Drives the photo service through its public calls and checks what comes out at its edges. Two
 * fake sources turn requests into lines of text, a recording delegate does the same with answers,
 * and the fixture joins them to a service whose store, files and network live in a test
 * environment. The sources never answer by themselves: a test calls the service's success or
 * failure operation in their place. Work put on queues, such as the first load, geocoding and
 * downloads, shows only after env.runUntilIdle(), so checks on its results must follow that call.
 */
#include "app/features/lumo/LumoService.h"

#include "app/data/NRVLocation.h"
#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoCategory.h"
#include "app/features/lumo/LumoTestStore.h"
#include "app/features/lumo/LumoUser.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/location/Geocoder.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/testing/DamagedPictures.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/AlertView.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Records what the service asks of a data source.
class FakeDataSource : public LumoDataSource {
public:
    // Each method adds one line, its first words naming the operation and the rest its arguments,
    // so a whole sequence of requests is compared as one list; the name storms with 0 and 25
    // becomes "category storms 0 25".
    void getPhotosByCategoryWithStartAndAmount(const std::string& name, int start, int amount) override
    {
        calls.push_back("category " + name + " " + std::to_string(start) + " " + std::to_string(amount));
    }
    void getFeaturedAssetsWithStartAndAmount(int start, int amount) override
    {
        calls.push_back("featured " + std::to_string(start) + " " + std::to_string(amount));
    }
    void getPhotosForLocaleWithStartAndAmount(const std::string& postalCode, int start, int amount) override
    {
        calls.push_back("locale " + postalCode + " " + std::to_string(start) + " " + std::to_string(amount));
    }
    void getPhotosByCategoryCompletionHandlerFailure(
        const std::string& name, LumoCompletionHandler, LumoFailureHandler) override
    {
        calls.push_back("category with handlers " + name);
    }
    void getFeaturedAssetsWithCompletionHandlerFailureWithStartAndAmount(
        LumoCompletionHandler, LumoFailureHandler, int start, int amount) override
    {
        calls.push_back("featured with handlers " + std::to_string(start) + " " + std::to_string(amount));
    }
    void getAssetsForUserWithStartAndAmountAssetTypeToken(const std::string& member, int start, int amount,
        const std::string& type, const std::optional<std::string>& token) override
    {
        // A missing token is written as a dash, which keeps it apart from an empty one: that would
        // leave the line ending in a space.
        calls.push_back("member " + member + " " + std::to_string(start) + " " + std::to_string(amount) + " " + type
            + " " + token.value_or("-"));
    }
    void loginWithUsernameAndPassword(
        const std::optional<std::string>& name, const std::optional<std::string>&) override
    {
        calls.push_back("login " + name.value_or(""));
    }
    void registerUser(const platform::Value::Dictionary& member) override
    {
        calls.push_back("register " + member.optionalString("userName").value_or(""));
    }
    std::vector<std::string> calls;
};

// Writes each answer it overrides as one line that starts with the operation and, for lists, gives
// the number of assets. Upload results are not overridden, so they fall to the empty defaults and
// leave no trace in events.
class RecordingDelegate : public LumoServiceDelegate {
public:
    void feauredAssetsReady(const Assets& assets) override { events.push_back("featured " + count(assets)); }
    void assetsReadyForCategory(const Assets& assets, const std::shared_ptr<LumoCategory>& category) override
    {
        events.push_back("category " + count(assets) + " " + (category ? category->name().value_or("") : "-"));
    }
    void assetsReadyForNRVLocation(const Assets& assets, const std::shared_ptr<NRVLocation>& location) override
    {
        events.push_back("place " + count(assets) + " " + (location ? location->postalCode().value_or("") : "-"));
    }
    void assets(const Assets& assets) override { events.push_back("member " + count(assets)); }
    void userLoggedIn(const std::shared_ptr<LumoUser>& user) override
    {
        events.push_back("logged in " + user->username().value_or(""));
    }
    void userLoginDidFail(const std::shared_ptr<LumoUser>&) override { events.push_back("login failed"); }
    static std::string count(const Assets& assets) { return std::to_string(assets.size()); }
    std::vector<std::string> events;
};

// Creates the folders first because an output stream does not make them. Binary mode keeps picture
// bytes unchanged, and the unnamed stream is closed at the end of its statement, so the file is
// complete when the function returns.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string pngBytes()
{
    platform::PixelBuffer pixels(4, 3);
    auto png = platform::encodePNG(pixels);
    return std::string(png.begin(), png.end());
}

class PhotoService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store comes first so that a context can be answered from the moment the service
        // exists; the final run lets the load started at creation finish before a test begins.
        store = LumoTestStore::install();
        service = NRVGenericRemoteService::makeService<LumoService>();
        service->attachDataSources(kickapps, pv3);
        service->setDelegate(delegate);
        env.runUntilIdle();
    }
    std::vector<std::string> categoryLines()
    {
        std::vector<std::string> lines;
        for (auto& category : *service->categories())
            lines.push_back(category->name().value_or("(none)") + ":" + std::to_string(category->type()));
        return lines;
    }
    // Dated now, so an asset counts as fresh unless a test sets an older date. The helper itself
    // saves nothing; storedCount sees the asset only once it has been saved.
    std::shared_ptr<LMAsset> storedAsset(const std::string& category, const std::string& title)
    {
        auto asset = LMAsset::asset();
        asset->setCategory(category);
        asset->setTitle(title);
        asset->setDateAdded(platform::Date::now());
        return asset;
    }
    // Only describes a picture: no file is written, so a test that wants a stored one calls
    // writeFile on the path itself. Without a path the size names the file, as in thumb320X240.jpg
    // within the assets folder.
    std::shared_ptr<LMImage> addImage(const std::shared_ptr<LMAsset>& asset, const std::string& size,
        std::optional<std::string> url, std::optional<std::string> path = std::nullopt)
    {
        auto image = LMImage::image();
        image->setResolutionString(size);
        image->setUrl(std::move(url));
        image->setFilePath(path.value_or((LMImage::assetsFolder() / (size + ".jpg")).string()));
        asset->addImagesObject(image);
        return image;
    }
    size_t storedCount()
    {
        // Counts through a fresh context on the same file, so assets the application's context
        // holds but has not saved are not included.
        return store->reopen()->executeFetchRequest({ LMAsset::kEntityName, std::nullopt })->size();
    }

    platform::TestEnvironment env;
    // Must be held here: LumoStore keeps only a weak pointer to its source, and without this owner
    // applicationContext would answer nothing.
    std::shared_ptr<LumoTestStore> store;
    std::shared_ptr<FakeDataSource> kickapps = std::make_shared<FakeDataSource>();
    std::shared_ptr<FakeDataSource> pv3 = std::make_shared<FakeDataSource>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<LumoService> service;
};

} // namespace

// Covers loading from a good, an odd, a damaged and a missing file. In the lists below 0 stands
// for nearby, 1 for featured and 2 for generic.
TEST_F(PhotoService, LoadsItsFirstCopyAndReadsEveryKindOfCategory)
{
    // The first copy is loaded at creation, on a global queue.
    EXPECT_TRUE(service->ready());
    EXPECT_EQ(categoryLines(), (std::vector<std::string> { "Near You:0", "Featured:1", "storms:2", "snow:2",
                                   "Sunrise & Sunset:2" }));
    EXPECT_TRUE(env.log().contains("Lumo categories loaded: 5"));

    auto file = env.sandbox() / "tmp" / "categories.xml";
    // Seven elements give six categories. An unknown type and a missing one both fall back to 2,
    // the entity in the third name is decoded, and neither "Has" nor "child" turns up as a name;
    // one nameless entry remains from the last two.
    writeFile(file, R"(<lumo><category type="nearby">Near</category><category type="featured">Top</category>
        <category type="generic">A &amp; B</category><category type="weird">Odd</category><category>None</category>
        <category type="generic">Has <b>child</b></category><category type="generic"></category></lumo>)");
    service->loadFromCache(file);
    EXPECT_EQ(categoryLines(), (std::vector<std::string> { "Near:0", "Top:1", "A & B:2", "Odd:2", "None:2",
                                   "(none):2" }));
    EXPECT_TRUE(env.log().contains("Invalid type [weird] for Lumo Category"));
    EXPECT_TRUE(env.log().contains("Invalid type [(null)] for Lumo Category"));

    // A damaged file keeps the list and still makes the service ready.
    auto before = service->categories();
    // Cleared first, so that the true checked below can only come from the load of the damaged
    // file.
    service->setReady(false);
    // The first element is complete and the second is cut, so this also shows that categories read
    // before the damage are not taken over.
    writeFile(file, R"(<lumo><category type="nearby">Broken</category><category)");
    service->loadFromCache(file);
    EXPECT_EQ(service->categories(), before);
    EXPECT_TRUE(service->ready());
    service->loadFromCache(env.sandbox() / "tmp" / "missing.xml");
    EXPECT_EQ(service->categories(), before);
}

// pv3 is asked for categories, featured assets and places, kickapps for members. Calls without a
// range ask for 25 assets from 0. The segment checked after the listings is what later decides
// where an answer goes.
TEST_F(PhotoService, ListingsRememberTheirSubjectAndAskTheRightSource)
{
    auto category = std::make_shared<LumoCategory>(std::string("storms"));
    auto place = std::make_shared<NRVLocation>();
    place->setPostalCode(std::string("30301"));
    // Signed in before the listings so that the member requests carry a token; it ends both
    // kickapps lines as tok.
    LumoUser::sharedInstance()->login(std::string("tok"));

    service->assetsForCategoryAssetType(category, LumoService::Video);
    EXPECT_EQ(service->lumoAssetSegment(), LumoService::Generic);
    EXPECT_EQ(service->selectedCategory(), category);
    service->featuredAssetsWithTypeWithStartAndAmount(LumoService::Photo, 50, 10);
    EXPECT_EQ(service->lumoAssetSegment(), LumoService::Featured);
    service->assetsForNRVLocationAssetType(place, LumoService::Photo);
    EXPECT_EQ(service->lumoAssetSegment(), LumoService::Nearby);
    EXPECT_EQ(service->selectedLocation(), place);
    service->assetsForUsernameAssetType("sam", LumoService::Video);
    EXPECT_EQ(service->lumoAssetSegment(), LumoService::Member);
    // Type 1 has no text of its own, as checked at the end, and the request goes out as photo.
    service->assetsForUsernameAssetTypeWithStartAndAmount("wes", 1, 5, 10);
    // The forms with handlers change no remembered subject.
    service->assetsForCategoryAssetTypeCompletionHandlerFailure(
        std::make_shared<LumoCategory>(std::string("snow")), 0, nullptr, nullptr);
    service->featuredAssetsWithTypeWithStartAndAmountCompletionHandlerFailure(0, 5, 15, nullptr, nullptr);
    service->assetsForUsernameAssetTypeCompletionHandlerFailure("sam", 0, nullptr, nullptr);
    EXPECT_EQ(service->selectedCategory(), category);

    EXPECT_EQ(pv3->calls, (std::vector<std::string> { "category storms 0 25", "featured 50 10", "locale 30301 0 25",
                              "category with handlers snow", "featured with handlers 5 15" }));
    EXPECT_EQ(kickapps->calls, (std::vector<std::string> { "member sam 0 25 video tok", "member wes 5 10 photo tok" }));
    EXPECT_EQ(LumoService::assetTypeStringForType(0), "photo");
    EXPECT_EQ(LumoService::assetTypeStringForType(2), "video");
    EXPECT_FALSE(LumoService::assetTypeStringForType(1));
}

// An answer brings only assets, not the request it belongs to, so the service picks the delegate
// operation by the segment set last and adds the remembered place or category.
TEST_F(PhotoService, AnswersGoToTheDelegateByTheLatestSegment)
{
    auto category = std::make_shared<LumoCategory>(std::string("storms"));
    auto place = std::make_shared<NRVLocation>();
    place->setPostalCode(std::string("30301"));
    LumoAssetList two { storedAsset("storms", "a"), storedAsset("storms", "b") };

    service->assetsForNRVLocationAssetType(place, 0);
    service->fetchingAssetsSuccessful(two);
    service->featuredAssetsWithType(0);
    service->fetchingAssetsSuccessful({});
    // A member listing asked for directly leaves the segment: its answer goes to the featured
    // delegate operation.
    service->assetsForUsernameAssetTypeWithStartAndAmount("sam", 0, 0, 5);
    service->fetchingAssetsSuccessful(two);
    service->assetsForCategoryAssetType(category, 0);
    service->fetchingAssetsSuccessful(two);
    service->assetsForUsernameAssetType("sam", 0);
    service->fetchingAssetsSuccessful(two);
    EXPECT_EQ(delegate->events,
        (std::vector<std::string> { "place 2 30301", "featured 0", "featured 2", "category 2 storms", "member 2" }));
}

// A position has no postal code, so one is asked of the geocoder first; without a usable answer no
// listing is requested.
TEST_F(PhotoService, ListingNearAPositionGoesThroughTheGeocoder)
{
    platform::Location position({ 33.75, -84.39 }, 10, platform::Date::now());
    struct Case {
        const char* name;
        std::optional<platform::Geocoder::Answer> answer;
        bool isAvailable;
        std::vector<std::string> expected;
    } cases[] = {
        { "placemark", std::vector<platform::Placemark> { { std::string("30303"), std::nullopt, std::nullopt } },
            true, { "locale 30303 0 25" } },
        { "error", platform::LocationError { platform::LocationError::Network, "offline" }, true, {} },
        { "no placemark", std::vector<platform::Placemark> {}, true, {} },
        { "no geocoder", std::nullopt, false, {} },
    };
    for (auto& entry : cases) {
        pv3->calls.clear();
        // Moves the segment away from Nearby, so the check after the lookup cannot pass on a value
        // left by the previous case; the request this makes is then cleared from the list.
        service->featuredAssetsWithType(0);
        pv3->calls.clear();
        platform::Geocoder::setAvailable(entry.isAvailable);
        if (entry.answer)
            platform::Geocoder::setAnswer(*entry.answer);
        service->assetsForLocationAssetType(position, 0);
        // Checked before the queue runs: the segment changes at once, not when the geocoder
        // answers, and it changes even when the lookup fails.
        EXPECT_EQ(service->lumoAssetSegment(), LumoService::Nearby) << entry.name;
        env.runUntilIdle();
        EXPECT_EQ(pv3->calls, entry.expected) << entry.name;
    }
    // Three of the four cases reach the geocoder; with none available no request is made.
    EXPECT_EQ(platform::Geocoder::requestedLocations().size(), 3u);
}

// Sign-in has two halves: the request goes to kickapps, and the answer, brought in here by
// loginSuccessful, fills the shared user and is reported to the delegate.
TEST_F(PhotoService, SignInStoresTheMemberAndFailuresAreHeard)
{
    service->loginWithUsernameAndPassword(std::string("sam"), std::string("pw"));
    EXPECT_EQ(kickapps->calls, (std::vector<std::string> { "login sam" }));
    service->loginSuccessful({ { "restApiToken", "sample-token" }, { "userId", "1001" }, { "userName", "sam" } });
    EXPECT_TRUE(service->isAuthorized());
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("userName"), "sam");
    EXPECT_TRUE(platform::FileManager::defaultManager()->fileExistsAtPath(LumoUser::tokenFilePath()));
    service->loginFailed({});
    service->logoutUser();
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "logged in sam", "login failed" }));
}

// A registration without the terms raises an alert; one whose passwords differ is logged and
// reported as a failed login, with no alert. Only the third attempt passes both checks and reaches
// kickapps.
TEST_F(PhotoService, RegistrationNeedsTheTermsAndMatchingPasswords)
{
    service->registerUser({ { "userName", "sam" }, { "password", "a" }, { "confpass", "a" } });
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Registration Error");
    EXPECT_EQ(alerts[0]->message(), "Please agree to the terms of use before you register.");
    EXPECT_EQ(alerts[0]->buttonTitles(), (std::vector<std::string> { "OK" }));

    service->registerUser(
        { { "userName", "sam" }, { "password", "a" }, { "confpass", "b" }, { "agreedToTerms", true } });
    EXPECT_TRUE(kickapps->calls.empty());
    // One event for two refusals: the missing terms are shown to the user but not reported to the
    // delegate.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "login failed" }));
    EXPECT_TRUE(env.log().contains("Registration of sam not sent: the passwords differ"));

    service->registerUser(
        { { "userName", "sam" }, { "password", "a" }, { "confpass", "a" }, { "agreedToTerms", true } });
    EXPECT_EQ(kickapps->calls, (std::vector<std::string> { "register sam" }));
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
}

// A picture already stored is answered from disk, and a request is sent only for a known size
// whose address and target path are accepted. Outcomes decided without the network arrive on the
// same return queue as the others.
TEST_F(PhotoService, PicturesAreDownloadedOnceAndOnlyIntoTheirFolder)
{
    std::vector<std::string> results;
    auto success = [&](const std::shared_ptr<LMAsset>&, const std::shared_ptr<LMImage>& image) {
        EXPECT_EQ(platform::DispatchQueue::current()->label(), LumoService::kReturnImageQueueLabel);
        results.push_back("success " + image->resolutionString().value_or(""));
    };
    auto failure = [&](const std::shared_ptr<LMAsset>&, const std::optional<platform::Error>& error) {
        EXPECT_EQ(platform::DispatchQueue::current()->label(), LumoService::kReturnImageQueueLabel);
        results.push_back(std::string("failure ") + (error ? "with error" : "without error"));
    };
    auto asset = storedAsset("storms", "Hail");
    auto fresh = addImage(asset, "thumb320X240", std::string("http://127.0.0.1/p/320.jpg"));
    auto present = addImage(asset, "thumb100X75", std::string("http://127.0.0.1/p/100.jpg"));
    writeFile(*present->filePath(), pngBytes());
    addImage(asset, "thumb160X120", std::string("http://127.0.0.1/p/160.jpg"), std::string("/tmp/elsewhere.jpg"));
    addImage(asset, "thumb420X315", std::string("file:///etc/passwd"));

    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb100X75", success, failure);
    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb999", success, failure);
    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb160X120", success, failure);
    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb420X315", success, failure);
    env.runUntilIdle();
    // All four calls are settled locally: one stored picture, one unknown size, one path outside
    // the assets folder and one file URL.
    EXPECT_EQ(env.transport()->requestCount(), 0u);
    EXPECT_EQ(results, (std::vector<std::string> { "success thumb100X75", "failure with error",
                           "failure with error", "failure with error" }));

    results.clear();
    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb320X240", success, failure);
    env.runUntilIdle();
    ASSERT_EQ(env.transport()->requestCount(), 1u);
    EXPECT_EQ(env.transport()->lastRequest()->url(), "http://127.0.0.1/p/320.jpg");
    // Labelled as JPEG but holding plain text, so accepting it on its header alone would store a
    // file that is no picture.
    platform::FakeTransport::Answer picture;
    picture.body = "hello, not a picture";
    picture.headers.set("Content-Type", "image/jpeg");
    env.transport()->respond(env.transport()->lastRequest()->identifier, picture);
    env.runUntilIdle();
    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb320X240", success, failure);
    env.runUntilIdle();
    // The failed attempt is not remembered: the same call sends a new request, and this time the
    // server answers with an error status.
    env.transport()->respond(env.transport()->lastRequest()->identifier, 500, "busy");
    env.runUntilIdle();
    EXPECT_FALSE(platform::FileManager::defaultManager()->fileExistsAtPath(*fresh->filePath()));

    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb320X240", success, failure);
    env.runUntilIdle();
    picture.body = pngBytes();
    picture.headers.set("Content-Type", "image/png");
    env.transport()->respond(env.transport()->lastRequest()->identifier, picture);
    env.runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::string> { "failure with error", "failure with error", "success thumb320X240" }));
    auto written = platform::FileManager::defaultManager()->contentsAtPath(*fresh->filePath());
    ASSERT_TRUE(written);
    EXPECT_EQ(platform::sniffImageFormat(*written), platform::ImageFormat::PNG);
    // No temporary file is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(LMImage::assetsFolder()))
        ++files;
    // One is the 100X75 picture written above, the other the 320X240 one just fetched.
    EXPECT_EQ(files, 2u);
}

// Wholeness is checked twice: on an answer before it is kept, and on a stored file when it is
// wanted, where a damaged one is removed so that a later request can replace it.
TEST_F(PhotoService, OnlyWholePicturesAreKeptAndADamagedStoredOneIsFetchedAgain)
{
    std::vector<std::string> results;
    auto success = [&](const std::shared_ptr<LMAsset>&, const std::shared_ptr<LMImage>& image) {
        results.push_back("success " + image->resolutionString().value_or(""));
    };
    auto failure = [&](const std::shared_ptr<LMAsset>&, const std::optional<platform::Error>&) {
        results.push_back("failure");
    };
    // 40 by 30, unlike the 4 by 3 of pngBytes, so the width at the end tells which picture was
    // loaded.
    platform::PixelBuffer pixels(40, 30);
    auto jpeg = platform::encodeJPEG(pixels, 0.8);
    auto whole = std::string(jpeg.begin(), jpeg.end());
    auto png = pngBytes();
    auto cut = platform::cutPicture(jpeg);
    auto undecodable = platform::undecodablePNG(std::vector<uint8_t>(png.begin(), png.end()));
    auto asset = storedAsset("storms", "Hail");
    auto image = addImage(asset, "thumb320X240", std::string("http://127.0.0.1/p/320.jpg"));
    auto respond = [this](std::string body) {
        platform::FakeTransport::Answer picture;
        picture.body = std::move(body);
        picture.headers.set("Content-Type", "image/jpeg");
        env.transport()->respond(env.transport()->lastRequest()->identifier, picture);
        env.runUntilIdle();
    };

    // A cut answer and one that reaches its end but does not decode are not kept.
    for (auto& broken : { std::string(cut.begin(), cut.end()), std::string(undecodable.begin(), undecodable.end()) }) {
        service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb320X240", success, failure);
        env.runUntilIdle();
        respond(broken);
        EXPECT_FALSE(platform::FileManager::defaultManager()->fileExistsAtPath(*image->filePath()));
    }
    EXPECT_EQ(results, (std::vector<std::string> { "failure", "failure" }));

    // A stored file that is no longer a whole picture goes, and the picture is fetched again.
    results.clear();
    writeFile(*image->filePath(), png.substr(0, png.size() / 2));
    // Asking for the best picture also has an effect on disk: the half file is deleted and nothing
    // is returned.
    EXPECT_FALSE(service->bestAvailableImageForAsset(asset));
    EXPECT_FALSE(platform::FileManager::defaultManager()->fileExistsAtPath(*image->filePath()));
    // Written again because the call above removed it; this time the download has to notice the
    // damage itself.
    writeFile(*image->filePath(), png.substr(0, png.size() / 2));
    size_t requests = env.transport()->requestCount();
    service->downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(asset, "thumb320X240", success, failure);
    env.runUntilIdle();
    ASSERT_EQ(env.transport()->requestCount(), requests + 1);
    respond(whole);
    EXPECT_EQ(results, (std::vector<std::string> { "success thumb320X240" }));
    auto stored = service->bestAvailableImageForAsset(asset);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelBuffer().width, 40);
    EXPECT_TRUE(env.log().contains("is not a whole picture; removed to be fetched again"));
}

TEST_F(PhotoService, TheBestPictureIsTheFirstStoredOneOfAKnownSize)
{
    auto asset = storedAsset("storms", "Hail");
    addImage(asset, "thumb730X550", std::nullopt);
    auto odd = addImage(asset, "poster", std::nullopt);
    // Has a file but a size the service does not know, while the 730X550 one has a known size but
    // no file, so the asset has no usable picture.
    writeFile(*odd->filePath(), pngBytes());
    EXPECT_FALSE(service->bestAvailableImageForAsset(asset));

    auto other = storedAsset("storms", "Rain");
    addImage(other, "thumb730X550", std::nullopt, (LMImage::assetsFolder() / "none.jpg").string());
    auto small = addImage(other, "thumb100X75", std::nullopt, (LMImage::assetsFolder() / "small.png").string());
    writeFile(*small->filePath(), pngBytes());
    auto image = service->bestAvailableImageForAsset(other);
    ASSERT_TRUE(image);
    EXPECT_TRUE(env.log().contains("images(thumb100X75) " + *small->filePath()));
    EXPECT_FALSE(service->bestAvailableImageForAsset(storedAsset("snow", "Empty")));
}

// Of the four assets, two fall to the category, one to its age and the last to a predicate on its
// title, which takes the count from 4 to 2, 1 and 0. Category names match without regard to case.
TEST_F(PhotoService, RemovesStoredAssetsByCategoryPredicateAndAge)
{
    storedAsset("Storms", "a");
    storedAsset("storms", "b");
    storedAsset("snow", "c");
    storedAsset("sun", "d")->setDateAdded(platform::Date::now().dateByAddingTimeInterval(-60));
    // Needed because the counts below are read from the file through another context.
    ASSERT_TRUE(LumoStore::applicationContext()->save());
    auto found = service->assetsForCategoryError(std::make_shared<LumoCategory>(std::string("STORMS")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 2u);

    // Only the category's own assets go, not those that sort before its name.
    service->removeAssetsForCategoryName("storms");
    EXPECT_EQ(storedCount(), 2u);
    EXPECT_TRUE(env.log().contains("deleting 2 assets."));
    service->removeOldAssets();
    // The one dated 60 seconds back is gone; what is left is the asset titled c, as the next
    // removal shows by emptying the store.
    EXPECT_EQ(storedCount(), 1u);
    service->removeAssetsWithPredicate(platform::Predicate::equal("title", platform::Value("c")));
    EXPECT_EQ(storedCount(), 0u);
}
