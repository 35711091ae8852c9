#pragma once

#include "platform/net/LoopbackServer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sample data service's stitched streams, the ones its VMAP documents name:
//
//   /stream/<clip>/master.m3u8   the playlist of the clip's stream: the ads of its VMAP document
//                                (SampleVMAPRoutes::documentForClip) as segments titled "Ad", and
//                                the content as segments titled with the clip's title from the
//                                video feeds of the configuration folders (the clip's name when no
//                                feed lists it); the lengths add up to the document's payload length
//
// A clip name is letters, digits, "-", "_" and "."; any other name gets 404. Nothing for any other
// path.
namespace SampleStreamRoutes {

constexpr std::string_view kStreamPrefix = "/stream/";

struct Segment {
    double duration;
    bool isAd;
};

// The stream of a VMAP document of the data folder: "preroll.xml", "pod.xml" or "midroll.xml".
std::vector<Segment> segmentsForDocument(std::string_view document);
// The playlist text of a clip's stream.
std::string playlistForClip(std::string_view clip, const std::string& title);

std::optional<platform::LoopbackServer::Answer> answerFor(
    const platform::LoopbackServer::Request&, const std::vector<std::filesystem::path>& configurationFolders);

} // namespace SampleStreamRoutes
