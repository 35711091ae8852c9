/*
 * Serves the video side of the sample data: thumbnails, two fixed documents and a feed for each
 * known service. Feeds come from the configuration folders and the rest from the data folder.
 * `answerFor` tries the narrow paths before the general feed pattern, and that order matters
 * because the patterns overlap. Feeds and documents get the origin of the request filled in, so
 * they depend on how the service was addressed; thumbnails are sent byte for byte.
 */
#include "tools/sampleservice/SampleVideoRoutes.h"

#include "platform/base/SafeFileName.h"
#include "tools/sampleservice/SampleDataService.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

using Answer = platform::LoopbackServer::Answer;

constexpr std::string_view kVideoPrefix = "/video/";
constexpr std::string_view kFeedSuffix = "/feed.xml";
constexpr std::string_view kThumbnailsPrefix = "/video/thumbnails/";
// Documents of the data folder served as they are (with the authority filled in).
constexpr std::pair<std::string_view, std::string_view> kVideoDocuments[] = {
    { "/video/mrss/feed.xml", "video/mrss/feed.xml" },
    { "/video/videourl.xml", "video/videourl.xml" },
};

Answer notFound() { return { 404, "", "text/plain", {}, 0, false }; }

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    // Rules out folders as well as missing files, since opening a folder as a stream can succeed
    // on some systems.
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // This catches a failed open: the stream keeps its failure state until it is tested here.
    if (!file)
        return std::nullopt;
    return bytes.str();
}

// The application service whose first copy is the feed of a service.
std::optional<std::string> feedDocumentName(std::string_view service)
{
    // Two families of service names share one set of files; the suffixes match except that
    // "KZNationalVideoService" uses the "NRVUSVideoService" feed. The keys and values view string
    // literals, so they stay valid for the life of the static map.
    static const std::map<std::string_view, std::string_view> feeds {
        { "NRVMustSeeVideoService", "NRVMustSeeVideoService" },
        { "NRVOnTVVideoService", "NRVOnTVVideoService" },
        { "NRVWorldVideoService", "NRVWorldVideoService" },
        { "NRVLocalVideoService", "NRVLocalVideoService" },
        { "NRVRegionalVideoService", "NRVRegionalVideoService" },
        { "NRVUSVideoService", "NRVUSVideoService" },
        { "KZMustSeeVideoService", "NRVMustSeeVideoService" },
        { "KZOnTVVideoService", "NRVOnTVVideoService" },
        { "KZWorldVideoService", "NRVWorldVideoService" },
        { "KZLocalVideoService", "NRVLocalVideoService" },
        { "KZRegionalVideoService", "NRVRegionalVideoService" },
        { "KZNationalVideoService", "NRVUSVideoService" },
    };
    auto found = feeds.find(service);
    // File names are built only from the table's values, so text from the address never becomes
    // part of a feed's path.
    if (found == feeds.end())
        return std::nullopt;
    return std::string(found->second) + ".xml";
}

} // namespace

namespace SampleVideoRoutes {

std::optional<Answer> answerFor(const platform::LoopbackServer::Request& request,
    const std::filesystem::path& dataFolder, const std::vector<std::filesystem::path>& configurationFolders)
{
    if (request.method != "GET" && request.method != "HEAD")
        return std::nullopt;
    std::string_view path(request.path);
    if (path.starts_with(kThumbnailsPrefix)) {
        auto name = path.substr(kThumbnailsPrefix.size());
        // The name must come through `safeFileName` unchanged. It is refused rather than
        // corrected, so an altered name never leads to a different file.
        if (name.empty() || name.starts_with('.') || platform::safeFileName(name) != name)
            return notFound();
        auto bytes = readFile(dataFolder / "video" / "thumbnails" / std::string(name));
        if (!bytes)
            return notFound();
        return Answer { 200, *bytes, platform::LoopbackServer::contentTypeForFileName(std::string(name)), {}, 0,
            false };
    }
    // These exact paths must be tried before the feed pattern: "/video/mrss/feed.xml" fits that
    // pattern too, and "mrss" is not a known service, so it would end as a 404.
    for (auto [served, file] : kVideoDocuments) {
        if (path != served)
            continue;
        auto bytes = readFile(dataFolder / file);
        if (!bytes)
            return notFound();
        return Answer { 200, SampleDataService::withOriginFor(*bytes, request), "application/xml", {}, 0, false };
    }
    if (!path.starts_with(kVideoPrefix) || !path.ends_with(kFeedSuffix))
        return std::nullopt;
    // Cuts out what lies between prefix and suffix: "/video/KZLocalVideoService/feed.xml" leaves
    // "KZLocalVideoService", which then reads "NRVLocalVideoService.xml".
    auto service = path.substr(kVideoPrefix.size(), path.size() - kVideoPrefix.size() - kFeedSuffix.size());
    auto document = feedDocumentName(service);
    if (!document)
        return notFound();
    // The first folder that holds the file wins, so the order of the folders sets their priority.
    for (auto& folder : configurationFolders) {
        if (auto bytes = readFile(folder / *document))
            return Answer { 200, SampleDataService::withOriginFor(*bytes, request), "application/xml", {}, 0, false };
    }
    return notFound();
}

} // namespace SampleVideoRoutes
