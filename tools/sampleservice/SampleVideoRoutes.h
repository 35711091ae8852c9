#pragma once

#include "platform/net/LoopbackServer.h"

#include <filesystem>
#include <optional>
#include <vector>

// The sample data service's video feeds and clip pictures:
//
//   /video/<Service>/feed.xml     the feed of that service: the application's first copy
//                                 "<NRV service>.xml" from the configuration folders; the core
//                                 library's services get the document of their application
//                                 counterpart (KZNationalVideoService: NRVUSVideoService)
//   /video/thumbnails/<name>.png  video/thumbnails/<name>.png of the data folder
//   /video/mrss/feed.xml          a Media RSS feed (video/mrss/feed.xml of the data folder)
//   /video/videourl.xml           a small "videourl" document (video/videourl.xml)
//
// The feeds name the service by its reserved host name (see `SampleDataService::withOriginFor`), so
// thumbnail addresses reach this service. Nothing for any other path; 404 for an unknown service or
// picture.
namespace SampleVideoRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&,
    const std::filesystem::path& dataFolder, const std::vector<std::filesystem::path>& configurationFolders);

} // namespace SampleVideoRoutes
