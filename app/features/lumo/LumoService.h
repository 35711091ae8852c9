#pragma once

#include "app/features/lumo/LumoDataSource.h"
#include "app/features/lumo/LumoServiceDelegate.h"
#include "app/services/NRVGenericRemoteService.h"
#include "platform/net/Error.h"
#include "platform/net/XMLParser.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreError.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LMAsset;
class LMImage;
class LumoCategory;
class LumoUser;
class NRVLocation;

namespace platform {
class Image;
class OperationQueue;
} // namespace platform

// The entry point of the photo and video feature: it keeps the downloaded category list, asks
// the photo feed and the community-media service for listings, signs members in, registers and
// uploads for them, downloads the pictures of stored assets and removes stored assets. Every
// result goes to its delegate.
class LumoService : public NRVGenericRemoteService,
                    public LumoDataSourceDelegate,
                    public platform::XMLParserDelegate {
    PLATFORM_OBJECT(LumoService, NRVGenericRemoteService)
public:
    // Which listing the latest listing request was for; the first three equal the category types.
    enum Segment : int { Nearby = 0, Featured = 1, Generic = 2, Member = 3 };
    enum AssetType : int { Photo = 0, Video = 2 };

    using Categories = std::vector<std::shared_ptr<LumoCategory>>;
    using DownloadSuccess = std::function<void(const std::shared_ptr<LMAsset>&, const std::shared_ptr<LMImage>&)>;
    using DownloadFailure = std::function<void(const std::shared_ptr<LMAsset>&, const std::optional<platform::Error>&)>;

    static constexpr int kDefaultAmount = 25;
    static constexpr const char* kReturnImageQueueLabel = "com.norvane.returnlmimage";
    static constexpr const char* kErrorDomain = "LumoServiceErrorDomain";
    // A category file larger than this is not read.
    static constexpr uintmax_t kMaximumCategoryFileSize = 1024 * 1024;

    static std::shared_ptr<LumoService> sharedInstance();
    // "photo" for 0, "video" for 2, nothing otherwise.
    static std::optional<std::string> assetTypeStringForType(int); // assetTypeStringForType:

    // Takes the shared data sources and the shared member; `attachDataSources` makes it their
    // delegate once it is owned.
    LumoService();
    void attachDataSources(std::shared_ptr<LumoDataSource> kickapps, std::shared_ptr<LumoDataSource> pv3);

    void loadFromCache(const std::filesystem::path&) override;
    // The list of the last complete parse; safe from any thread.
    std::shared_ptr<const Categories> categories() const;
    void purgeCache();
    void userProfileForUserID(const std::string&) { } // userProfileForUserID:

    std::shared_ptr<LumoServiceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LumoServiceDelegate> delegate) { m_delegate = std::move(delegate); }
    int lumoAssetSegment() const { return m_lumoAssetSegment; }
    const std::shared_ptr<LumoDataSource>& kickapps() const { return m_kickapps; }
    const std::shared_ptr<LumoDataSource>& pv3() const { return m_pv3; }
    const std::shared_ptr<LumoCategory>& selectedCategory() const { return m_selectedCategory; }
    const std::shared_ptr<NRVLocation>& selectedLocation() const { return m_selectedLocation; }
    const std::shared_ptr<LumoUser>& user() const { return m_user; }
    const std::shared_ptr<platform::OperationQueue>& imageDownloadOperationQueue() const
    {
        return m_imageDownloadOperationQueue;
    }

    // Listings: the answers arrive later through the delegate, by the segment of the latest request.
    void assetsForCategoryAssetTypeWithStartAndAmount(const std::shared_ptr<LumoCategory>&, int type, int start,
        int amount); // assetsForCategory:assetType:withStart:andAmount:
    void assetsForCategoryAssetType(const std::shared_ptr<LumoCategory>&, int type); // assetsForCategory:assetType:
    void featuredAssetsWithTypeWithStartAndAmount(
        int type, int start, int amount); // featuredAssetsWithType:withStart:andAmount:
    void featuredAssetsWithType(int type); // featuredAssetsWithType:
    void assetsForNRVLocationAssetTypeWithStartAndAmount(const std::shared_ptr<NRVLocation>&, int type, int start,
        int amount); // assetsForNRVLocation:assetType:withStart:andAmount:
    void assetsForNRVLocationAssetType(
        const std::shared_ptr<NRVLocation>&, int type); // assetsForNRVLocation:assetType:
    void assetsForLocationAssetTypeWithStartAndAmount(
        const platform::Location&, int type, int start, int amount); // assetsForLocation:assetType:withStart:andAmount:
    void assetsForLocationAssetType(const platform::Location&, int type); // assetsForLocation:assetType:
    void assetsForUsernameAssetTypeWithStartAndAmount(
        const std::string& member, int type, int start, int amount); // assetsForUsername:assetType:withStart:andAmount:
    void assetsForUsernameAssetType(const std::string& member, int type); // assetsForUsername:assetType:

    // Forms with handlers: they go to the feed's matching forms and change no remembered subject.
    void assetsForCategoryAssetTypeCompletionHandlerFailure(const std::shared_ptr<LumoCategory>&, int type,
        LumoCompletionHandler, LumoFailureHandler); // assetsForCategory:assetType:completionHandler:failure:
    void assetsForCategoryAssetTypeWithStartAndAmountCompletionHandlerFailure(const std::shared_ptr<LumoCategory>&,
        int type, int start, int amount, LumoCompletionHandler,
        LumoFailureHandler); // assetsForCategory:assetType:withStart:andAmount:completionHandler:failure:
    void featuredAssetsWithTypeCompletionHandlerFailure(
        int type, LumoCompletionHandler, LumoFailureHandler); // featuredAssetsWithType:completionHandler:failure:
    void featuredAssetsWithTypeWithStartAndAmountCompletionHandlerFailure(int type, int start, int amount,
        LumoCompletionHandler,
        LumoFailureHandler); // featuredAssetsWithType:withStart:andAmount:completionHandler:failure:
    void assetsForNRVLocationAssetTypeCompletionHandlerFailure(const std::shared_ptr<NRVLocation>&, int type,
        LumoCompletionHandler, LumoFailureHandler); // assetsForNRVLocation:assetType:completionHandler:failure:
    void assetsForNRVLocationAssetTypeWithStartAndAmountCompletionHandlerFailure(const std::shared_ptr<NRVLocation>&,
        int type, int start, int amount, LumoCompletionHandler,
        LumoFailureHandler); // assetsForNRVLocation:assetType:withStart:andAmount:completionHandler:failure:
    void assetsForLocationAssetTypeCompletionHandlerFailure(const platform::Location&, int type,
        LumoCompletionHandler, LumoFailureHandler); // assetsForLocation:assetType:completionHandler:failure:
    void assetsForUsernameAssetTypeCompletionHandlerFailure(const std::string& member, int type,
        LumoCompletionHandler, LumoFailureHandler); // assetsForUsername:assetType:completionHandler:failure:

    // Account and upload.
    void loginWithUsernameAndPassword(const std::optional<std::string>& username,
        const std::optional<std::string>& password); // loginWithUsername:andPassword:
    void logoutUser();
    bool isAuthorized() const;
    void registerUser(const platform::Value::Dictionary&); // registerUser:
    void uploadMedia(const platform::Value::Dictionary&); // uploadMedia:

    // Pictures and stored assets. The callbacks run on a serial queue of the call's own.
    void downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(const std::shared_ptr<LMAsset>&,
        const std::string& size, DownloadSuccess,
        DownloadFailure); // downloadLMAsset:forAssetSize:withCompletionBlockWithSucess:failure:
    void cancelImageDownloads();
    std::shared_ptr<platform::Image> bestAvailableImageForAsset(const std::shared_ptr<LMAsset>&); // bestAvailableImageForAsset:
    std::optional<std::vector<std::shared_ptr<LMAsset>>> assetsForCategoryError(
        const std::shared_ptr<LumoCategory>&, platform::StoreError* = nullptr); // assetsForCategory:error:
    std::vector<std::shared_ptr<LMAsset>> assetsForLocationError(
        const platform::Location&, platform::StoreError* = nullptr) { return {}; } // assetsForLocation:error:
    std::vector<std::shared_ptr<LMAsset>> assetsForFeaturedError(
        const platform::Value&, platform::StoreError* = nullptr) { return {}; } // assetsForFeatured:error:
    void removeAssetsWithPredicate(const platform::Predicate&); // removeAssetsWithPredicate:
    void removeOldAssets();
    void removeAssetsForCategoryName(const std::string&); // removeAssetsForCategoryName:

    // The data sources' reports.
    void fetchingAssetsSuccessful(const std::vector<std::shared_ptr<LMAsset>>&) override;
    void fetchingAssetsFailed() override { }
    void loginSuccessful(const platform::Value::Dictionary&) override;
    void loginFailed(const platform::Value::Dictionary&) override;
    void uploadSuccessful(const platform::Value&) override;
    void uploadFailed(const std::optional<platform::Value>&) override;

    // The category file's events.
    void parserDidStartDocument(platform::XMLParser&) override;
    void parserDidEndDocument(platform::XMLParser&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string&, const std::string&, const platform::XMLAttributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(
        platform::XMLParser&, const std::string&, const std::string&, const std::string&) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override;

private:
    std::weak_ptr<LumoService> weakSelf();

    std::atomic<int> m_lumoAssetSegment { Nearby };
    std::shared_ptr<LumoDataSource> m_kickapps;
    std::shared_ptr<LumoDataSource> m_pv3;
    mutable std::mutex m_categoriesLock;
    std::shared_ptr<const Categories> m_categories;
    std::shared_ptr<LumoCategory> m_parsedLumoCategory;
    bool m_parsingCategory { false };
    std::weak_ptr<LumoServiceDelegate> m_delegate;
    std::shared_ptr<LumoCategory> m_selectedCategory;
    std::shared_ptr<NRVLocation> m_selectedLocation;
    std::shared_ptr<LumoUser> m_user;
    std::shared_ptr<platform::OperationQueue> m_imageDownloadOperationQueue;
    std::optional<Categories> m_XMLCategories;
    // One parse at a time: the parse's fields belong to it.
    std::mutex m_loadLock;
    std::atomic<bool> m_hasReplacedDamagedFile { false };
};
