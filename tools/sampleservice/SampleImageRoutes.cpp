/*
 * Maps GET and HEAD paths onto files below the data folder and reads each file whole into the
 * answer. A path under "/images/" is rebuilt one component at a time, while the feed paths are
 * fixed names. Other paths and methods give an empty optional, but a path under "/images/" always
 * ends here, if need be with 404. A route set that draws pictures under that prefix must therefore
 * be asked before this one.
 */
#include "tools/sampleservice/SampleImageRoutes.h"

#include "platform/base/SafeFileName.h"
#include "tools/sampleservice/SampleQuery.h"

#include <fstream>
#include <sstream>
#include <string_view>

namespace {

using Answer = platform::LoopbackServer::Answer;

constexpr std::string_view kImagesPrefix = "/images/";

Answer notFound() { return { 404, "", "text/plain", {}, 0, false }; }

Answer fileAnswer(const std::filesystem::path& folder, const std::filesystem::path& relative, int statusCode = 200)
{
    auto path = folder / relative;
    // For "/images/" alone the relative path is empty, so this is the folder itself, and the
    // regular-file test turns it into 404.
    if (!platform::isPathInside(folder, path) || !std::filesystem::is_regular_file(path))
        return notFound();
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // Tests the opening of the file; an empty file marks the other stream as failed and still
    // answers with an empty body.
    if (!file)
        return notFound();
    return { statusCode, bytes.str(), platform::LoopbackServer::contentTypeForFileName(path.filename().string()), {}, 0,
        false };
}

} // namespace

namespace SampleImageRoutes {

std::optional<Answer> answerFor(
    const platform::LoopbackServer::Request& request, const std::filesystem::path& dataFolder)
{
    if (request.method != "GET" && request.method != "HEAD")
        return std::nullopt;
    const std::string& path = request.path;
    if (path.starts_with(kImagesPrefix)) {
        // Each component is taken as a plain name, so no request reaches outside the images folder.
        std::filesystem::path relative;
        std::string_view rest(path);
        rest.remove_prefix(kImagesPrefix.size());
        while (!rest.empty()) {
            auto slash = rest.find('/');
            auto component = rest.substr(0, slash);
            if (component.empty() || component == "." || component == ".."
                || platform::safeFileName(component) != component)
                return notFound();
            relative /= std::string(component);
            // Without a further slash the rest becomes empty and ends the loop. "a/b.png" gives
            // "a", then "b.png".
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        return fileAnswer(dataFolder / "images", relative);
    }
    if (path == "/newscenter/tropical/data/tropical_mobile.xml")
        return fileAnswer(dataFolder, "tropical-news/news.xml");
    if (path == "/1/geo/search.json")
        return fileAnswer(dataFolder, "social/geo-search.json");
    if (path == "/1/statuses/user_timeline.json") {
        if (SampleQuery::value(request.query, "screen_name") == "rate-limited")
            return fileAnswer(dataFolder, "social/rate-limited.json", 400);
        return fileAnswer(dataFolder, "social/user_timeline.json");
    }
    return std::nullopt;
}

} // namespace SampleImageRoutes
