/*
 * Serves three fixed HTML pages, each made from a path and a title in a constant table.
 * SamplePageRoutes answers the same three paths with longer pages, so the set asked first decides
 * which page is seen.
 */
#include "tools/sampleservice/SampleSafetyRoutes.h"

#include <array>
#include <string_view>

namespace SampleSafetyRoutes {

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request& request)
{
    struct Page {
        std::string_view path;
        std::string_view title;
    };
    static constexpr std::array<Page, 3> pages { {
        { "/safety/kzready-storm", "Get ready for storms" },
        { "/emergency-management/mobile/", "Emergency management" },
        { "/relief/", "Disaster relief" },
    } };
    for (auto& page : pages) {
        // The path must match in full, including the closing slash where the table has one.
        if (request.path != page.path)
            continue;
        std::string title(page.title);
        return platform::LoopbackServer::Answer { 200,
            "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>",
            "text/html", {}, 0, false };
    }
    return std::nullopt;
}

} // namespace SampleSafetyRoutes
