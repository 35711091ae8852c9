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
//   /kzdata/photo/categories.xml                            the photo service's category file
//
// Each item carries every member of the feed and five picture addresses on the service itself
// (the host the request named). "Hail on the porch" is in the storms and the featured lists;
// two storm items share the title "Lightning". Nothing for any other path.
namespace SamplePhotoRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(
    const platform::LoopbackServer::Request&, const std::filesystem::path& dataFolder);

// The community-media service, served on the sample service's https listener:
//
//   POST /soap/KaSoapSvc              sign-in, answered by the member name in the request:
//                                     "sam" all three parameters; "wes" values written with "\w";
//                                     "notoken" no "restApiToken"; "noid" no "userId"; anyone else
//                                     no token. Registration answers 200, or 500 for "taken".
//   POST /rest/user/media/<m>/<site>  a photo item, a "VIDEO" item and an empty item (401 without
//                                     a token in the body)
//   POST /rest/upload/<type>/<site>   by the form's "name": {"status":1}; "refused" {"status":0};
//                                     "garbled" text that is not JSON; "dropped" a dropped connection
std::optional<platform::LoopbackServer::Answer> communityAnswerFor(const platform::LoopbackServer::Request&);

} // namespace SamplePhotoRoutes
