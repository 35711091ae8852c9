#pragma once

#include "platform/net/LoopbackServer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sample data service's sponsored-background campaigns, made on each request so their dates
// follow the service's "now":
//
//   /sponsoredbackgrounds/campaigns.json          the campaign document: one current campaign for
//                                                 "en_*" ("rain" and "snow" all day, "clr" 06:00 to
//                                                 18:00), one ended, one for "fr_FR" ("snow"), one
//                                                 untargeted for "cld" all day, one untargeted for
//                                                 the other skies the sample places report ("sun"
//                                                 and "thdr" all day, "clr" outside 06:00 to 18:00),
//                                                 one geo-targeted and one with demographics
//   /sponsoredbackgrounds/variants/<name>.json    the document changed as one variant names (below)
//   /sponsoredbackgrounds/images/<id>_<sm|me|lg>.jpg
//                                                 a campaign picture, drawn by our own code
//   /sponsoredbackgrounds/click/<campaign>        the campaign's click page
//   /sponsoredbackgrounds/beacon/<campaign>       the campaign's beacon: logged, answered with 200
//
// With NRV_SAMPLE_EXTRA_CAMPAIGN_PICTURES=N in the environment the campaign document names N more
// untargeted pictures, for a sky no icon code has (what a start costs with many stored pictures).
//
// Image, click and beacon addresses point back at the service's own loopback address. Nothing for
// any other path, so the service's other answers still apply.
namespace SampleCampaignRoutes {

constexpr std::string_view kPrefix = "/sponsoredbackgrounds/";
constexpr std::string_view kDocumentPath = "/sponsoredbackgrounds/campaigns.json";

// "campaigns-object", "campaigns-missing", "campaigns-empty", "errors", "old-version",
// "hostile-ids", "ftp-image", "not-a-picture", "shared-image-id".
const std::vector<std::string>& variantNames();

// The document for the moment `now` (seconds since 1970) with the service at `baseAddress`.
std::string campaignDocument(double now, const std::string& baseAddress, std::string_view variant = {});

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request&);

} // namespace SampleCampaignRoutes
