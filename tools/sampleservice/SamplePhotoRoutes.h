#pragma once

#include "platform/net/LoopbackServer.h"

#include <filesystem>
#include <optional>

// The sample data service's photo feed, under "/kzdata/photo/":
//
//   /kzdata/photo/get.js?category=<name>&start=..&end=..   the category's items; the error object
//                                                           {"text": "No photos"} for an unknown one
//   /kzdata/photo/<postal code>.js?start=..&end=..          the items near "30301" (none elsewhere)
//   /kzdata/photo/get.js?featured=true&start=..&end=..      the featured items
//   /kzdata/photo/pictures/<size>.jpg                       our own picture of that size
//
// Each item carries every member of the feed and five picture addresses on the service itself
// (the host the request named). "Hail on the porch" is in the storms and the featured lists;
// two storm items share the title "Lightning". Nothing for any other path.
namespace SamplePhotoRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(
    const platform::LoopbackServer::Request&, const std::filesystem::path& dataFolder);

} // namespace SamplePhotoRoutes
