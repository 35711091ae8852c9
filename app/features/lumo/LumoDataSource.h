#pragma once

#include "app/features/lumo/LumoDataSourceDelegate.h"
#include "platform/base/Object.h"
#include "platform/location/Location.h"
#include "platform/net/HTTPResponse.h"
#include "platform/net/TransportError.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class LMAsset;
class NRVLocation;

namespace platform {
class Cache;
class HTTPRequestOperation;
class OperationQueue;
class Timer;
} // namespace platform

using LumoAssetList = std::vector<std::shared_ptr<LMAsset>>;
// What a listing asked for: a category name or postal code, a place, or nothing (featured).
using LumoRequestSubject = std::variant<std::monostate, std::string, std::shared_ptr<NRVLocation>>;
using LumoCompletionHandler = std::function<void(const LumoRequestSubject&, const LumoAssetList&)>;
using LumoFailureHandler = std::function<void(const platform::Error&)>;

// The common base of the photo feature's data sources: their shared state and every data-source
// operation, empty here; the subclasses fill in what their service offers.
class LumoDataSource : public platform::Object {
    PLATFORM_OBJECT(LumoDataSource, platform::Object)
public:
    using AssetReadyBlock = std::function<void(const platform::Value& parsed)>;
    using RequestCompletionBlock = std::function<void(const std::optional<platform::HTTPResponse>&,
        const std::string& body, const std::optional<platform::Error>&)>;

    static constexpr size_t kCacheCountLimit = 5;
    static constexpr int kMaximumConcurrentRequests = 3;
    static constexpr double kCacheClearingInterval = 300;
    // Texts of an answer's item longer than this are cut.
    static constexpr size_t kMaximumTextLength = 2048;

    // The picture size names, in order.
    static const std::vector<std::string>& sizeNames();

    // Sets the size names, makes the cache and the request queue and starts the repeating timer
    // that empties the cache, on the run loop of the creating thread.
    LumoDataSource();
    ~LumoDataSource() override;

    std::shared_ptr<LumoDataSourceDelegate> datasourceDelegate() const { return m_datasourceDelegate.lock(); }
    void setDatasourceDelegate(std::weak_ptr<LumoDataSourceDelegate> delegate)
    {
        m_datasourceDelegate = std::move(delegate);
    }
    const std::optional<std::string>& token() const { return m_token; }
    void setToken(std::optional<std::string> token) { m_token = std::move(token); }
    const platform::Value::Array& assets() const { return m_assets; }
    const std::vector<std::string>& assetLinkKeys() const { return m_assetLinkKeys; }
    const std::shared_ptr<platform::Cache>& cache() const { return m_cache; }
    const platform::Value::Dictionary& errorDescription() const { return m_errorDescription; }
    const std::shared_ptr<platform::OperationQueue>& requestQueue() const { return m_requestQueue; }
    const AssetReadyBlock& assetReadyBlock() const { return m_assetReadyBlock; }
    void setAssetReadyBlock(AssetReadyBlock block) { m_assetReadyBlock = std::move(block); }
    const RequestCompletionBlock& requestCompletionBlock() const { return m_requestCompletionBlock; }
    void setRequestCompletionBlock(RequestCompletionBlock block) { m_requestCompletionBlock = std::move(block); }

    void clearCache();

    // A text member of an answer's item (numbers by their text), cut to the kept length at a
    // character boundary; nothing when the member is missing or of another kind.
    static std::optional<std::string> itemText(const platform::Value& item, std::string_view key);

    // A plain request for the address, prepared and not started: its success hands the response
    // and body to `completion`, its failure is logged.
    virtual std::shared_ptr<platform::HTTPRequestOperation> requestForURLCompletionBlockAssetReadyBlock(
        const platform::URL&, RequestCompletionBlock completion,
        AssetReadyBlock assetReady); // requestForURL:completionBlock:assetReadyBlock:

    virtual void handleError(const std::string&) { } // handleError:
    virtual void loginWithUsernameAndPassword(const std::optional<std::string>&, const std::optional<std::string>&) {
    } // loginWithUsername:andPassword:
    virtual void registerUser(const platform::Value::Dictionary&) { } // registerUser:
    virtual void getUserProfile(const std::string&) { } // getUserProfile:
    virtual void getAssetsForUserWithStartAndAmountAssetTypeToken(
        const std::string&, int, int, const std::string&, const std::optional<std::string>&)
    {
    } // getAssetsForUser:withStart:andAmount:assetType:token:
    virtual void getAssetsForUserAssetTypeToken(
        const std::string&, const std::string&, const std::optional<std::string>&)
    {
    } // getAssetsForUser:assetType:token:
    virtual void getPhotosByCategory(const std::string&) { } // getPhotosByCategory:
    virtual void getPhotosByCategoryWithStartAndAmount(const std::string&, int, int) {
    } // getPhotosByCategory:withStart:andAmount:
    virtual void getPhotosByCategoryCompletionHandlerFailure(
        const std::string&, LumoCompletionHandler, LumoFailureHandler)
    {
    } // getPhotosByCategory:completionHandler:failure:
    virtual void getPhotosByCategoryWithStartAndAmountCompletionHandlerFailure(
        const std::string&, int, int, LumoCompletionHandler, LumoFailureHandler)
    {
    } // getPhotosByCategory:withStart:andAmount:completionHandler:failure:
    virtual void getFeaturedAssets() { }
    virtual void getFeaturedAssetsWithStartAndAmount(int, int) { } // getFeaturedAssetsWithStart:andAmount:
    virtual void getFeaturedAssetsWithCompletionHandlerFailure(LumoCompletionHandler, LumoFailureHandler) {
    } // getFeaturedAssetsWithCompletionHandler:failure:
    virtual void getFeaturedAssetsWithCompletionHandlerFailureWithStartAndAmount(
        LumoCompletionHandler, LumoFailureHandler, int, int)
    {
    } // getFeaturedAssetsWithCompletionHandler:failure:withStart:andAmount:
    virtual void getPhotosForLocale(const std::string&) { } // getPhotosForLocale:
    virtual void getPhotosForLocaleWithStartAndAmount(const std::string&, int, int) {
    } // getPhotosForLocale:withStart:andAmount:
    virtual void getPhotosForLocaleCompletionHandlerFailure(
        const std::string&, LumoCompletionHandler, LumoFailureHandler)
    {
    } // getPhotosForLocale:completionHandler:failure:
    virtual void getPhotosForLocaleWithStartAndAmountCompletionHandlerFailure(
        const std::string&, int, int, LumoCompletionHandler, LumoFailureHandler)
    {
    } // getPhotosForLocale:withStart:andAmount:completionHandler:failure:
    virtual void uploadMedia(const platform::Value::Dictionary&) { } // uploadMedia:
    virtual void serviceErrorHasOccurred(const platform::Value&) { } // serviceErrorHasOccurred:
    virtual void assetsForLocation(const platform::Location&) { } // assetsForLocation:
    virtual void assetsForLocationWithStartAndAmount(const platform::Location&, int, int) {
    } // assetsForLocation:withStart:andAmount:
    virtual void assetsForLocationCompletionHandlerFailure(
        const platform::Location&, LumoCompletionHandler, LumoFailureHandler)
    {
    } // assetsForLocation:completionHandler:failure:
    virtual void assetsForLocationWithStartAndAmountCompletionHandlerFailure(
        const platform::Location&, int, int, LumoCompletionHandler, LumoFailureHandler)
    {
    } // assetsForLocation:withStart:andAmount:completionHandler:failure:
    virtual void assetsForNRVLocation(const std::shared_ptr<NRVLocation>&) { } // assetsForNRVLocation:
    virtual void assetsForNRVLocationWithStartAndAmount(const std::shared_ptr<NRVLocation>&, int, int) {
    } // assetsForNRVLocation:withStart:andAmount:
    virtual void assetsForNRVLocationCompletionHandlerFailure(
        const std::shared_ptr<NRVLocation>&, LumoCompletionHandler, LumoFailureHandler)
    {
    } // assetsForNRVLocation:completionHandler:failure:
    virtual void assetsForNRVLocationWithStartAndAmountCompletionHandlerFailure(
        const std::shared_ptr<NRVLocation>&, int, int, LumoCompletionHandler, LumoFailureHandler)
    {
    } // assetsForNRVLocation:withStart:andAmount:completionHandler:failure:

private:
    std::weak_ptr<LumoDataSourceDelegate> m_datasourceDelegate;
    std::optional<std::string> m_token;
    platform::Value::Array m_assets;
    std::vector<std::string> m_assetLinkKeys;
    std::shared_ptr<platform::Cache> m_cache;
    platform::Value::Dictionary m_errorDescription;
    std::shared_ptr<platform::OperationQueue> m_requestQueue;
    AssetReadyBlock m_assetReadyBlock;
    RequestCompletionBlock m_requestCompletionBlock;
    std::shared_ptr<platform::Timer> m_cacheTimer;
};
