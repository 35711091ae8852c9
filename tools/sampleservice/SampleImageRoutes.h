#pragma once

#include "platform/net/LoopbackServer.h"

#include <filesystem>
#include <optional>

// The sample data service's stand-ins for the map-image server, the news server and the social-posts
// service, answered from the data folder:
//
//   /images/<path>                                  images/<path> (storm maps, image sets)
//   /newscenter/tropical/data/tropical_mobile.xml   tropical-news/news.xml
//   /1/geo/search.json                              social/geo-search.json
//   /1/statuses/user_timeline.json                  social/user_timeline.json; the user
//                                                   "rate-limited" gets social/rate-limited.json
//                                                   with status 400, as the service refuses
//
// Nothing for any other path, so the service's other answers still apply; 404 for a file the data
// folder does not have or a path that would leave its folder.
namespace SampleImageRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(
    const platform::LoopbackServer::Request&, const std::filesystem::path& dataFolder);

} // namespace SampleImageRoutes
