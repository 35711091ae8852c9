#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NRVTropicalNews;

namespace platform {
class HTTPRequestOperation;
class OperationQueue;
class URL;
struct Error;
}

// Fetches pictures and the tropical news feed for whoever owns it; each user makes its own. Every
// request is a GET with a 10 s time-out, answered on the main thread: the pictures on the client's
// queue at low priority, the news feed on a queue of its own at normal priority. A
// caller's target and operation are one callback, called with a result dictionary under the keys
// below; a result without "kImageDataKey" is how a caller learns that a picture is missing.
//
// Only an answer of 200 to 299 whose bytes decode as a picture counts as a picture: anything else
// delivers no picture and writes no file. Only http and https addresses are loaded, and a storm id
// goes into an address only in its expected form. A cancelled request calls nobody back.
class ImageServerDatasource : public platform::Object {
    PLATFORM_OBJECT(ImageServerDatasource, platform::Object)
public:
    // Request user-info and result keys.
    static constexpr const char* kImageURLKey = "kImageURLKey";
    static constexpr const char* kImageNameKey = "kImageNameKey";
    static constexpr const char* kImageTypeKey = "kImageTypeKey";
    static constexpr const char* kImageIdKey = "kImageIdKey";
    static constexpr const char* kImageSetNameKey = "kImageSetNameKey";
    static constexpr const char* kImageDataDestinationURL = "kImageDataDestinationURL";
    static constexpr const char* kImageDelegateKey = "kImageDelegateKey";
    static constexpr const char* kImageDataKey = "kImageDataKey";

    // Info.plist: a dictionary of the servers' addresses ("http://host[:port]").
    static constexpr const char* kServersKey = "ImageServerDatasource";
    static constexpr const char* kMapImageServerKey = "MapImageServer";
    static constexpr const char* kNewsServerKey = "NewsServer";
    static constexpr const char* kTropicalNewsPath = "/newscenter/tropical/data/tropical_mobile.xml";
    static constexpr double kTimeoutInterval = 10;
    static constexpr int64_t kStormImageTypeCount = 5;

    // A result dictionary, and for a download the caller's delegate object, passed back unchanged.
    using ResultCallback = std::function<void(const platform::Value& result)>;
    using NewsCallback = std::function<void(const std::shared_ptr<NRVTropicalNews>&)>;
    using DownloadCallback = std::function<void(const platform::Value& result, const std::shared_ptr<void>& delegate)>;

    // Makes the queues with the platform's default width.
    ImageServerDatasource();
    // Cancels the queued requests.
    ~ImageServerDatasource() override;
    ImageServerDatasource(const ImageServerDatasource&) = delete;
    ImageServerDatasource& operator=(const ImageServerDatasource&) = delete;

    static std::shared_ptr<ImageServerDatasource> create();

    // Two ASCII letters and six digits ("AL022025"): the only storm ids put into addresses and file
    // names.
    static bool isValidStormId(std::string_view);
    // The map-image path of a storm picture type (0 to 4); nothing for an id or type out of form.
    static std::optional<std::string> stormImagePath(std::string_view stormId, int64_t imageType);

    // Result: the bytes, the name and the address, and the type when the request carried it.
    void imageWithURLStringImageNameImageTypeTargetSelector(const std::optional<std::string>& urlString,
        const std::optional<std::string>& imageName, unsigned imageType,
        ResultCallback); // imageWithURLString:imageName:imageType:target:selector:
    // Result: the bytes, the storm id and the type; the storm id alone when the picture is missing.
    void activeStormImageWithStormIdImageTypeTargetSelector(const std::string& stormId, int64_t imageType,
        ResultCallback); // activeStormImageWithStormId:imageType:target:selector:
    // Answers only a bulletin that could be built; a failure or an unreadable feed is logged.
    void requestActiveTropicalNewsWithTargetSelector(NewsCallback); // requestActiveTropicalNewsWithTarget:selector:
    // Writes the picture to `destination` (atomically) and answers the request's user info; a
    // missing picture answers the name alone and writes nothing.
    void requestImageWithNameImageTypeImageURLStringInSetDestinationURLDelegateWithTargetSelector(
        const std::string& imageName, const platform::Value& imageType, const std::string& urlString,
        const std::string& setName, const std::filesystem::path& destination, std::shared_ptr<void> delegate,
        DownloadCallback); // requestImageWithName:imageType:imageURLString:inSet:destinationURL:delegate:withTarget:selector:
    void cancelAllRequests();

    // "<server><path>" for a server of the Info.plist's dictionary; nothing (logged) when the
    // setting is missing or not an http or https address.
    static std::optional<platform::URL> serverURL(const char* serverKey, const std::string& path);

    // The pictures' queue.
    const std::shared_ptr<platform::OperationQueue>& queue() const { return m_queue; }
    void setQueue(std::shared_ptr<platform::OperationQueue>);

private:
    using Finished = std::function<void(ImageServerDatasource&, platform::HTTPRequestOperation&)>;
    using Failed
        = std::function<void(ImageServerDatasource&, platform::HTTPRequestOperation&, const platform::Error&)>;

    enum class Kind { Picture, Document };
    void send(platform::URL, platform::Value userInfo, Kind, Finished, Failed);

    void imageWithURLCompleted(platform::HTTPRequestOperation&, const ResultCallback&); // imageWithURLCompleted:
    void activeStormImageFetchCompleted(
        platform::HTTPRequestOperation&, const ResultCallback&); // activeStormImageFetchCompleted:
    void tropicalNewsFeedRequestCompleted(
        platform::HTTPRequestOperation&, const NewsCallback&); // tropicalNewsFeedRequestCompleted:
    static void requestTropicalNewsFailed(const platform::Error&); // requestTropicalNewsFailed:
    void imageRequestComplete(platform::HTTPRequestOperation&, const std::shared_ptr<void>& delegate,
        const DownloadCallback&); // imageRequestComplete:
    // Logs and answers the storm id, else the name, else nothing.
    static platform::Value genericRequestFailed(platform::HTTPRequestOperation&); // genericRequestFailed:

    std::shared_ptr<platform::OperationQueue> m_queue;
    std::shared_ptr<platform::OperationQueue> m_documentQueue;
};
