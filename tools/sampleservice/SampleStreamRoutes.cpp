/*
 * Builds the HLS playlist text for a clip's stitched stream. `answerFor` cuts the clip's name out
 * of the path and checks it, `titleOfClip` searches the feeds on disk for its title, and
 * `playlistForClip` writes the segments. The layout comes from the `documentForClip` choice that
 * the VMAP routes also make, so a clip's playlist and its ad document follow from the same name.
 * Nothing is cached: the feeds are read again on each valid request.
 */
#include "tools/sampleservice/SampleStreamRoutes.h"

#include "platform/base/TextReplacing.h"
#include "tools/sampleservice/SampleVMAPRoutes.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using Answer = platform::LoopbackServer::Answer;

std::string unescapedXMLText(std::string text)
{
    // The ampersand must stay last: "&amp;lt;" then becomes "&lt;", while decoding it first would
    // go on to turn the same text into "<".
    const std::pair<const char*, const char*> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" } };
    for (auto [entity, character] : entities)
        text = platform::stringByReplacingOccurrences(text, entity, character);
    return text;
}

// The title the video feeds give the clip: the title of the feed entry whose clip id it is.
std::optional<std::string> titleOfClip(std::string_view clip, const std::vector<std::filesystem::path>& folders)
{
    std::string mark = "<clipid>" + std::string(clip) + "</clipid>";
    // The first usable title ends the search, so earlier folders win. With the error code passed,
    // a folder that cannot be opened counts as empty instead of throwing.
    for (auto& folder : folders) {
        std::error_code error;
        for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
            auto name = entry.path().filename().string();
            if (!name.ends_with("VideoService.xml"))
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            std::string feed = bytes.str();
            auto at = feed.find(mark);
            if (at == std::string::npos)
                continue;
            // The nearest "<video>" before the clip id opens its entry. A title that starts or
            // ends after the id is refused, since it could belong to a later entry; the search
            // then moves on to the next file.
            auto entryStart = feed.rfind("<video>", at);
            auto titleStart = feed.find("<title>", entryStart == std::string::npos ? 0 : entryStart);
            if (titleStart == std::string::npos || titleStart > at)
                continue;
            titleStart += 7;
            auto titleEnd = feed.find("</title>", titleStart);
            if (titleEnd == std::string::npos || titleEnd > at)
                continue;
            return unescapedXMLText(feed.substr(titleStart, titleEnd - titleStart));
        }
    }
    return std::nullopt;
}

} // namespace

namespace SampleStreamRoutes {

std::vector<Segment> segmentsForDocument(std::string_view document)
{
    // As the documents of the data folder's "vmap" folder lay their breaks out.
    if (document == "pod.xml")
        return { { 15, true }, { 10, true }, { 60, false } };
    if (document == "midroll.xml")
        return { { 15, true }, { 10, true }, { 30, false }, { 10, true }, { 30, false } };
    return { { 15, true }, { 60, false } };
}

std::string playlistForClip(std::string_view clip, const std::string& title)
{
    // A line break inside the title would end the "#EXTINF" line early and leave the rest as a
    // line of its own.
    std::string line = title;
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::ostringstream playlist;
    playlist << "#EXTM3U\n";
    int index = 0;
    for (auto& segment : segmentsForDocument(SampleVMAPRoutes::documentForClip(clip))) {
        playlist << "#EXTINF:" << segment.duration << "," << (segment.isAd ? "Ad" : line) << "\n";
        // Ads and content share one running number: "pod.xml" gives ad-1.ts, ad-2.ts,
        // content-3.ts.
        playlist << (segment.isAd ? "ad-" : "content-") << ++index << ".ts\n";
    }
    playlist << "#EXT-X-ENDLIST\n";
    return playlist.str();
}

std::optional<Answer> answerFor(
    const platform::LoopbackServer::Request& request, const std::vector<std::filesystem::path>& configurationFolders)
{
    if ((request.method != "GET" && request.method != "HEAD") || !request.path.starts_with(kStreamPrefix))
        return std::nullopt;
    std::string_view rest(request.path);
    rest.remove_prefix(kStreamPrefix.size());
    auto slash = rest.find('/');
    // The test for npos must come first, because `substr` throws on a start past the end. Only the
    // first slash counts, so "/stream/a/b/master.m3u8" is a 404.
    if (slash == std::string_view::npos || rest.substr(slash) != "/master.m3u8")
        return Answer { 404, "Not Found", "text/plain", {}, 0, false };
    auto clip = rest.substr(0, slash);
    if (!SampleVMAPRoutes::isClipName(clip))
        return Answer { 404, "Not Found", "text/plain", {}, 0, false };
    auto title = titleOfClip(clip, configurationFolders).value_or(std::string(clip));
    return Answer { 200, playlistForClip(clip, title), "application/vnd.apple.mpegurl", {}, 0, false };
}

} // namespace SampleStreamRoutes
