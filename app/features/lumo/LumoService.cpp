/*
 * Passes photo listings, sign-in, registration and uploads to two data sources, and hands their
 * reports on to a delegate. A category, featured or place listing without handlers first notes its
 * segment, and fetchingAssetsSuccessful later uses the segment to choose the delegate call;
 * listings with handlers answer through those instead. Categories are parsed from a file into a
 * working list and then published as a whole. Pictures are downloaded, checked and written on a
 * serial queue made for the call. The data sources must be attached before the first request, as
 * they are used unchecked.
 */
#include "app/features/lumo/LumoService.h"

#include "app/data/NRVLocation.h"
#include "app/features/lumo/KickAppsDataSource.h"
#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoCategory.h"
#include "app/features/lumo/LumoSettings.h"
#include "app/features/lumo/LumoStore.h"
#include "app/features/lumo/LumoUser.h"
#include "app/features/lumo/PV3DataSource.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/WholePicture.h"
#include "platform/intl/UnicodeText.h"
#include "platform/location/Geocoder.h"
#include "platform/net/DataRequestOperation.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/AlertView.h"

#include <algorithm>

namespace {

// The same names as LumoDataSource::sizeNames(), largest first. A size added there must be added
// here too, or bestAvailableImageForAsset will not show its pictures.
const std::vector<std::string>& bestSizeNames()
{
    static const std::vector<std::string> names { "thumb730X550", "thumb420X315", "thumb320X240", "thumb160X120",
        "thumb100X75" };
    return names;
}

platform::Error serviceError(int code, std::string description)
{
    return platform::Error::make(LumoService::kErrorDomain, code, std::move(description));
}

bool isHTTPAddress(const std::optional<std::string>& address)
{
    // A missing address or one that does not parse ends up with an empty scheme and is refused.
    // The scheme is compared in lower case, so "HTTPS" passes as well.
    auto url = address ? platform::URL::create(*address) : std::nullopt;
    auto scheme = url ? platform::lowercaseString(url->scheme().value_or("")) : std::string();
    return scheme == "http" || scheme == "https";
}

// The picture of a stored file when it is whole. A file that is not (damaged since it was written)
// is removed: the picture then counts as not stored and is fetched again when it is asked for.
std::optional<platform::PixelBuffer> storedPictureAt(const std::string& path)
{
    auto files = platform::FileManager::defaultManager();
    auto bytes = files->contentsAtPath(path);
    auto pixels = bytes ? platform::decodeWholePicture(*bytes) : std::nullopt;
    if (!pixels) {
        platform::logFormat("Stored picture %@ is not a whole picture; removed to be fetched again", path);
        files->removeItemAtPath(path);
    }
    return pixels;
}

// Keeps the order of the objects and drops those that are not LMAsset, so the result can be
// shorter than the input.
std::vector<std::shared_ptr<LMAsset>> asAssets(const std::vector<std::shared_ptr<platform::ManagedObject>>& objects)
{
    std::vector<std::shared_ptr<LMAsset>> assets;
    for (auto& object : objects) {
        if (auto asset = std::dynamic_pointer_cast<LMAsset>(object))
            assets.push_back(asset);
    }
    return assets;
}

} // namespace

std::shared_ptr<LumoService> LumoService::sharedInstance()
{
    return platform::singletonMadeOnce<LumoService>([] {
        auto service = makeService<LumoService>();
        // Attached after the service is made, because attaching hands out a shared pointer to the
        // service as the sources' delegate.
        service->attachDataSources(KickAppsDataSource::sharedInstance(), PV3DataSource::sharedInstance());
        return service;
    });
}

// Types other than Photo and Video give nothing here, whereas the member listings treat every type
// but Video as photo.
std::optional<std::string> LumoService::assetTypeStringForType(int type)
{
    static const std::string photo = "photo";
    static const std::string video = "video";
    if (type == Photo)
        return photo;
    if (type == Video)
        return video;
    return std::nullopt;
}

LumoService::LumoService()
    : m_categories(std::make_shared<const Categories>())
    , m_user(LumoUser::sharedInstance())
    , m_imageDownloadOperationQueue(platform::OperationQueue::create("LumoService image downloads"))
{
}

std::weak_ptr<LumoService> LumoService::weakSelf() { return sharedAs<LumoService>(); }

void LumoService::attachDataSources(std::shared_ptr<LumoDataSource> kickapps, std::shared_ptr<LumoDataSource> pv3)
{
    m_kickapps = std::move(kickapps);
    m_pv3 = std::move(pv3);
    // The sources get a weak pointer, so they do not keep the service alive while the service
    // holds them.
    std::weak_ptr<LumoDataSourceDelegate> self = std::static_pointer_cast<LumoDataSourceDelegate>(sharedAs<LumoService>());
    for (auto& dataSource : { m_kickapps, m_pv3 }) {
        if (dataSource)
            dataSource->setDatasourceDelegate(self);
    }
    m_selectedCategory = nullptr;
}

// MARK: Categories

void LumoService::loadFromCache(const std::filesystem::path& path)
{
    bool isReplaced = false;
    {
        // Held for the whole parse, since the parser's callbacks fill the working members
        // m_XMLCategories, m_parsedLumoCategory and m_parsingCategory, and two loads at once would
        // mix their categories. Readers of the published list use another lock and do not wait for
        // the parse.
        std::lock_guard lock(m_loadLock);
        auto size = platform::FileManager::defaultManager()->fileSizeAtPath(path);
        // A file of exactly the maximum size is still read. When the size cannot be found out, the
        // file goes to the parser, which then decides.
        if (size && *size > kMaximumCategoryFileSize) {
            platform::logFormat("The category file %@ is larger than %lu bytes; it is not read", path.string(),
                static_cast<unsigned long>(kMaximumCategoryFileSize));
        } else {
            auto parser = platform::XMLParser::createWithContentsOfFile(path);
            parser.setDelegate(std::static_pointer_cast<platform::XMLParserDelegate>(sharedAs<LumoService>()));
            // The exchange reads and sets the flag in one step, so once a damaged file has been
            // dealt with, a later failure does not start another replacement while the flag is
            // set.
            if (parser.parse())
                platform::logFormat("Lumo categories loaded: %lu", static_cast<unsigned long>(categories()->size()));
            else if (!m_hasReplacedDamagedFile.exchange(true))
                isReplaced = replaceDamagedCachedFile(path, "the document does not parse");
            // A damaged file never reached the document's end, so the last list stands.
            m_XMLCategories.reset();
            // A parse that broke off inside a category leaves these set; clearing them keeps the
            // half-read category out of the next load.
            m_parsedLumoCategory = nullptr;
            m_parsingCategory = false;
        }
    }
    // The first copy put in the damaged file's place is read at once when no list is in force yet.
    if (isReplaced && !categories()) {
        loadFromCache(path);
        return;
    }
    // Ready means that loading is over, not that it worked: a file that was too large or did not
    // parse ends here too, with the earlier list unchanged.
    setReady(true);
}

// Returns a snapshot. The list is const and a load replaces the pointer rather than the content,
// so a caller can go on reading its copy without a lock while a new list is published.
std::shared_ptr<const LumoService::Categories> LumoService::categories() const
{
    std::lock_guard lock(m_categoriesLock);
    return m_categories;
}

// Parsing fills a list of its own, so the published one stays usable until the document has been
// read to its end.
void LumoService::parserDidStartDocument(platform::XMLParser&) { m_XMLCategories = Categories(); }

void LumoService::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const platform::XMLAttributes& attributes)
{
    // A child element inside a category drops it.
    m_parsingCategory = false;
    if (elementName != "category")
        return;
    m_parsingCategory = true;
    m_parsedLumoCategory = std::make_shared<LumoCategory>();
    // A missing or unknown type is logged and the category is kept, with the Generic type that a
    // new LumoCategory starts with.
    auto type = attributes.valueForName("type");
    if (type == "generic")
        m_parsedLumoCategory->setType(LumoCategory::Generic);
    else if (type == "nearby")
        m_parsedLumoCategory->setType(LumoCategory::Nearby);
    else if (type == "featured")
        m_parsedLumoCategory->setType(LumoCategory::Featured);
    else
        platform::logFormat("Invalid type [%@] for Lumo Category", type.value_or("(null)"));
}

void LumoService::parserFoundCharacters(platform::XMLParser&, const std::string& text)
{
    // The parser reports a name in pieces split at each entity ("A ", "&", " B"); all of them
    // make the name.
    if (!m_parsingCategory || !m_parsedLumoCategory)
        return;
    // Pieces are appended just as they come, so white space inside the element becomes part of the
    // name.
    m_parsedLumoCategory->setName(m_parsedLumoCategory->name().value_or("") + text);
}

void LumoService::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string&, const std::string&, const std::string&)
{
    // Runs at the end of every element, not just of categories. For a category holding a child
    // element, the child's start has cleared the flag, so neither the child's end nor the
    // category's own end adds anything.
    if (m_parsingCategory && m_parsedLumoCategory && m_XMLCategories)
        m_XMLCategories->push_back(m_parsedLumoCategory);
    m_parsedLumoCategory = nullptr;
    m_parsingCategory = false;
}

void LumoService::parserDidEndDocument(platform::XMLParser&)
{
    m_parsingCategory = false;
    // Copied before the lock is taken, so the lock covers no more than the change of the pointer.
    auto parsed = std::make_shared<const Categories>(m_XMLCategories.value_or(Categories()));
    {
        std::lock_guard lock(m_categoriesLock);
        m_categories = std::move(parsed);
    }
    m_XMLCategories.reset();
}

void LumoService::purgeCache()
{
    // Asks for the assets added before now and leaves them as they are.
    if (auto context = LumoStore::applicationContext())
        context->executeFetchRequest(
            { LMAsset::kEntityName, platform::Predicate::lessThan("dateAdded", platform::Value(platform::Date::now())) });
}

// MARK: Listings

void LumoService::assetsForCategoryAssetTypeWithStartAndAmount(
    const std::shared_ptr<LumoCategory>& category, int, int start, int amount)
{
    // The segment and the category are set before the request goes out, because the report brings
    // the assets alone and fetchingAssetsSuccessful reads the rest from these members.
    m_lumoAssetSegment = Generic;
    m_selectedCategory = category;
    m_pv3->getPhotosByCategoryWithStartAndAmount(category ? category->name().value_or("") : "", start, amount);
}

void LumoService::assetsForCategoryAssetType(const std::shared_ptr<LumoCategory>& category, int type)
{
    // The short forms ask for the first page: they start at 0 with the default amount.
    assetsForCategoryAssetTypeWithStartAndAmount(category, type, 0, kDefaultAmount);
}

void LumoService::featuredAssetsWithTypeWithStartAndAmount(int, int start, int amount)
{
    m_lumoAssetSegment = Featured;
    m_pv3->getFeaturedAssetsWithStartAndAmount(start, amount);
}

void LumoService::featuredAssetsWithType(int type) { featuredAssetsWithTypeWithStartAndAmount(type, 0, kDefaultAmount); }

void LumoService::assetsForNRVLocationAssetTypeWithStartAndAmount(
    const std::shared_ptr<NRVLocation>& location, int, int start, int amount)
{
    // The delegate later gets this location object back, while the data source is asked by its
    // postal code.
    m_lumoAssetSegment = Nearby;
    m_selectedLocation = location;
    m_pv3->getPhotosForLocaleWithStartAndAmount(
        location ? location->postalCode().value_or("") : std::string(), start, amount);
}

void LumoService::assetsForNRVLocationAssetType(const std::shared_ptr<NRVLocation>& location, int type)
{
    assetsForNRVLocationAssetTypeWithStartAndAmount(location, type, 0, kDefaultAmount);
}

// Turns the coordinates into a postal code first, and asks for photos only once the geocoder has
// answered. Without a geocoder, or on an error or an empty answer, no request is made and the
// delegate hears nothing.
void LumoService::assetsForLocationAssetTypeWithStartAndAmount(
    const platform::Location& location, int, int start, int amount)
{
    m_lumoAssetSegment = Nearby;
    if (!platform::Geocoder::isAvailable())
        return;
    auto geocoder = std::make_shared<platform::Geocoder>();
    // The handler holds the geocoder so that it lives until its answer comes, but holds the
    // service only weakly, so a pending lookup does not keep the service alive.
    geocoder->reverseGeocodeLocationCompletionHandler(location,
        [weak = weakSelf(), geocoder, start, amount](
            const std::vector<platform::Placemark>& placemarks, const std::optional<platform::LocationError>& error) {
            auto self = weak.lock();
            if (!self || error || placemarks.empty())
                return;
            // A placemark without a postal code names no listing.
            if (!placemarks[0].postalCode) {
                platform::log("The place has no postal code; no photos near it are asked for");
                return;
            }
            // Only the first placemark counts; further ones are ignored.
            self->m_pv3->getPhotosForLocaleWithStartAndAmount(*placemarks[0].postalCode, start, amount);
        });
}

void LumoService::assetsForLocationAssetType(const platform::Location& location, int type)
{
    assetsForLocationAssetTypeWithStartAndAmount(location, type, 0, kDefaultAmount);
}

void LumoService::assetsForUsernameAssetTypeWithStartAndAmount(
    const std::string& member, int type, int start, int amount)
{
    // Every type but Video is asked for as "photo". The user's token goes along as it is, and may
    // be missing when nobody is signed in.
    m_kickapps->getAssetsForUserWithStartAndAmountAssetTypeToken(
        member, start, amount, type == Video ? "video" : "photo", m_user->token());
}

void LumoService::assetsForUsernameAssetType(const std::string& member, int type)
{
    m_lumoAssetSegment = Member;
    assetsForUsernameAssetTypeWithStartAndAmount(member, type, 0, kDefaultAmount);
}

// The forms with handlers for categories, featured photos and places leave the segment and the
// selections alone. They can therefore run beside a listing meant for the delegate without
// changing where its report goes.
void LumoService::assetsForCategoryAssetTypeCompletionHandlerFailure(const std::shared_ptr<LumoCategory>& category,
    int, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    m_pv3->getPhotosByCategoryCompletionHandlerFailure(
        category ? category->name().value_or("") : "", std::move(completion), std::move(failure));
}

void LumoService::assetsForCategoryAssetTypeWithStartAndAmountCompletionHandlerFailure(
    const std::shared_ptr<LumoCategory>& category, int, int start, int amount, LumoCompletionHandler completion,
    LumoFailureHandler failure)
{
    m_pv3->getPhotosByCategoryWithStartAndAmountCompletionHandlerFailure(
        category ? category->name().value_or("") : "", start, amount, std::move(completion), std::move(failure));
}

void LumoService::featuredAssetsWithTypeCompletionHandlerFailure(
    int, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    m_pv3->getFeaturedAssetsWithCompletionHandlerFailure(std::move(completion), std::move(failure));
}

void LumoService::featuredAssetsWithTypeWithStartAndAmountCompletionHandlerFailure(
    int, int start, int amount, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    // The source takes the handlers before the start and amount, the reverse of the order used by
    // its other paged calls.
    m_pv3->getFeaturedAssetsWithCompletionHandlerFailureWithStartAndAmount(
        std::move(completion), std::move(failure), start, amount);
}

void LumoService::assetsForNRVLocationAssetTypeCompletionHandlerFailure(
    const std::shared_ptr<NRVLocation>& location, int, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    m_pv3->assetsForNRVLocationCompletionHandlerFailure(location, std::move(completion), std::move(failure));
}

void LumoService::assetsForNRVLocationAssetTypeWithStartAndAmountCompletionHandlerFailure(
    const std::shared_ptr<NRVLocation>& location, int, int start, int amount, LumoCompletionHandler completion,
    LumoFailureHandler failure)
{
    m_pv3->assetsForNRVLocationWithStartAndAmountCompletionHandlerFailure(
        location, start, amount, std::move(completion), std::move(failure));
}

void LumoService::assetsForLocationAssetTypeCompletionHandlerFailure(
    const platform::Location& location, int, LumoCompletionHandler completion, LumoFailureHandler failure)
{
    m_pv3->assetsForLocationCompletionHandlerFailure(location, std::move(completion), std::move(failure));
}

void LumoService::assetsForUsernameAssetTypeCompletionHandlerFailure(
    const std::string&, int, LumoCompletionHandler, LumoFailureHandler)
{
    m_lumoAssetSegment = Member;
}

// MARK: Account and upload

void LumoService::loginWithUsernameAndPassword(
    const std::optional<std::string>& username, const std::optional<std::string>& password)
{
    m_kickapps->loginWithUsernameAndPassword(username, password);
}

void LumoService::logoutUser() { m_user->logout(); }

bool LumoService::isAuthorized() const { return m_user->isLoggedIn(); }

void LumoService::registerUser(const platform::Value::Dictionary& member)
{
    // A missing agreement counts as a refusal: the user sees an alert, nothing is sent and the
    // delegate is not told.
    if (!member.optionalBool("agreedToTerms").value_or(false)) {
        auto alert = platform::AlertView::create(NRVMainBundle::localizedStringForKey("lumo.register.error", ""),
            NRVMainBundle::localizedStringForKey("lumo.message.terms", ""), {},
            NRVMainBundle::localizedStringForKey("common.button.ok", ""));
        alert->show();
        return;
    }
    if (member.optionalString("password") == member.optionalString("confpass")) {
        m_kickapps->registerUser(member);
        return;
    }
    // Differing passwords are heard, not silently dropped.
    platform::logFormat("Registration of %@ not sent: the passwords differ", member.optionalString("userName").value_or("(null)"));
    // There is no separate report for registration, so the delegate learns of this through the one
    // for a failed login.
    if (auto delegate = m_delegate.lock())
        delegate->userLoginDidFail(m_user);
}

void LumoService::uploadMedia(const platform::Value::Dictionary& media) { m_kickapps->uploadMedia(media); }

// MARK: Reports of the data sources

void LumoService::fetchingAssetsSuccessful(const std::vector<std::shared_ptr<LMAsset>>& assets)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // A report does not say which listing it answers, so the segment set last decides which
    // delegate call is made and which selection goes with it. A segment without a case here
    // reports nothing.
    switch (m_lumoAssetSegment.load()) {
    case Nearby:
        delegate->assetsReadyForNRVLocation(assets, m_selectedLocation);
        break;
    case Featured:
        delegate->feauredAssetsReady(assets);
        break;
    case Generic:
        delegate->assetsReadyForCategory(assets, m_selectedCategory);
        break;
    case Member:
        delegate->assets(assets);
        break;
    default:
        break;
    }
}

void LumoService::loginSuccessful(const platform::Value::Dictionary& values)
{
    m_user = LumoUser::sharedInstance();
    // The token goes in first, because save() writes nothing while the user is signed out. The id
    // and the name follow before the save so that they are stored with it.
    m_user->login(values.optionalString("restApiToken"));
    m_user->setUserID(values.optionalString("userId"));
    m_user->setUsername(values.optionalString("userName"));
    m_user->save();
    if (auto delegate = m_delegate.lock())
        delegate->userLoggedIn(m_user);
}

void LumoService::loginFailed(const platform::Value::Dictionary&)
{
    if (auto delegate = m_delegate.lock())
        delegate->userLoginDidFail(m_user);
}

void LumoService::uploadSuccessful(const platform::Value& reply)
{
    if (auto delegate = m_delegate.lock())
        delegate->uploadSuccessful(reply);
}

void LumoService::uploadFailed(const std::optional<platform::Value>& reply)
{
    if (auto delegate = m_delegate.lock())
        delegate->uploadFailed(reply);
}

// MARK: Pictures

void LumoService::downloadLMAssetForAssetSizeWithCompletionBlockWithSucessFailure(
    const std::shared_ptr<LMAsset>& asset, const std::string& size, DownloadSuccess success, DownloadFailure failure)
{
    // Filled in beforehand, so that a null asset, for which no lookup takes place, still fails
    // with a readable text.
    platform::StoreError lookupError { platform::StoreError::NoStore, "No picture of this size is stored." };
    auto image = asset ? asset->imageForAssetSizeError(size, &lookupError) : nullptr;
    // A serial queue for this call alone. Its checks, its decoding and both handlers run there, so
    // a handler that touches the user interface has to switch to the main thread itself.
    auto queue = platform::DispatchQueue::createSerial(kReturnImageQueueLabel);
    // Failures found at once are also sent through the queue, so the failure handler does not run
    // inside the caller's own call. The asset goes back with the error, even if it is null.
    auto fail = [queue, asset, failure](platform::Error error) {
        queue->async([asset, failure, error] {
            if (failure)
                failure(asset, error);
        });
    };
    if (!image) {
        fail(serviceError(lookupError.code, lookupError.description));
        return;
    }
    auto path = image->filePath();
    auto url = image->url();
    // Pictures live only in their folder; a stored path elsewhere is never written.
    if (!path || !LMImage::isInAssetsFolder(*path)) {
        fail(serviceError(1, "The picture's file is not in the pictures' folder."));
        return;
    }
    // Captures by value what it needs, the operation queue included, because it may run after this
    // method has returned and then must not depend on the service. It is called either directly
    // below or later from the call's queue.
    auto download = [operationQueue = m_imageDownloadOperationQueue, queue, asset, image, success, fail, path = *path,
                        url] {
        if (!isHTTPAddress(url)) {
            fail(serviceError(2, "The picture's address is not an http address."));
            return;
        }
        // The address can be unwrapped without another check, as isHTTPAddress has just parsed it.
        // Both handlers of the operation pass their work on to the call's queue.
        auto operation = platform::DataRequestOperation::imageRequestOperationWithRequestSuccessFailure(
            platform::HTTPRequest(*platform::URL::create(*url)),
            [queue, asset, image, success, fail, path](
                const platform::HTTPRequest&, const platform::HTTPResponse&, const std::string& bytes) {
                // Decoding and writing happen off the main thread, on the call's queue.
                queue->async([asset, image, success, fail, path, bytes] {
                    // Only a whole picture is kept: one cut short decodes with a grey lower part
                    // and would be shown so from its file for good.
                    auto pixels = platform::decodeWholePicture(
                        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
                    // Nothing has been written yet at this point, so a bad answer leaves no file
                    // behind and a later call downloads again.
                    if (!pixels) {
                        fail(serviceError(3, "The answer is not a whole picture."));
                        return;
                    }
                    // The picture is stored as PNG whatever format the answer had, so a file whose
                    // name ends in ".jpg" may hold PNG data. The atomic write keeps a reader from
                    // finding a half-written file at the path.
                    auto png = platform::encodePNG(*pixels);
                    platform::FileError error;
                    if (!platform::FileManager::defaultManager()->writeDataToPathAtomically(
                            platform::Value::Data(png.begin(), png.end()), path, true, &error)) {
                        fail(serviceError(4, error.description));
                        return;
                    }
                    // Reached only after the file is in place, so the success handler can open the
                    // picture at the image's path.
                    if (success)
                        success(asset, image);
                });
            },
            [fail](const platform::HTTPRequest&, const std::optional<platform::HTTPResponse>&,
                const platform::Error& error) { fail(error); });
        operationQueue->addOperation(operation);
    };
    // With no file there is nothing to check, so the download starts straight away on the caller's
    // thread.
    if (!platform::FileManager::defaultManager()->fileExistsAtPath(*path)) {
        download();
        return;
    }
    // A stored picture is checked on the call's queue; one that is not whole goes and is fetched
    // again.
    queue->async([asset, image, success, path = *path, download] {
        // The check has already removed a damaged file, so the download writes to a free path. The
        // decoded pixels are not kept; the handler gets the image record and reads the file
        // itself.
        if (!storedPictureAt(path)) {
            download();
            return;
        }
        if (success)
            success(asset, image);
    });
}

// Reaches the operations on the download queue. Checking or decoding already handed to a call's
// own queue goes on and can still call that call's handlers.
void LumoService::cancelImageDownloads() { m_imageDownloadOperationQueue->cancelAllOperations(); }

// Returns the first picture, in the order of the asset's images, whose file exists and decodes
// whole. Records without a path or a file are passed over. This reads and decodes on the calling
// thread and downloads nothing.
std::shared_ptr<platform::Image> LumoService::bestAvailableImageForAsset(const std::shared_ptr<LMAsset>& asset)
{
    if (!asset)
        return nullptr;
    auto fileManager = platform::FileManager::defaultManager();
    for (auto& image : asset->images()) {
        auto size = image->resolutionString();
        auto path = image->filePath();
        platform::logFormat("images(%@) %@", size.value_or("(null)"), path.value_or("(null)"));
        if (!path || !fileManager->fileExistsAtPath(*path))
            continue;
        auto& names = bestSizeNames();
        // A file with a missing or unknown size name ends the search with no picture, even if
        // later images could be shown.
        if (!size || std::find(names.begin(), names.end(), *size) == names.end())
            return nullptr;
        // A damaged file is removed by this call, and the search goes on with the next image.
        if (auto pixels = storedPictureAt(*path))
            return platform::Image::imageWithPixels(std::move(*pixels));
    }
    return nullptr;
}

// MARK: Stored assets

std::optional<std::vector<std::shared_ptr<LMAsset>>> LumoService::assetsForCategoryError(
    const std::shared_ptr<LumoCategory>& category, platform::StoreError* error)
{
    // No value means that the fetch failed or there is no store, and `error` then tells why if the
    // caller passed one. An empty list means that the fetch worked and found nothing.
    auto context = LumoStore::applicationContext();
    if (!context) {
        if (error)
            *error = { platform::StoreError::NoStore, "The application has no store." };
        return std::nullopt;
    }
    auto found = context->executeFetchRequest(
        { LMAsset::kEntityName, platform::Predicate::like("category", category ? category->name().value_or("") : "") },
        error);
    if (!found)
        return std::nullopt;
    return asAssets(*found);
}

// Fetches the matching assets, marks them for deletion and saves once for all of them. Saving also
// removes the assets' picture records, and with those the picture files, through
// LMImage::didSaveDeletion.
void LumoService::removeAssetsWithPredicate(const platform::Predicate& predicate)
{
    // Set in advance for the case without a context, where no fetch runs that could fill it and
    // the log line below would have no reason to give.
    platform::StoreError error { platform::StoreError::NoStore, "The application has no store." };
    auto context = LumoStore::applicationContext();
    auto found = context ? context->executeFetchRequest({ LMAsset::kEntityName, predicate }, &error) : std::nullopt;
    if (!found) {
        platform::logFormat("error fetching assets: %@", error.description);
        return;
    }
    for (auto& object : *found)
        context->deleteObject(object);
    // Logged before the save, so the number tells how many assets were marked, not how many are
    // gone.
    platform::logFormat("deleting %d assets.", static_cast<int>(found->size()));
    if (!context->save(&error))
        platform::logFormat("problem deleting assets: %@", error.description);
}

void LumoService::removeOldAssets()
{
    // The interval is added to the present time, so it has to be negative to reach into the past:
    // with -5 the limit lies 5 before now, and assets added earlier than that are removed.
    auto limit = platform::Date::now().dateByAddingTimeInterval(LumoSettings::sharedLumoSettings()->assetLifeInterval());
    removeAssetsWithPredicate(platform::Predicate::lessThan("dateAdded", platform::Value(limit)));
}

void LumoService::removeAssetsForCategoryName(const std::string& name)
{
    // The same comparison that selects a category's assets, so no other category's go.
    removeAssetsWithPredicate(platform::Predicate::like("category", name));
}
