/*
 * Plays the ad-insertion service: it picks one of three ad documents by the clip's name and fills
 * in the address and the clip before answering. The same routes log tracking hits and serve the
 * two sponsor files. Documents are read from disk on each request, so edits show at once. An empty
 * result leaves the request to other routes, while a bad clip name or an unreadable file ends it
 * with a 404.
 */
#include "tools/sampleservice/SampleVMAPRoutes.h"

#include "platform/base/Log.h"
#include "platform/base/TextReplacing.h"
#include "platform/net/SecretMasking.h"
#include "tools/sampleservice/SampleDataService.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace {

using Answer = platform::LoopbackServer::Answer;

Answer notFound() { return { 404, "Not Found", "text/plain", {}, 0, false }; }

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace

namespace SampleVMAPRoutes {

bool isClipName(std::string_view name)
{
    // The cast matters because `std::isalnum` is undefined for negative values, which a plain char
    // can hold for bytes above 127. The test for an empty name must precede `front()`.
    return !name.empty() && name.size() <= 128 && name.front() != '.'
        && std::all_of(name.begin(), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; });
}

std::string documentForClip(std::string_view clip)
{
    // The order is part of the result, since the hash picks an index; reordering or adding
    // documents gives clips other ads and other stream layouts.
    static constexpr std::array<const char*, 3> kDocuments { "preroll.xml", "pod.xml", "midroll.xml" };
    // 32-bit FNV-1a, where unsigned overflow wraps as intended. "a" hashes to 0xE40C292C, whose
    // remainder by 3 is 1, so that clip gets "pod.xml".
    uint32_t hash = 2166136261u;
    for (unsigned char c : clip)
        hash = (hash ^ c) * 16777619u;
    return kDocuments[hash % kDocuments.size()];
}

std::optional<Answer> answerFor(
    const platform::LoopbackServer::Request& request, const std::filesystem::path& dataFolder)
{
    if (request.method != "GET" && request.method != "HEAD")
        return std::nullopt;
    const std::string& path = request.path;
    auto folder = dataFolder / "vmap";
    if (path.starts_with(kVMAPPrefix)) {
        std::string_view clip(path);
        // The clip is the last path component up to its first dot: ".../x/abc.m3u8" gives "abc". A
        // path ending in a slash gives an empty name and so a 404.
        clip.remove_prefix(clip.rfind('/') + 1);
        clip = clip.substr(0, clip.find('.'));
        if (!isClipName(clip))
            return notFound();
        auto document = readFile(folder / documentForClip(clip));
        if (!document)
            return notFound();
        *document
            = platform::stringByReplacingOccurrences(*document, "{{BASE}}", SampleDataService::originFor(request));
        *document = platform::stringByReplacingOccurrences(*document, "{{CLIP}}", clip);
        return Answer { 200, std::move(*document), "application/xml", {}, 0, false };
    }
    if (path == kTrackingPath) {
        // The query goes through the masking before it reaches the log.
        platform::logFormat("Sample VMAP tracking hit: %s", platform::maskSecretsInAddress(path + "?" + request.query));
        return Answer { 200, "", "text/plain", {}, 0, false };
    }
    if (path == "/vmap/sponsor.html" || path == "/vmap/companion.png") {
        // Only the two exact paths above get here, so the name cannot point outside the folder.
        auto name = path.substr(path.rfind('/') + 1);
        auto body = readFile(folder / name);
        if (!body)
            return notFound();
        return Answer { 200, std::move(*body), platform::LoopbackServer::contentTypeForFileName(name), {}, 0, false };
    }
    return std::nullopt;
}

} // namespace SampleVMAPRoutes
