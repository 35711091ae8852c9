/*
 * Builds small HTML pages from constant tables, with no files read. Safety pages are matched by
 * whole path, legal pages by language and name, about pages by name alone. The request's method is
 * not looked at, and a path that matches no table gives an empty optional.
 */
#include "tools/sampleservice/SamplePageRoutes.h"

#include <array>
#include <string>
#include <string_view>

namespace SamplePageRoutes {

namespace {

// The name is a whole path in the safety table but just the last part of the path in the legal and
// about tables.
struct Page {
    const char* name;
    const char* title;
    const char* text;
};

constexpr std::array<Page, 3> kLegalPages { {
    { "EULA-iOS.html", "End User License Agreement",
        "This sample licence lets you run Norvane on your device for your own use." },
    { "Terms.html", "Terms of Use", "These sample terms describe how the weather information may be used." },
    { "Privacy.html", "Privacy Policy", "This sample policy says which data the application keeps and why." },
} };

// The language ends up in the page's lang attribute only; title and text stay the same for each
// one.
constexpr std::array<std::string_view, 6> kLanguages { "en", "fr", "de", "pt", "zh", "es" };

constexpr std::array<Page, 2> kAboutPages { {
    { "music.html", "The credits' music", "The credits play a short piece written for this sample." },
    { "bonus.html", "Behind the forecast", "A short sample page about how a forecast is made." },
} };

// The safety pages the severe-alert popup and the Storm Desk open, by their whole path.
constexpr std::array<Page, 3> kSafetyPages { {
    { "/safety/kzready-storm", "Get ready for storms", "A sample checklist for the days before a storm." },
    { "/emergency-management/mobile/", "Emergency management", "Sample contacts of the local emergency services." },
    { "/relief/", "Disaster relief", "A sample page about help after a disaster." },
} };

// The strings go into the markup unescaped, so table texts must be valid HTML as they stand.
platform::LoopbackServer::Answer htmlPage(const Page& page, std::string_view language)
{
    std::string body = "<!DOCTYPE html>\n<html lang=\"" + std::string(language) + "\"><head><meta charset=\"utf-8\"><title>"
        + page.title + "</title></head>\n<body><h1>" + page.title + "</h1><p>" + page.text + "</p></body></html>\n";
    return { 200, std::move(body), "text/html; charset=utf-8", {}, 0, false };
}

} // namespace

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request& request)
{
    std::string_view path = request.path;
    for (const auto& page : kSafetyPages) {
        if (path == page.name)
            return htmlPage(page, "en");
    }
    if (path.starts_with("/legal/")) {
        // Seven is the length of "/legal/". "/legal/fr/Terms.html" leaves "fr/Terms.html", split
        // at the first slash into "fr" and "Terms.html".
        auto rest = path.substr(7);
        auto slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        auto language = rest.substr(0, slash);
        auto name = rest.substr(slash + 1);
        bool known = false;
        for (auto candidate : kLanguages)
            known = known || candidate == language;
        // Checked before the page is built, so the markup receives no language but a listed one.
        if (!known)
            return std::nullopt;
        for (const auto& page : kLegalPages) {
            if (name == page.name)
                return htmlPage(page, language);
        }
        return std::nullopt;
    }
    if (path.starts_with("/about/")) {
        for (const auto& page : kAboutPages) {
            // "/about/" is seven characters long too.
            if (path.substr(7) == page.name)
                return htmlPage(page, "en");
        }
    }
    return std::nullopt;
}

} // namespace SamplePageRoutes
