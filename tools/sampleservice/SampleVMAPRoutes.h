#pragma once

#include "platform/net/LoopbackServer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The sample data service's stand-in for the ad-insertion service, answered from the data folder's
// "vmap" folder:
//
//   /ads/vmap/adaptive/m3u8/<path>/<clip>[.<ext>]   a VMAP document for the clip: vmap/preroll.xml,
//                                                   vmap/pod.xml or vmap/midroll.xml, chosen by the
//                                                   clip's name (`documentForClip`), with the
//                                                   service's address and the clip's name filled in
//   /vmap/track                                     a tracking hit: logged, answered with 200
//   /vmap/sponsor.html, /vmap/companion.png         the sponsor page and the companion picture
//
// A clip name is letters, digits, "-", "_" and "."; any other name gets 404. Nothing for any other
// path, so the service's other answers still apply.
namespace SampleVMAPRoutes {

constexpr std::string_view kVMAPPrefix = "/ads/vmap/adaptive/m3u8/";
constexpr std::string_view kTrackingPath = "/vmap/track";

// "preroll.xml" (one ad before the content), "pod.xml" (two ads before it) or "midroll.xml" (two
// before it and one after 30 s of content), the same for the same clip every time.
std::string documentForClip(std::string_view clip);
// Letters, digits, "-", "_" and "." (not first), at most 128 of them.
bool isClipName(std::string_view);

std::optional<platform::LoopbackServer::Answer> answerFor(
    const platform::LoopbackServer::Request&, const std::filesystem::path& dataFolder);

} // namespace SampleVMAPRoutes
