/*
 * Asks the photo feed for a listing, turns the items whose links are not stored yet into records,
 * and tells the listeners how it went. The listing methods build an address and pass it to
 * requestFeed, which sends it and brings the parsed answer to the main queue. There
 * handleAssetData drops the known links, has parseLumoDictionary build the records, saves them
 * together and informs the delegate; the caller's own handlers run after the delegate. A pending
 * request refers to the data source weakly, so once the object is gone its answer is dropped and
 * no handler runs. The object must be owned by a shared_ptr, because requestFeed calls
 * shared_from_this.
 */
#include "app/features/lumo/PV3DataSource.h"

#include "app/data/NRVLocation.h"
#include "app/datasource/PV3JSONDatasource.h"
#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoResponse.h"
#include "app/features/lumo/LumoStore.h"
#include "app/services/NRVMainBundle.h"
#include "kzcore/foundation/NSStringKZ.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/base/StableHash.h"
#include "platform/foundation/Cache.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/JSONRequestOperation.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/values/JSON.h"
#include "platform/values/NumberText.h"

#include <set>

namespace {

// For a request that itself succeeded but whose JSON was not a list of items; a failed request
// passes on the error it already has.
platform::Error answerError(const std::string& description, const std::string& url)
{
    return platform::URLError::make(platform::URLError::BadServerResponse, description, url);
}

} // namespace

// The instance is made as a shared_ptr, which requestFeed needs to take its weak reference.
std::shared_ptr<PV3DataSource> PV3DataSource::sharedInstance()
{
    return platform::singletonMadeOnce<PV3DataSource>([] { return std::make_shared<PV3DataSource>(); });
}

// Makes the pictures' folder ready and installs the two blocks that take a raw response body
// through parsing and caching to handleAssetData.
PV3DataSource::PV3DataSource()
{
    auto folder = LMImage::assetsFolder();
    auto fileManager = platform::FileManager::defaultManager();
    if (!fileManager->fileExistsAtPath(folder)) {
        platform::logFormat("creating %@", folder.string());
        platform::FileError error;
        // A folder that can't be made is only logged; listings can still be requested and stored
        // without it.
        if (!fileManager->createDirectoryAtPathWithIntermediateDirectories(folder, true, &error))
            platform::logFormat("could not create directory (%@) [%@]", folder.string(), error.description);
    }
    // The blocks live in this object, so they may use it.
    setAssetReadyBlock([this](const platform::Value& parsed) { handleAssetData(parsed); });
    // A request error or a body that is not JSON ends here, before anything is cached or stored. A
    // parsed answer is cached under the address of its response and then handed to the ready
    // block; without a response address it skips the cache but is still handed on.
    setRequestCompletionBlock([this](const std::optional<platform::HTTPResponse>& response, const std::string& body,
                                  const std::optional<platform::Error>& error) {
        if (error)
            return;
        auto parsed = platform::JSON::parse(body);
        if (!parsed)
            return;
        if (response && response->url)
            cache()->setObjectForKey(std::make_shared<LumoResponse>(*parsed), response->url->absoluteString());
        if (auto& ready = assetReadyBlock())
            ready(*parsed);
    });
}

std::optional<std::string> PV3DataSource::feedBaseURL()
{
    // Only the first entry of the host list is used. A missing key, a value that is not a list, an
    // empty list and an empty or non-text first entry all give nothing, and the three address
    // builders then give nothing too.
    auto hosts = NRVMainBundle::objectForInfoDictionaryKey(PV3JSONDatasource::kServerHostsKey);
    const platform::Value::Array* list = hosts ? hosts->array() : nullptr;
    auto host = list && !list->empty() ? (*list)[0].stringValue() : std::nullopt;
    if (!host || host->empty())
        return std::nullopt;
    return "http://" + *host + "/kzdata";
}

// The name is escaped because it sits inside the query: "Snow & Ice" becomes "Snow%20%26%20Ice",
// so its "&" can't begin another parameter.
std::optional<platform::URL> PV3DataSource::categoryURL(const std::string& name, int start, int end)
{
    auto base = feedBaseURL();
    if (!base)
        return std::nullopt;
    return platform::URL::create(platform::format(
        "%@/photo/get.js?category=%@&start=%d&end=%d", *base, NSStringKZ::urlEncoded(name), start, end));
}

// Here the postal code is part of the path, so a slash in it must be escaped as well: "../x"
// becomes "..%2Fx" and stays one path segment.
std::optional<platform::URL> PV3DataSource::placeURL(const std::string& postalCode, int start, int end)
{
    auto base = feedBaseURL();
    if (!base)
        return std::nullopt;
    return platform::URL::create(platform::format(
        "%@/photo/%@.js?start=%d&end=%d", *base, platform::percentEscapeURIComponent(postalCode), start, end));
}

std::optional<platform::URL> PV3DataSource::featuredURL(int start, int end)
{
    auto base = feedBaseURL();
    if (!base)
        return std::nullopt;
    return platform::URL::create(platform::format("%@/photo/get.js?featured=true&start=%d&end=%d", *base, start, end));
}

// Depends on nothing but its three arguments and the pictures' folder, so the same picture gets
// the same path each time. The title only makes the name readable; the hash of the address tells
// pictures with equal titles apart.
std::filesystem::path PV3DataSource::picturePath(
    const std::optional<std::string>& title, const std::string& sizeName, const std::optional<std::string>& url)
{
    // A missing title reads as formatting shows a missing value.
    std::string compact;
    // Only the space character is dropped, so "Storm Cloud" and "StormCloud" give the same
    // readable part.
    for (char c : title.value_or("(null)")) {
        if (c != ' ')
            compact += c;
    }
    // Long titles are cut; the hash keeps the name unique.
    std::string name = platform::safeFileName(compact).substr(0, 120);
    // Sixteen hexadecimal digits and the terminating zero. The zero padding keeps the hash at a
    // fixed width.
    char hash[17];
    snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(platform::stableHash(url.value_or(""))));
    return LMImage::assetsFolder()
        / platform::format("%@-%@_%@.jpg", name, std::string(hash), platform::safeFileName(sizeName));
}

void PV3DataSource::getPhotosByCategory(const std::string& name)
{
    requestFeed(categoryURL(name, 0, kDefaultAmount), name, nullptr, nullptr);
}

void PV3DataSource::getPhotosByCategoryWithStartAndAmount(const std::string& name, int start, int amount)
{
    // The feed takes an end position, not a count: start 50 with amount 25 asks for start=50 and
    // end=75.
    requestFeed(categoryURL(name, start, start + amount), name, nullptr, nullptr);
}

void PV3DataSource::getPhotosByCategoryCompletionHandlerFailure(
    const std::string& name, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    // The name goes along as the subject, which requestFeed hands back to the completion handler
    // so that the caller can tell which listing was answered.
    requestFeed(categoryURL(name, 0, kDefaultAmount), name, std::move(completion), std::move(failure));
}

void PV3DataSource::getPhotosByCategoryWithStartAndAmountCompletionHandlerFailure(
    const std::string& name, int start, int amount, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    // These forms ask for the amount itself as the end.
    requestFeed(categoryURL(name, start, amount), name, std::move(completion), std::move(failure));
}

void PV3DataSource::getPhotosForLocale(const std::string& postalCode)
{
    requestFeed(placeURL(postalCode, 0, kDefaultAmount), postalCode, nullptr, nullptr);
}

void PV3DataSource::getPhotosForLocaleWithStartAndAmount(const std::string& postalCode, int start, int amount)
{
    requestFeed(placeURL(postalCode, start, start + amount), postalCode, nullptr, nullptr);
}

void PV3DataSource::getPhotosForLocaleCompletionHandlerFailure(
    const std::string& postalCode, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    requestFeed(placeURL(postalCode, 0, kDefaultAmount), postalCode, std::move(completion), std::move(failure));
}

void PV3DataSource::getPhotosForLocaleCompletionHandlerFailureWithStartAndAmount(
    const std::string& postalCode, LumoCompletionHandler completion, LumoFailureHandler failure, int start, int amount)
{
    requestFeed(placeURL(postalCode, start, amount), postalCode, std::move(completion), std::move(failure));
}

void PV3DataSource::getFeaturedAssets()
{
    // A featured listing belongs to no category or place, so its subject is the empty alternative,
    // std::monostate.
    requestFeed(featuredURL(0, kDefaultAmount), std::monostate(), nullptr, nullptr);
}

void PV3DataSource::getFeaturedAssetsWithStartAndAmount(int start, int amount)
{
    requestFeed(featuredURL(start, start + amount), std::monostate(), nullptr, nullptr);
}

void PV3DataSource::getFeaturedAssetsWithCompletionHandlerFailure(
    LumoCompletionHandler completion, LumoFailureHandler failure)
{
    requestFeed(featuredURL(0, kDefaultAmount), std::monostate(), std::move(completion), std::move(failure));
}

void PV3DataSource::getFeaturedAssetsWithCompletionHandlerFailureWithStartAndAmount(
    LumoCompletionHandler completion, LumoFailureHandler failure, int start, int amount)
{
    requestFeed(featuredURL(start, amount), std::monostate(), std::move(completion), std::move(failure));
}

void PV3DataSource::assetsForNRVLocationCompletionHandlerFailure(
    const std::shared_ptr<NRVLocation>& location, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    auto postalCode = location ? location->postalCode() : std::nullopt;
    // The subject is the location object itself, not its postal code, so the completion handler
    // gets back the same pointer the caller passed in.
    requestFeed(
        placeURL(postalCode.value_or(""), 0, kDefaultAmount), location, std::move(completion), std::move(failure));
}

void PV3DataSource::assetsForNRVLocationWithStartAndAmountCompletionHandlerFailure(
    const std::shared_ptr<NRVLocation>& location, int, int, LumoCompletionHandler completion,
    LumoFailureHandler failure)
{
    // The place listings always ask for the first 50.
    assetsForNRVLocationCompletionHandlerFailure(location, std::move(completion), std::move(failure));
}

std::shared_ptr<platform::HTTPRequestOperation> PV3DataSource::requestForURLCompletionBlockAssetReadyBlock(
    const platform::URL& url, RequestCompletionBlock, AssetReadyBlock)
{
    // Without handlers the outcome is heard by the delegate alone, and requestFeed does not cache
    // the answer.
    return requestFeed(url, std::monostate(), nullptr, nullptr);
}

// For failures that never reach handleAssetData: a missing address or a failed request. An answer
// refused by handleAssetData must not come through here as well, since that method has already
// told the delegate and it would hear the same failure twice.
void PV3DataSource::reportFailure(const LumoFailureHandler& failure, const platform::Error& error)
{
    if (auto delegate = datasourceDelegate())
        delegate->fetchingAssetsFailed();
    if (failure)
        failure(error);
}

// Common end of the listing methods. Gives back the started operation, or null when there is no
// address; in that case the failure is still reported, but later.
std::shared_ptr<platform::HTTPRequestOperation> PV3DataSource::requestFeed(const std::optional<platform::URL>& url,
    LumoRequestSubject subject, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    std::weak_ptr<PV3DataSource> weakSelf = std::static_pointer_cast<PV3DataSource>(shared_from_this());
    if (!url) {
        platform::logFormat(
            "Configuration error: the Info.plist names no weather-data host (%@); no photos will be requested",
            PV3JSONDatasource::kServerHostsKey);
        // Heard on the next turn, as an answer would be.
        platform::dispatchAsync(platform::DispatchQueue::main(), [weakSelf, failure] {
            if (auto self = weakSelf.lock())
                self->reportFailure(failure,
                    platform::URLError::make(platform::URLError::BadURL, "No photo feed address.", ""));
        });
        return nullptr;
    }
    platform::logFormat("requesting %@", url->absoluteString());
    platform::HTTPRequest request(*url);
    request.setTimeoutInterval(kRequestTimeout);
    std::string address = url->absoluteString();
    auto operation = platform::JSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
        std::move(request),
        [weakSelf, subject, completion, failure, address](
            const platform::HTTPRequest&, const platform::HTTPResponse&, const platform::Value& json) {
            // The store work, the delegate call and the handlers are moved to the main queue
            // together. The lambda keeps its own copies of the JSON and the handlers, as the
            // operation's callback has returned by the time it runs.
            platform::dispatchAsync(
                platform::DispatchQueue::main(), [weakSelf, subject, completion, failure, address, json] {
                    auto self = weakSelf.lock();
                    if (!self)
                        return;
                    auto stored = self->handleAssetData(json);
                    if (!stored) {
                        // The delegate was already told inside handleAssetData, so only the
                        // caller's handler is left to call. The message is the "text" of the error
                        // object, or the general one when there is none.
                        if (failure)
                            failure(
                                answerError(json.optionalString("text").value_or("Error getting images."), address));
                        return;
                    }
                    if (completion) {
                        // The whole answer is cached, not just the new items, and before the
                        // handler runs, so the handler can already find it under the request's
                        // address.
                        self->cache()->setObjectForKey(std::make_shared<LumoResponse>(json), address);
                        completion(subject, *stored);
                    }
                });
        },
        [weakSelf, failure](const platform::HTTPRequest&, const std::optional<platform::HTTPResponse>&,
            const platform::Error& error, const std::optional<platform::Value>&) {
            if (auto self = weakSelf.lock())
                self->reportFailure(failure, error);
        });
    operation->start();
    return operation;
}

// Works in a fixed order: refuse anything but a list, ask the store which links it has, pick the
// new items, build their records, save, report. An empty result means a valid answer with nothing
// new; no result means a failure already reported to the delegate.
std::optional<LumoAssetList> PV3DataSource::handleAssetData(const platform::Value& answer)
{
    // The feed answers with an object instead of a list when it has an error to tell, and its
    // "text" is the message.
    if (answer.isDictionary()) {
        handleError(answer.optionalString("text").value_or("Error getting images."));
        if (auto delegate = datasourceDelegate())
            delegate->fetchingAssetsFailed();
        return std::nullopt;
    }
    if (!answer.isArray()) {
        handleError("Error getting images.");
        if (auto delegate = datasourceDelegate())
            delegate->fetchingAssetsFailed();
        return std::nullopt;
    }

    // The links are gathered first so that one query covers the whole answer instead of one query
    // for each item.
    std::vector<platform::Value> links;
    for (auto& item : *answer.array()) {
        if (auto link = item.optionalString("link"))
            links.emplace_back(*link);
    }
    std::set<std::string> storedLinks;
    auto context = LumoStore::applicationContext();
    // Filled in beforehand so that the log line below has a reason to show when there is no
    // context and no query ran.
    platform::StoreError error { platform::StoreError::NoStore, "The application has no store." };
    auto stored = context
        ? context->executeFetchRequest({ LMAsset::kEntityName, platform::Predicate::in("link", links) }, &error)
        : std::nullopt;
    if (!stored)
        platform::logFormat("error fetching assets: %@", error.description);
    for (auto& object : stored.value_or(std::vector<std::shared_ptr<platform::ManagedObject>>())) {
        if (auto link = object->stringForKey("link"))
            storedLinks.insert(*link);
    }
    // An item repeated within one answer is stored once, too.
    std::vector<const platform::Value*> newItems;
    for (auto& item : *answer.array()) {
        if (!item.isDictionary())
            continue;
        auto link = item.optionalString("link");
        // The set holds the stored links and grows with each item taken, so one failed insert
        // covers both a stored link and a repeat: with link 2 stored, the links 1, 2, 1 leave just
        // the first item. Items without a link can't be compared and are kept.
        if (link && !storedLinks.insert(*link).second)
            continue;
        newItems.push_back(&item);
    }

    LumoAssetList assets;
    auto queue = platform::DispatchQueue::createSerial(kHandleAssetQueueLabel);
    // sync returns only after the block has run, so the captured references stay valid and the
    // list is complete before the save. The records keep the order of the answer.
    queue->sync([&] {
        for (auto* item : newItems) {
            if (auto asset = parseLumoDictionary(*item))
                assets.push_back(asset);
        }
    });
    // One save for the whole answer. A failed save is logged, and the records are still reported.
    if (context && !context->save(&error))
        platform::logFormat("error saving assets: [%@]", error.description);
    // Called with an empty list too, so a listener waiting for an answer hears one even when each
    // item was known.
    if (auto delegate = datasourceDelegate())
        delegate->fetchingAssetsSuccessful(assets);
    return assets;
}

// Does not check for an existing record with the same link; handleAssetData filters before calling
// it. Null when no record could be made, and the caller then leaves the item out.
std::shared_ptr<LMAsset> PV3DataSource::parseLumoDictionary(const platform::Value& item)
{
    auto asset = LMAsset::asset();
    if (!asset)
        return nullptr;
    asset->setLink(itemText(item, "link"));
    asset->setType(itemText(item, "mediaType"));
    asset->setTitle(itemText(item, "title"));
    // The fraction is cut off and values beyond 64 bits are clamped: 1718000000.75 becomes
    // 1718000000. If the value is missing or not a number, the upload time is left unset.
    if (auto seconds = item.find("uploadTime"); seconds && seconds->isNumber())
        asset->setUploadTime(
            platform::Date(static_cast<double>(platform::int64OfReal(seconds->doubleValue().value_or(0)))));
    asset->setUserID(itemText(item, "creatorID"));
    asset->setCategory(itemText(item, "category"));
    asset->setCreatedBy(itemText(item, "createdBy"));
    asset->setLocID(itemText(item, "locId"));
    asset->setLocType(itemText(item, "locType"));
    asset->setCountry(itemText(item, "country"));
    asset->setState(itemText(item, "state"));
    asset->setCity(itemText(item, "city"));
    asset->setDma(itemText(item, "dma"));
    asset->setUserDescription(itemText(item, "description"));
    asset->setDateAdded(platform::Date::now());
    // One picture record for each size key, also when the item has no address for that size.
    for (auto& size : assetLinkKeys()) {
        auto image = LMImage::image();
        if (!image)
            continue;
        auto url = itemText(item, size);
        image->setUrl(url);
        image->setResolutionString(size);
        // Uses the title set on the asset above, so the title must be set before this loop.
        image->setFilePath(picturePath(asset->title(), size, url).string());
        asset->addImagesObject(image);
    }
    return asset;
}
