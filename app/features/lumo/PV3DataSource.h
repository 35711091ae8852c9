#pragma once

#include "app/features/lumo/LumoDataSource.h"

#include <cstdint>
#include <filesystem>
#include <optional>

// The client of the photo feed of the weather-data service: photos by category, by postal code
// and featured. Every new item is stored as an asset with its five picture sizes and the stored
// records are reported to the delegate (and to the caller's completion handler where one is
// given); every failure is reported too.
class PV3DataSource : public LumoDataSource {
    PLATFORM_OBJECT(PV3DataSource, LumoDataSource)
public:
    static constexpr double kRequestTimeout = 30;
    static constexpr int kDefaultAmount = 50;
    static constexpr const char* kHandleAssetQueueLabel = "com.norvane.handleassetqueue";

    static std::shared_ptr<PV3DataSource> sharedInstance();
    // Creates the pictures' folder when it is missing.
    PV3DataSource();

    uint32_t imagesDownloaded() const { return m_imagesDownloaded; }

    // "http://<production host>/kzdata"; nothing when the Info.plist names no host.
    static std::optional<std::string> feedBaseURL();
    // The addresses of the three listings; values are escaped as URI components.
    static std::optional<platform::URL> categoryURL(const std::string& name, int start, int end);
    static std::optional<platform::URL> placeURL(const std::string& postalCode, int start, int end);
    static std::optional<platform::URL> featuredURL(int start, int end);
    // The file of one picture size: the title without blanks made safe, "-" and a hash of the
    // picture's address, so items never share a file; always inside the pictures' folder.
    static std::filesystem::path picturePath(
        const std::optional<std::string>& title, const std::string& sizeName, const std::optional<std::string>& url);

    void getPhotosByCategory(const std::string&) override;
    void getPhotosByCategoryWithStartAndAmount(const std::string&, int start, int amount) override;
    void getPhotosByCategoryCompletionHandlerFailure(
        const std::string&, LumoCompletionHandler, LumoFailureHandler) override;
    void getPhotosByCategoryWithStartAndAmountCompletionHandlerFailure(
        const std::string&, int start, int amount, LumoCompletionHandler, LumoFailureHandler) override;
    void getPhotosForLocale(const std::string&) override;
    void getPhotosForLocaleWithStartAndAmount(const std::string&, int start, int amount) override;
    void getPhotosForLocaleCompletionHandlerFailure(
        const std::string&, LumoCompletionHandler, LumoFailureHandler) override;
    void getPhotosForLocaleCompletionHandlerFailureWithStartAndAmount(const std::string&, LumoCompletionHandler,
        LumoFailureHandler, int start, int amount); // getPhotosForLocale:completionHandler:failure:withStart:andAmount:
    void getFeaturedAssets() override;
    void getFeaturedAssetsWithStartAndAmount(int start, int amount) override;
    void getFeaturedAssetsWithCompletionHandlerFailure(LumoCompletionHandler, LumoFailureHandler) override;
    void getFeaturedAssetsWithCompletionHandlerFailureWithStartAndAmount(
        LumoCompletionHandler, LumoFailureHandler, int start, int amount) override;
    void assetsForNRVLocationCompletionHandlerFailure(
        const std::shared_ptr<NRVLocation>&, LumoCompletionHandler, LumoFailureHandler) override;
    void assetsForNRVLocationWithStartAndAmountCompletionHandlerFailure(
        const std::shared_ptr<NRVLocation>&, int start, int amount, LumoCompletionHandler, LumoFailureHandler) override;

    // Sends the feed request at once; every answer goes through `handleAssetData`.
    std::shared_ptr<platform::HTTPRequestOperation> requestForURLCompletionBlockAssetReadyBlock(
        const platform::URL&, RequestCompletionBlock, AssetReadyBlock) override;

    // Stores the new items of a list answer and reports them; nothing for an error object or an
    // answer of another kind (reported as a failure).
    std::optional<LumoAssetList> handleAssetData(const platform::Value&); // handleAssetData:
    // One item as a new asset with its five picture records.
    std::shared_ptr<LMAsset> parseLumoDictionary(const platform::Value& item); // parseLumoDictionary:

private:
    std::shared_ptr<platform::HTTPRequestOperation> requestFeed(
        const std::optional<platform::URL>&, LumoRequestSubject, LumoCompletionHandler, LumoFailureHandler);
    void reportFailure(const LumoFailureHandler&, const platform::Error&);

    uint32_t m_imagesDownloaded { 0 };
};
