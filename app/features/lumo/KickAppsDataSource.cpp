/*
 * Signs members in, registers them, lists their media and uploads photos and videos, turning each
 * answer into delegate calls. A sign-in reply goes through handleLoginXML, which keeps the token
 * with setToken. The list and upload calls don't read that kept token: the caller passes it as an
 * argument or in the media dictionary, so a sign-in has to come first. Listed media run through
 * handleAssetData and parseLumoDictionary into the store, upload replies through
 * handleUploadMedia. The completion blocks hold the object weakly, so an answer that comes after
 * its end reaches no delegate.
 */
#include "app/features/lumo/KickAppsDataSource.h"

#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoStore.h"
#include "app/features/lumo/PV3DataSource.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/base/TextLimit.h"
#include "platform/base/TextReplacing.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/UnicodeText.h"
#include "platform/net/HTTPOperationClient.h"
#include "platform/net/SecretMasking.h"
#include "platform/net/XMLEscaping.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/values/JSON.h"

#include <cstdlib>

namespace {

// The parameter names whose values the log never shows.
bool isSecretParameter(const std::string& name) { return platform::isSecretQueryParameterName(name) || name == "t"; }

// The reply with every backslash-"w" pair read as "w", as the service writes some of its values.
std::string withoutEscapedW(std::string_view text) { return platform::stringByReplacingOccurrences(text, "\\w", "w"); }

// Guards the picture addresses. The scheme is lower-cased because schemes are case-insensitive,
// and an address without one is refused, so an empty media image setting yields no picture address
// instead of a bare path.
bool isHTTPAddress(const std::string& address)
{
    auto url = platform::URL::create(address);
    if (!url)
        return false;
    auto scheme = platform::lowercaseString(url->scheme().value_or(""));
    return scheme == "http" || scheme == "https";
}

// Reads a string as it stands and a number in its text form. A missing key and a value that is
// neither both give an empty string, so callers can't tell "absent" from "empty" here.
std::string text(const platform::Value::Dictionary& dictionary, std::string_view key)
{
    const platform::Value* value = dictionary.find(key);
    if (!value)
        return {};
    if (auto string = value->string())
        return *string;
    return value->numberStringValue().value_or("");
}

// The separator depends on whether anything has been written yet, not on the position: "a", "",
// "b" gives "a, , b", while an empty first part leaves no leading comma.
std::string joined(const std::vector<std::string>& parts)
{
    std::string line;
    for (auto& part : parts)
        line += (line.empty() ? "" : ", ") + part;
    return line;
}

} // namespace

// A setting that is missing becomes an empty string and nothing fails at this point. An empty
// service address is refused later by credentialURL, when a request is about to be made.
KickAppsDataSource::Configuration KickAppsDataSource::Configuration::fromInfoPlist()
{
    auto value = [](const char* key) { return NRVMainBundle::stringForInfoDictionaryKey(key).value_or(""); };
    return {
        .soapEndpoint = value(kSOAPEndpointKey),
        .servicesNamespace = value(kServicesNamespaceKey),
        .schemaNamespace = value(kSchemaNamespaceKey),
        .restBaseURL = value(kRESTBaseURLKey),
        .mediaImageBaseURL = value(kMediaImageBaseURLKey),
        .photoSiteURL = value(kPhotoSiteURLKey),
        .affiliateKey = value(kAffiliateKeyKey),
        .affiliateUserName = value(kAffiliateUserNameKey),
        .affiliateEmail = value(kAffiliateEmailKey),
        .affiliateSiteName = value(kAffiliateSiteNameKey),
        .siteID = value(kSiteIDKey),
        .developerKey = value(kDeveloperKeyKey),
    };
}

std::shared_ptr<KickAppsDataSource> KickAppsDataSource::sharedInstance()
{
    return platform::singletonMadeOnce<KickAppsDataSource>([] { return std::make_shared<KickAppsDataSource>(); });
}

KickAppsDataSource::KickAppsDataSource() = default;

const KickAppsDataSource::Configuration& KickAppsDataSource::configuration() const
{
    // A const read may fill the configuration, hence the mutable members and the lock: two first
    // readers on different threads must not both write it.
    std::lock_guard lock(m_configurationLock);
    if (!m_configuration)
        m_configuration = Configuration::fromInfoPlist();
    return *m_configuration;
}

// Replaces the whole set of values. When this runs before the first read, the Info.plist is not
// consulted at all, since configuration() loads it only while nothing is set.
void KickAppsDataSource::setConfiguration(Configuration configuration)
{
    std::lock_guard lock(m_configurationLock);
    m_configuration = std::move(configuration);
}

// Completion blocks capture this instead of a raw or shared pointer: a request under way then
// neither keeps the data source alive nor calls into a destroyed one.
std::weak_ptr<KickAppsDataSource> KickAppsDataSource::weakSelf() { return sharedAs<KickAppsDataSource>(); }

std::string KickAppsDataSource::soapRequest(const std::string& requestName, const Parameters& memberParameters) const
{
    // The inner request document travels as text inside the body element, so its values are
    // escaped as attribute values of that document and then once more as text.
    auto inner
        = [](const std::string& value) { return platform::escapeXMLText(platform::escapeXMLAttributeValue(value)); };
    // The outer envelope is parsed once, so its own attributes are escaped once. Values of the
    // inner document are unescaped twice on their way, so an ampersand in them grows to five
    // characters in the first pass and to nine in the second.
    auto attribute = [](const std::string& value) { return platform::escapeXMLAttributeValue(value); };
    auto& configuration = this->configuration();
    std::string soap = "<?xml version='1.0' encoding='UTF-8'?>\n";
    soap += "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'";
    soap += platform::format(" xmlns:ns1='%@' xmlns:ns2='%@'>", attribute(configuration.servicesNamespace),
        attribute(configuration.schemaNamespace));
    soap += platform::format("<SOAP-ENV:Header> <ns2:AffiliateAuthenticationToken> <ns2:Key>%@</ns2:Key> "
                             "</ns2:AffiliateAuthenticationToken> </SOAP-ENV:Header>",
        platform::escapeXMLText(configuration.affiliateKey));
    soap += platform::format("<SOAP-ENV:Body> <ns1:processRequestin0> &lt;?xml version='1.0' encoding='UTF-8'?&gt; "
                             "&lt;KassoRequest xmlns='%@' ",
        inner(configuration.schemaNamespace));
    // This leaves the quote of paramValue open on purpose. Each parameter added below begins by
    // closing the one before it, and the closing text after the loop ends the last, so a new piece
    // has to keep to that pattern or the inner document breaks.
    soap += platform::format("requestName='%@'&gt; &lt;Param paramName='affiliateUserName' paramValue='%@",
        inner(requestName), inner(configuration.affiliateUserName));
    // The affiliate's parameters come first and the member's follow in the order given. The
    // affiliate user name is already written above, which is why it is not in this list.
    Parameters parameters { { "affiliateEmail", configuration.affiliateEmail },
        { "affiliateSiteName", configuration.affiliateSiteName } };
    parameters.insert(parameters.end(), memberParameters.begin(), memberParameters.end());
    for (auto& [name, value] : parameters)
        soap += platform::format("'/&gt; &lt;Param paramName='%@' paramValue='%@", inner(name), inner(value));
    soap += "'/&gt;&lt;Param paramName='genRestApiToken' paramValue='T'/&gt; &lt;/KassoRequest&gt; "
            "</ns1:processRequestin0> </SOAP-ENV:Body> </SOAP-ENV:Envelope>";
    return soap;
}

// Searches the text instead of parsing XML, so it depends on the exact spelling: name before
// value, double quotes, one space between them. The first match wins. If a reply starts with the
// userId parameter holding 42, the opening is 31 characters long, the value runs from 31 to 33,
// and "42" is returned.
std::optional<std::string> KickAppsDataSource::replyParameter(std::string_view reply, std::string_view name)
{
    std::string opening = "paramName=\"" + std::string(name) + "\" paramValue=\"";
    auto start = reply.find(opening);
    if (start == std::string_view::npos)
        return std::nullopt;
    start += opening.size();
    // The search begins after the opening, and it looks for the quote together with the end of the
    // element, so a lone quote inside the value does not cut it short.
    auto end = reply.find("\"/>", start);
    if (end == std::string_view::npos)
        return std::nullopt;
    // An overlong value is shortened to the limit, not refused.
    return std::string(platform::utf8PrefixOfAtMost(reply.substr(start, end - start), kMaximumTextLength));
}

// Stricter than isHTTPAddress: plain http is refused as well. Only the log hears of a refusal
// here, so a caller that gets nothing must report the failure to the delegate itself and stop.
std::optional<platform::URL> KickAppsDataSource::credentialURL(const std::string& address, const char* what) const
{
    auto url = platform::URL::create(address);
    if (url && platform::lowercaseString(url->scheme().value_or("")) == "https")
        return url;
    // Credentials never travel in the clear; the address is not logged, it may hold a key.
    platform::logFormat("Configuration error: the %@ address is not an https address; nothing is sent", what);
    return std::nullopt;
}

platform::HTTPRequestOperation::Failure KickAppsDataSource::loginFailure()
{
    // Sign-in and the media list both fail as a failed sign-in: a failed list usually means an
    // expired token.
    return [weak = weakSelf()](platform::HTTPRequestOperation&, const platform::Error& error) {
        platform::logFormat("error: [%@]", error.localizedDescription());
        // The delegate is looked up when the failure arrives, not when the request starts, so one
        // that was replaced meanwhile is not called. The error itself goes only to the log; the
        // delegate gets an empty dictionary.
        auto self = weak.lock();
        if (auto delegate = self ? self->datasourceDelegate() : nullptr)
            delegate->loginFailed({});
    };
}

// Used where a request is refused before it is sent. The delegate is often the one that made the
// call, and this way it is not called back while its own call is still running.
void KickAppsDataSource::reportLoginFailedLater()
{
    platform::dispatchAsync(platform::DispatchQueue::main(), [weak = weakSelf()] {
        auto self = weak.lock();
        if (auto delegate = self ? self->datasourceDelegate() : nullptr)
            delegate->loginFailed({});
    });
}

// The upload's counterpart of reportLoginFailedLater. The empty optional says that there is no
// reply of the service to look at.
void KickAppsDataSource::reportUploadFailedLater()
{
    platform::dispatchAsync(platform::DispatchQueue::main(), [weak = weakSelf()] {
        auto self = weak.lock();
        if (auto delegate = self ? self->datasourceDelegate() : nullptr)
            delegate->uploadFailed(std::nullopt);
    });
}

// Carries both sign-in and registration and hands the raw reply body to success. Every failure, a
// refused endpoint included, is heard as a failed sign-in, so a registration that can't be sent
// ends in loginFailed too.
void KickAppsDataSource::sendSOAP(
    const std::string& requestName, const Parameters& memberParameters, std::function<void(const std::string&)> success)
{
    // Checked before the body is built, so a password is not even written into a request when the
    // endpoint is refused.
    auto url = credentialURL(configuration().soapEndpoint, "SOAP endpoint");
    if (!url) {
        reportLoginFailedLater();
        return;
    }
    platform::HTTPRequest request(*url);
    request.setMethod("POST");
    request.setTimeoutInterval(kSOAPTimeout);
    request.headers().set("Content-Type", kSOAPContentType);
    request.setBody(soapRequest(requestName, memberParameters));
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    operation->setCompletionBlockWithSuccessFailure(
        [success = std::move(success)](platform::HTTPRequestOperation&, const std::string& body) { success(body); },
        loginFailure());
    operation->start();
}

void KickAppsDataSource::loginWithUsernameAndPassword(
    const std::optional<std::string>& username, const std::optional<std::string>& password)
{
    if (!password || password->empty()) {
        platform::log("A sign-in without a password is not sent");
        reportLoginFailedLater();
        return;
    }
    // Only the password is checked beforehand. A missing user name goes out as an empty value and
    // the service decides about it.
    sendSOAP("signInRegisterUser", { { "userName", username.value_or("") }, { "password", *password } },
        [weak = weakSelf()](const std::string& reply) {
            if (auto self = weak.lock())
                self->handleLoginXML(reply);
        });
}

void KickAppsDataSource::registerUser(const platform::Value::Dictionary& member)
{
    // Both values are copied out because the reply block needs them after this method has
    // returned, when the caller's dictionary may be gone.
    std::string username = text(member, "userName");
    std::string password = text(member, "password");
    sendSOAP("registerNewUser",
        { { "userName", username }, { "password", password }, { "email", text(member, "email") },
            { "birthday", text(member, "birthday") }, { "gender", text(member, "gender") } },
        [weak = weakSelf(), username, password](const std::string&) {
            // Whatever the service answered, the new member signs in.
            if (auto self = weak.lock())
                self->loginWithUsernameAndPassword(username, password);
        });
}

void KickAppsDataSource::handleLoginXML(const std::string& reply)
{
    // Done before the search, so that replyParameter both matches and returns the values in their
    // plain form.
    std::string scanned = withoutEscapedW(reply);
    auto token = replyParameter(scanned, "restApiToken");
    auto delegate = datasourceDelegate();
    // An empty token signs nobody in: nothing could be kept and no media could be asked for with it.
    if (!token || token->empty()) {
        if (delegate)
            delegate->loginFailed({});
        return;
    }
    // The token is kept before the delegate hears of the success, so a delegate that asks for
    // media straight away can already use it. It is kept even when there is no delegate.
    setToken(*token);
    // The token alone decides about success: a reply without a user name or user id still signs
    // in, with empty text in their place.
    if (delegate)
        delegate->loginSuccessful({ { "userName", replyParameter(scanned, "userName").value_or("") },
            { "restApiToken", *token }, { "userId", replyParameter(scanned, "userId").value_or("") } });
}

void KickAppsDataSource::getAssetsForUserWithStartAndAmountAssetTypeToken(
    const std::string& member, int, int, const std::string& assetType, const std::optional<std::string>& token)
{
    if (!token || token->empty()) {
        platform::log("No member is signed in; the media list is not asked for");
        reportLoginFailedLater();
        return;
    }
    // The member and the site id are escaped as single path segments; a member "a/b" would
    // otherwise add a segment and address something else.
    auto url = credentialURL(
        platform::format("%@/user/media/%@/%@", configuration().restBaseURL,
            platform::percentEscapeURIComponent(member), platform::percentEscapeURIComponent(configuration().siteID)),
        "media list");
    if (!url) {
        reportLoginFailedLater();
        return;
    }
    platform::HTTPRequest request(*url);
    // The token and the developer key travel as form fields, not in the address, which keeps them
    // out of anything that shows the address.
    request.setFormFields(
        { { "t", *token }, { "mediaType", assetType }, { "developerKey", configuration().developerKey } });
    request.setTimeoutInterval(kMediaListTimeout);
    // Measured on the encoded body, so it must stay after setFormFields.
    request.headers().set("Content-Length", std::to_string(request.body().size()));
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    auto weak = weakSelf();
    operation->setCompletionBlockWithSuccessFailure(
        [weak](platform::HTTPRequestOperation&, const std::string& body) {
            auto self = weak.lock();
            if (!self)
                return;
            auto reply = platform::JSON::parse(body);
            // An unparsable answer, one without "media" and one whose "media" is no array all take
            // the same path below. An empty array is a valid list and is reported as a success
            // with no assets.
            auto media = reply ? reply->find("media") : nullptr;
            if (!media || !media->isArray()) {
                // Not a media list: heard as a failed list, as a failed request is.
                platform::log("error: [The media list answer is not a media list.]");
                if (auto delegate = self->datasourceDelegate())
                    delegate->loginFailed({});
                return;
            }
            platform::Value::Array items;
            for (auto& item : *media->array()) {
                // Entries that are no dictionary, or an empty one, are dropped here, because
                // parseLumoDictionary would still make an asset without content from them.
                auto dictionary = item.dictionary();
                if (!dictionary || dictionary->isEmpty())
                    continue;
                items.push_back(item);
                platform::logFormat("Count: %i", items.size());
            }
            // What is passed on is always an array, so the error branches of handleAssetData serve
            // its other callers. The returned list is not needed here, as the delegate gets the
            // same assets.
            self->handleAssetData(platform::Value(std::move(items)));
        },
        loginFailure());
    operation->start();
}

void KickAppsDataSource::getAssetsForUserAssetTypeToken(
    const std::string& member, const std::string& assetType, const std::optional<std::string>& token)
{
    getAssetsForUserWithStartAndAmountAssetTypeToken(member, 0, kDefaultAmount, assetType, token);
}

std::optional<LumoAssetList> KickAppsDataSource::handleAssetData(const platform::Value& answer)
{
    // A dictionary in place of an array is an error answer, with its message under "text" if it
    // has one. Both error branches go to handleError and leave the store and the list result
    // untouched.
    if (auto dictionary = answer.dictionary()) {
        handleError(dictionary->optionalString("text").value_or("Error getting images."));
        return std::nullopt;
    }
    if (!answer.isArray()) {
        handleError("Error getting images.");
        return std::nullopt;
    }
    auto& items = *answer.array();
    LumoAssetList assets;
    auto queue = platform::DispatchQueue::createSerial(kUserAssetQueueLabel);
    platform::logFormat("Count: %i", items.size());
    // sync returns only when the block has run, so its references to the locals stay valid. The
    // queue was made in this call, so waiting for it can't deadlock with the queue the caller runs
    // on.
    queue->sync([&] {
        for (auto& item : items) {
            if (auto dictionary = item.dictionary()) {
                for (auto& [key, value] : *dictionary)
                    platform::logFormat("Key: %@, Value: %@", key, value);
            }
            if (auto asset = parseLumoDictionary(item))
                assets.push_back(asset);
        }
    });
    // Stored like the feed's records, so they outlive the run.
    platform::StoreError error;
    auto context = LumoStore::applicationContext();
    // One save covers the whole list. A failed save is only logged, and the delegate still gets
    // the parsed assets.
    if (context && !context->save(&error))
        platform::logFormat("error saving assets: [%@]", error.description);
    if (auto delegate = datasourceDelegate())
        delegate->fetchingAssetsSuccessful(assets);
    return assets;
}

// Fills a new asset from one media entry and gives it one image for each picture size. Missing
// fields don't reject the entry; null comes back only when no asset could be made. The order
// matters, as the video link and the picture paths are built from the type, title and media id set
// first.
std::shared_ptr<LMAsset> KickAppsDataSource::parseLumoDictionary(const platform::Value& item)
{
    auto asset = LMAsset::asset();
    if (!asset)
        return nullptr;
    asset->setMediaID(itemText(item, "id"));
    asset->setLink(itemText(item, "pathToMedia"));
    auto type = itemText(item, "type");
    // Lower-cased so that "VIDEO" and "Video" also pass the comparison with "video" below, which
    // decides on both the link and the picture addresses.
    asset->setType(type ? std::optional<std::string>(platform::lowercaseString(*type)) : std::nullopt);
    asset->setTitle(itemText(item, "name"));
    asset->setCategory(itemText(item, "categories"));
    asset->setCreatedBy(itemText(item, "uploadedByName"));
    asset->setCountry(itemText(item, "country"));
    asset->setState(itemText(item, "stateOrProvinceName"));
    asset->setCity(itemText(item, "city"));
    asset->setUserDescription(itemText(item, "description"));
    asset->setUserID(itemText(item, "userId"));
    if (auto createdAt = itemText(item, "createdAt"))
        asset->setUploadTime(platform::DateFormatter::fixedFormat(kCreatedAtFormat).dateFromString(*createdAt));

    bool isVideo = asset->type() == "video";
    // A video links to its page on the photo site, not to the media file, so the link set above
    // from "pathToMedia" is replaced.
    if (isVideo) {
        // A missing part is written as "(null)" so that the path keeps its number of segments.
        auto segment = [](const std::optional<std::string>& value) {
            return platform::percentEscapeURIComponent(value.value_or("(null)"));
        };
        // The spaces have to become hyphens before segment escapes the title; afterwards they
        // would be percent escapes and no longer found. With title "My Trip", media id 12 and site
        // 7 the link ends in "/_My-Trip/video/12/7.html".
        auto title = asset->title()
            ? std::optional<std::string>(platform::stringByReplacingOccurrences(*asset->title(), " ", "-"))
            : std::nullopt;
        asset->setLink(platform::format("%@/_%@/video/%@/%@.html", configuration().photoSiteURL, segment(title),
            segment(asset->mediaID()), segment(configuration().siteID)));
    }

    // The preview's address without its ".jpg" is the base of every picture size; too short a
    // preview gives no pictures rather than an address cut before its start.
    std::optional<std::string> pictureBase;
    // Four is the length of ".jpg". The size check also keeps the unsigned subtraction below from
    // wrapping round on a shorter text.
    if (auto preview = itemText(item, "pathToPreview"); preview && preview->size() >= 4) {
        auto base
            = platform::format("%@/%@", configuration().mediaImageBaseURL, preview->substr(0, preview->size() - 4));
        if (isHTTPAddress(base))
            pictureBase = base;
    }
    // An image is added for each size even without a picture base; it then has its resolution and
    // file path but no address.
    for (auto& size : assetLinkKeys()) {
        auto image = LMImage::image();
        if (!image)
            continue;
        std::optional<std::string> url;
        // For a preview "a/thumb9.jpg" and a size "S", a photo gets "a/9_S.jpg" under the media
        // base, while a video has a single picture and gets "a/9.jpg" for every size. The removal
        // of "thumb" runs over the whole address, so the configured base must not contain that
        // word.
        if (pictureBase)
            url = platform::stringByReplacingOccurrences(
                isVideo ? *pictureBase + ".jpg" : platform::format("%@_%@%@", *pictureBase, size, ".jpg"), "thumb", "");
        image->setUrl(url);
        image->setResolutionString(size);
        // Needs the final address, so it follows the replacement above. PV3DataSource decides on
        // the path, and a change to its scheme moves these pictures too.
        image->setFilePath(PV3DataSource::picturePath(asset->title(), size, url).string());
        asset->addImagesObject(image);
    }
    platform::logFormat(
        "Asset mediaID:%@ userID:%@", asset->mediaID().value_or("(null)"), asset->userID().value_or("(null)"));
    return asset;
}

// Both ways of uploading take their fields from here. A country of "CA" is sent as "2" and
// anything else, a missing country included, as "1". The token is read from "token" but sent as
// "t", the name isSecretParameter knows, so renaming it here would put its value in the log.
KickAppsDataSource::Parameters KickAppsDataSource::uploadFields(const platform::Value::Dictionary& media)
{
    return {
        { "country", text(media, "country") == "CA" ? "2" : "1" },
        { "mediaType", text(media, "mediaType") },
        { "name", text(media, "name") },
        { "tags", platform::percentEscape(text(media, "tags"), "!$&'()*+,-./:;=?@_~") },
        { "description", text(media, "description") },
        { "state", text(media, "state") },
        { "city", text(media, "city") },
        { "zipcode", text(media, "zipcode") },
        { "createdAt", text(media, "createdAt") },
        { "category", text(media, "category") },
        { "t", text(media, "token") },
        { "allowPublicTagging", "true" },
        { "allowPublicCommenting", "true" },
        { "submit", "UPLOAD" },
    };
}

// The interface's upload goes by the form request. uploadMediaWithClient is not reached from here;
// a caller has to choose it.
void KickAppsDataSource::uploadMedia(const platform::Value::Dictionary& media) { uploadMediaWithFormRequest(media); }

void KickAppsDataSource::uploadMediaWithFormRequest(const platform::Value::Dictionary& media)
{
    platform::log("uploadMediaWithFormRequest:");
    std::string mediaType = text(media, "mediaType");
    auto url = credentialURL(
        platform::format("%@/upload/%@/%@", configuration().restBaseURL, platform::percentEscapeURIComponent(mediaType),
            platform::percentEscapeURIComponent(configuration().siteID)),
        "upload");
    if (!url) {
        reportUploadFailedLater();
        return;
    }
    auto request = platform::FormRequest::requestWithURL(*url);
    request->setDelegate(std::static_pointer_cast<platform::FormRequestDelegate>(sharedAs<KickAppsDataSource>()));
    // The mark by which requestFinished recognises an upload. Without it the reply would be
    // ignored and the delegate would hear nothing.
    request->setUserInfo(platform::Value::makeDictionary({ { kHandlerSelectorKey, kHandleUploadMediaSelector } }));
    // Missing media data becomes empty data, and the request is still sent.
    auto bytes = media.optionalData("mediaData").value_or(platform::Value::Data());
    std::string data(bytes.begin(), bytes.end());
    // The type is compared exactly, in lower case. Any other type adds no file part, and only the
    // form fields go out.
    if (mediaType == "photo")
        request->setDataWithFileNameAndContentTypeForKey(data, "photo.jpg", "image/jpeg", "media");
    else if (mediaType == "video")
        request->setDataWithFileNameAndContentTypeForKey(data, "video.mov", "video/quicktime", "media");
    for (auto& [name, value] : uploadFields(media))
        request->setPostValueForKey(value, name);
    request->start();
}

void KickAppsDataSource::uploadMediaWithClient(const platform::Value::Dictionary& media)
{
    auto base = credentialURL(configuration().restBaseURL, "upload");
    if (!base) {
        reportUploadFailedLater();
        return;
    }
    std::string mediaType = text(media, "mediaType");
    // Starts with the base address's own path so that it is not lost: a base ending in "/rest",
    // the type "photo" and site 7 give "/rest/upload/photo/7".
    std::string path = platform::format("%@/upload/%@/%@", base->path(), platform::percentEscapeURIComponent(mediaType),
        platform::percentEscapeURIComponent(configuration().siteID));
    auto parameters = uploadFields(media);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (auto& [name, value] : parameters) {
        keys.push_back(name);
        // Masked before the values are joined for the log, since a secret could not be picked out
        // of the joined line. The values keep the order of the keys, so the two log lines can be
        // read side by side.
        values.push_back(isSecretParameter(name) ? "***" : value);
    }
    platform::logFormat("params keys: [%@]", joined(keys));
    platform::logFormat("params values: [%@]", joined(values));

    auto client = platform::HTTPOperationClient::clientWithBaseURL(*base, platform::OperationQueue::create("upload"));
    auto bytes = media.optionalData("mediaData").value_or(platform::Value::Data());
    std::string data(bytes.begin(), bytes.end());
    // The block refers to data and mediaType by reference, so it may run only while this method
    // does.
    auto request = client->multipartFormRequestWithMethodPathParametersConstructingBodyWithBlock(
        "POST", path, parameters, [&](platform::MultipartFormData& form) {
            if (mediaType == "photo")
                form.addData("photo", data, "photo.jpg", "image/jpeg");
            else if (mediaType == "video")
                form.addData("video", data, "video.mov", "video/quicktime");
        });
    if (!request) {
        reportUploadFailedLater();
        return;
    }
    platform::logFormat(
        "params request: %@ %@", request->method(), platform::maskSecretsInAddress(request->url().absoluteString()));
    auto operation = platform::HTTPRequestOperation::create(std::move(*request));
    // Both blocks hold client, which is otherwise a local of this method, so it lives at least as
    // long as the operation keeps its blocks.
    operation->setCompletionBlockWithSuccessFailure(
        [weak = weakSelf(), client](platform::HTTPRequestOperation&, const std::string& body) {
            if (auto self = weak.lock())
                self->handleUploadMedia(body);
            platform::log("Request Successful");
        },
        [weak = weakSelf(), client](platform::HTTPRequestOperation& operation, const platform::Error& error) {
            auto self = weak.lock();
            if (auto delegate = self ? self->datasourceDelegate() : nullptr)
                delegate->uploadFailed(std::nullopt);
            // Only the path of the address is logged here, so a query would not show.
            platform::logFormat("[Error]: (%@ %@) %@", operation.request().method(), operation.request().url().path(),
                error.localizedDescription());
        });
    client->enqueueHTTPRequestOperation(operation);
}

// Where the replies of both upload methods end. A reply that is not JSON, or is JSON but no
// dictionary, has no status and counts as a failed upload; the delegate gets whatever could be
// parsed.
void KickAppsDataSource::handleUploadMedia(const std::string& reply)
{
    auto parsed = platform::JSON::parse(reply);
    std::vector<std::string> keys;
    std::vector<std::string> values;
    // Points into parsed, as does status below, so parsed must stay alive and unchanged until the
    // delegate has been called.
    const platform::Value::Dictionary* dictionary = parsed ? parsed->dictionary() : nullptr;
    if (dictionary) {
        for (auto& [key, value] : *dictionary) {
            keys.push_back(platform::formatDescription(key));
            values.push_back(platform::formatDescription(value));
        }
    }
    platform::logFormat("json keys: [%@]", joined(keys));
    platform::logFormat("json values: [%@]", joined(values));
    const platform::Value* status = dictionary ? dictionary->find("status") : nullptr;
    platform::logFormat("json value: %@", status ? platform::formatDescription(*status) : std::string("(null)"));
    auto delegate = datasourceDelegate();
    if (!delegate)
        return;
    // Read as an integer, as the service may write it as a number or as text.
    bool succeeded
        = status && (status->string() ? std::atoi(status->string()->c_str()) == 1 : status->int64Value() == 1);
    // The number 1 and the text "1" both succeed; a text without leading digits reads as 0 and
    // fails, as does a missing status. Success implies that a status was found, so parsed can't be
    // empty when it is dereferenced.
    if (succeeded)
        delegate->uploadSuccessful(*parsed);
    else
        delegate->uploadFailed(parsed);
}

// Takes a sign-in answer that is already a dictionary, with other key names than the XML reply:
// "TOKEN" and "userID". The token is stored in either case, and the user id decides which of the
// two delegate calls is made.
void KickAppsDataSource::handleLoginData(const platform::Value::Dictionary& data)
{
    setToken(data.optionalString("TOKEN"));
    // A missing id is no id, not the text a formatted nothing would give.
    bool hasUserID = !text(data, "userID").empty();
    auto delegate = datasourceDelegate();
    if (!delegate)
        return;
    if (hasUserID)
        delegate->loginSuccessful(data);
    else
        delegate->loginFailed(data);
}

// Acts only on a status of -1, which text() lets the service write as a number or as text. Any
// other status, or none, is passed over without a word to the delegate.
void KickAppsDataSource::handleProfileData(const platform::Value::Dictionary& data)
{
    if (text(data, "status") != "-1")
        return;
    std::string error = text(data, "error");
    platform::logFormat("error handling profile data: [%@]", error);
    handleError(error);
}

void KickAppsDataSource::requestFinished(platform::FormRequest& request)
{
    // A backslash before "w" is no valid JSON escape, so the reply has to be cleaned before
    // handleUploadMedia parses it.
    std::string reply = withoutEscapedW(request.responseString());
    if (request.userInfo().optionalString(kHandlerSelectorKey) == std::string(kHandleUploadMediaSelector))
        handleUploadMedia(reply);
}

// Doesn't look at the user info as requestFinished does: each failed form request is reported as a
// failed upload, so a form request for another purpose would need a check here.
void KickAppsDataSource::requestFailed(platform::FormRequest& request)
{
    auto error = request.error();
    platform::logFormat("upload failed: [%@]", error ? error->localizedDescription() : std::string("(null)"));
    if (auto delegate = datasourceDelegate())
        delegate->uploadFailed(std::nullopt);
}
