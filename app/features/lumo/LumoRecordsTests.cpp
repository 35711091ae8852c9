/*
 * Tests the records of the photo feature: the signed-in user, archived categories, settings,
 * cached responses, and stored assets with their picture files. Each test makes its own
 * TestEnvironment first, and the asset tests then install a store in it. A relaunch is played by
 * building a new user or reopening the store, so that the checks read what was saved and not what
 * is still in memory.
 */
#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoCategory.h"
#include "app/features/lumo/LumoResponse.h"
#include "app/features/lumo/LumoSettings.h"
#include "app/features/lumo/LumoTestStore.h"
#include "app/features/lumo/LumoUser.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/Cache.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace {

// The tests search the log and the defaults file for this text, so it must be distinctive enough
// not to turn up there by chance.
constexpr const char* kToken = "sample-token-7f3a";

// A member signed in earlier, as a fresh launch finds it.
std::shared_ptr<LumoUser> relaunchedUser()
{
    // The defaults are reset and a separate user is made, because the shared instance would still
    // hold its values in memory. Only what an earlier save wrote can come back through load.
    platform::UserDefaults::resetStandardUserDefaults();
    auto user = std::make_shared<LumoUser>();
    user->clearData();
    user->load();
    return user;
}

void writePicture(const std::filesystem::path& path)
{
    // An ofstream does not create missing folders. The content is no real picture, which is enough
    // where a test only asks whether the file exists.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "picture";
}

// An archive of a category written without its type: a record whose class name has the same
// length is archived and renamed in the bytes.
class LumoCategorX : public platform::Object, public platform::Coding {
    // Both class names have 12 characters, so swapping one for the other does not shift any byte
    // of the archive.
    PLATFORM_OBJECT(LumoCategorX, platform::Object)
public:
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        // Neither the description nor the type is written, so a reader meets an archive that lacks
        // both keys.
        coder.encodeStringForKey(std::string("Storms"), LumoCategory::kNameKey);
    }
    void initWithCoder(platform::KeyedUnarchiver&) override { }
};

} // namespace

TEST(LumoUser, SignsInWithATokenAndKeepsItOnlyInItsOwnFile)
{
    platform::TestEnvironment env;
    auto user = LumoUser::sharedInstance();
    EXPECT_FALSE(user->isLoggedIn());
    EXPECT_EQ(user->token(), std::nullopt);
    // An empty or missing token must not count as a sign-in.
    user->login(std::string());
    user->login(std::nullopt);
    EXPECT_FALSE(user->isLoggedIn());

    // Saving while signed out writes nothing.
    user->setUsername(std::string("stormchaser"));
    user->save();
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->hasObjectForKey(LumoUser::kUserNameKey));

    user->login(std::string(kToken));
    // An empty token after a real one must leave the real one in place.
    user->login(std::string());
    EXPECT_EQ(user->token(), kToken);
    user->setUserID(std::string("1234"));
    user->save();

    struct stat status { };
    ASSERT_EQ(stat(LumoUser::tokenFilePath().c_str(), &status), 0);
    // The mask keeps the permission bits alone; 0600 lets the owner read and write the file and
    // gives group and others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    auto defaultsFile = platform::UserDefaults::standardUserDefaults()->filePath();
    // Reading the raw bytes of the file finds the token under whatever key it might have been
    // written, which asking for one key could not.
    auto defaultsBytes = platform::FileManager::defaultManager()->contentsAtPath(defaultsFile);
    ASSERT_TRUE(defaultsBytes);
    EXPECT_EQ(std::string(defaultsBytes->begin(), defaultsBytes->end()).find(kToken), std::string::npos);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->hasObjectForKey(LumoUser::kRestApiTokenKey));

    // Signed out without removing what was saved: saving writes nothing and the saved sign-in stays.
    user->clearData();
    user->save();
    auto relaunched = relaunchedUser();
    EXPECT_TRUE(relaunched->isLoggedIn());
    EXPECT_EQ(relaunched->token(), kToken);
    EXPECT_EQ(relaunched->username(), "stormchaser");
    EXPECT_EQ(relaunched->userID(), "1234");

    // A token stored by an earlier version is removed with the rest.
    platform::UserDefaults::standardUserDefaults()->setObjectForKey(platform::Value("old"), LumoUser::kRestApiTokenKey);
    relaunched->logout();
    EXPECT_FALSE(relaunched->isLoggedIn());
    EXPECT_EQ(relaunched->username(), "");
    EXPECT_FALSE(std::filesystem::exists(LumoUser::tokenFilePath()));
    // Logging out leaves an empty username in the user at hand, while a user loaded afterwards
    // finds no stored username at all.
    auto afterLogout = relaunchedUser();
    EXPECT_FALSE(afterLogout->isLoggedIn());
    EXPECT_EQ(afterLogout->username(), std::nullopt);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->hasObjectForKey(LumoUser::kRestApiTokenKey));
    // Checked last, so that it covers the log of the whole test: signing in, saving, relaunching
    // and logging out.
    EXPECT_FALSE(env.log().contains(kToken));
}

TEST(LumoCategory, ArchivesItsThreeKeysAndReadsAMissingTypeAsNearby)
{
    platform::TestEnvironment env;
    EXPECT_EQ(LumoCategory().type(), LumoCategory::Generic);
    auto category = std::make_shared<LumoCategory>(std::string("Storms & Skies"));
    category->setCategoryDescription(std::string("Big weather"));
    // Featured is 1, which differs both from the default of a new category (2) and from what a
    // missing key reads as (0), so the value can only come from the archive.
    category->setType(LumoCategory::Featured);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(category);
    ASSERT_TRUE(data);
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<LumoCategory>(*data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(), "Storms & Skies");
    EXPECT_EQ(decoded->categoryDescription(), "Big weather");
    EXPECT_EQ(decoded->type(), LumoCategory::Featured);

    auto untyped = platform::KeyedArchiver::archivedDataWithRootObject(std::make_shared<LumoCategorX>());
    ASSERT_TRUE(untyped);
    std::string bytes(untyped->begin(), untyped->end());
    // The name may occur more than once in the archive. The loop ends because the replacement no
    // longer contains the text searched for.
    for (size_t at; (at = bytes.find("LumoCategorX")) != std::string::npos;)
        bytes.replace(at, 12, "LumoCategory");
    auto old = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<LumoCategory>(
        platform::Value::Data(bytes.begin(), bytes.end()));
    ASSERT_TRUE(old);
    // The name shows that the renamed archive was really decoded; without it, the type below could
    // be mistaken for the mark of an empty object.
    EXPECT_EQ(old->name(), "Storms");
    EXPECT_EQ(old->type(), LumoCategory::Nearby);
}

TEST(LumoSettings, StartsOutOfTestModeWithTheSpecifiedLifetime)
{
    platform::TestEnvironment env;
    auto settings = LumoSettings::sharedLumoSettings();
    EXPECT_FALSE(settings->inTestMode());
    EXPECT_EQ(settings->assetLifeInterval(), -5.0);
    settings->setAssetLifeInterval(3600);
    // Asking for the shared settings again must give the same object, so the change is seen there.
    EXPECT_EQ(LumoSettings::sharedLumoSettings()->assetLifeInterval(), 3600);

    // Responses stay in a data source's cache until it drops them.
    platform::Cache cache;
    cache.setCountLimit(5);
    auto response = std::make_shared<LumoResponse>(platform::Value("answer"));
    cache.setObjectForKey(response, "http://127.0.0.1/a");
    // The response ignores requests to discard its content, so the cache must still return the
    // same object afterwards.
    cache.discardContentIfPossible();
    EXPECT_EQ(cache.objectForKey("http://127.0.0.1/a"), response);
    // An exact comparison, which relies on the environment's clock giving the response and the
    // test the same moment.
    EXPECT_EQ(response->createdDate(), platform::Date(env.now()));
}

// Gives each asset test its own environment and an installed store, so LMAsset::asset() and
// LMImage::image() find an application context.
class LumoAssets : public ::testing::Test {
protected:
    void SetUp() override { store = LumoTestStore::install(); }
    std::shared_ptr<LMImage> addImage(
        const std::shared_ptr<LMAsset>& asset, const std::string& size, const std::string& url)
    {
        // The result is used unchecked, so a store must be installed before this is called.
        auto image = LMImage::image();
        image->setResolutionString(size);
        image->setUrl(url);
        asset->addImagesObject(image);
        return image;
    }

    // Declared before the store and so built before it and destroyed after it; the store lives
    // inside this environment.
    platform::TestEnvironment env;
    std::shared_ptr<LumoTestStore> store;
};

TEST_F(LumoAssets, AssetsAreStoredAsTheirClassWithTheirPictureSizes)
{
    auto asset = LMAsset::asset();
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->managedObjectContext(), store->managedObjectContext());
    asset->setTitle(std::string("Funnel cloud"));
    asset->setUploadTime(platform::Date(1700000000));
    addImage(asset, "thumb100X75", "http://127.0.0.1/first.jpg");
    addImage(asset, "thumb320X240", "http://127.0.0.1/medium.jpg");
    // A second picture of a size already present, to settle which of the two a lookup returns.
    addImage(asset, "thumb100X75", "http://127.0.0.1/second.jpg");
    // Before and after saving, the first stored record of a size answers.
    EXPECT_EQ(asset->imageForAssetSizeError("thumb100X75")->url(), "http://127.0.0.1/first.jpg");
    ASSERT_TRUE(store->managedObjectContext()->save());

    // Reads the saved data through a reopened store, so the objects made above cannot answer for
    // it.
    auto relaunched = store->reopen();
    auto stored = relaunched->executeFetchRequest({ LMAsset::kEntityName, std::nullopt });
    ASSERT_EQ(stored->size(), 1u);
    auto storedAsset = std::dynamic_pointer_cast<LMAsset>(stored->front());
    ASSERT_TRUE(storedAsset);
    EXPECT_EQ(storedAsset->title(), "Funnel cloud");
    EXPECT_EQ(storedAsset->uploadTime(), platform::Date(1700000000));
    EXPECT_EQ(storedAsset->images().size(), 3u);
    platform::StoreError error;
    EXPECT_EQ(storedAsset->urlForAssetSizeError("thumb100X75", &error)->absoluteString(), "http://127.0.0.1/first.jpg");
    // Adding the image to the asset also set the image's own link back to the asset, and that link
    // survived the save.
    EXPECT_EQ(storedAsset->imageForAssetSizeError("thumb320X240")->asset(), storedAsset);
    EXPECT_FALSE(storedAsset->imageForAssetSizeError("thumb730X550"));
    EXPECT_FALSE(storedAsset->urlForAssetSizeError("thumb730X550"));
}

TEST_F(LumoAssets, APictureFileGoesOnlyWithTheSavedDeletionOfItsRecordAndOnlyFromItsFolder)
{
    auto asset = LMAsset::asset();
    auto inside = addImage(asset, "thumb100X75", "http://127.0.0.1/a.jpg");
    auto outside = addImage(asset, "thumb160X120", "http://127.0.0.1/b.jpg");
    auto insidePath = LMImage::assetsFolder() / "Funnel-0011223344556677_thumb100X75.jpg";
    auto outsidePath = platform::Sandbox::documents() / "keep.jpg";
    // Starts with the assets folder, but its three steps up lead from Library/Caches/LumoAssets to
    // the home folder and on to Documents/keep.jpg. A check that compared only the beginning of
    // the path would let it through.
    auto escapingPath = LMImage::assetsFolder() / ".." / ".." / ".." / "Documents" / "keep.jpg";
    writePicture(insidePath);
    writePicture(outsidePath);
    inside->setFilePath(insidePath.string());
    outside->setFilePath(escapingPath.string());
    // The records are saved before anything is deleted, so that the deletion below concerns
    // records the store already holds.
    ASSERT_TRUE(store->managedObjectContext()->save());

    // Asking never deletes.
    EXPECT_FALSE(inside->isDeleted());
    EXPECT_TRUE(env.log().contains("LMImage isDeleted 0"));
    EXPECT_TRUE(std::filesystem::exists(insidePath));

    // Deleting the asset takes its picture records along, as the empty fetch at the end shows.
    // Both pictures therefore reach didSaveDeletion, one with a path inside the folder and one
    // outside.
    store->managedObjectContext()->deleteObject(asset);
    ASSERT_TRUE(store->managedObjectContext()->save());
    EXPECT_FALSE(std::filesystem::exists(insidePath));
    EXPECT_TRUE(std::filesystem::exists(outsidePath));
    EXPECT_TRUE(env.log().contains("is not deletable."));
    EXPECT_TRUE(store->reopen()->executeFetchRequest({ LMImage::kEntityName, std::nullopt })->empty());
}

TEST_F(LumoAssets, DeletingOnePictureRecordLeavesItsAsset)
{
    auto asset = LMAsset::asset();
    auto image = addImage(asset, "thumb100X75", "http://127.0.0.1/a.jpg");
    auto path = LMImage::assetsFolder() / "a_thumb100X75.jpg";
    writePicture(path);
    image->setFilePath(path.string());
    ASSERT_TRUE(store->managedObjectContext()->save());

    // The record is marked as deleted at once, but its file must stay until the save, as the
    // deletion is not final before that.
    store->managedObjectContext()->deleteObject(image);
    EXPECT_TRUE(image->isDeleted());
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(store->managedObjectContext()->save());
    EXPECT_FALSE(std::filesystem::exists(path));
    // The asset must drop the deleted picture from its list and still be stored itself.
    EXPECT_TRUE(asset->images().empty());
    EXPECT_EQ(store->reopen()->executeFetchRequest({ LMAsset::kEntityName, std::nullopt })->size(), 1u);
}

TEST(LumoStore, AStoreThatCannotBeAddedIsLoggedAndLeavesAContextWithoutOne)
{
    platform::TestEnvironment env;
    auto path = platform::Sandbox::documents() / LumoStore::kStoreFileName;
    // Has to be written before the store is installed, so that opening the store meets a file that
    // is no database.
    std::ofstream(path) << "this file is not a database, it is plain text and nothing more";
    auto store = LumoTestStore::install();
    EXPECT_TRUE(env.log().contains("could not add persistent store type ["));
    ASSERT_TRUE(store->managedObjectContext());
    // New records need only a context, so making one still works; it is the save that fails for
    // lack of a store.
    EXPECT_TRUE(LMAsset::asset());
    platform::StoreError error;
    EXPECT_FALSE(store->managedObjectContext()->save(&error));
    EXPECT_EQ(error.code, platform::StoreError::NoStore);
}
