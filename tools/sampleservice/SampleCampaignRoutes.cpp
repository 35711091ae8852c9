#include "tools/sampleservice/SampleCampaignRoutes.h"

#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/intl/DateFormatter.h"
#include "platform/values/JSON.h"
#include "tools/sampleservice/SampleDataService.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Answer = platform::LoopbackServer::Answer;
using platform::Value;

constexpr double kDay = 24 * 3600;

Answer notFound() { return { 404, "Not Found", "text/plain", {}, 0, false }; }

// The page a tap on a campaign picture opens: a sponsor's landing page in sample words, naming the
// campaign (a plain name, checked by the caller) so that each campaign's tap can be told apart.
Answer landingPage(std::string_view campaign)
{
    std::string body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<title>Sample Sponsor</title></head>\n<body>"
                       "<h1>Sample Sponsor</h1>"
                       "<p>Thank you for tapping the sample campaign. This page stands in for a sponsor&rsquo;s own "
                       "site; the sample data service on this machine serves it.</p>"
                       "<h2>This week&rsquo;s sample offers</h2>"
                       "<ul><li>Rain gear for wet mornings</li><li>Sun hats for clear afternoons</li>"
                       "<li>Warm layers for cool evenings</li></ul>"
                       "<p><a href=\"/sponsoredbackgrounds/click/"
        + std::string(campaign) + "\">See the offers again</a></p><p>Campaign: " + std::string(campaign)
        + "</p></body></html>\n";
    return { 200, std::move(body), "text/html; charset=utf-8", {}, 0, false };
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name.size() <= 64
        && std::all_of(name.begin(), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

uint32_t hashOf(std::string_view text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string dayStamp(double when) { return platform::DateFormatter::fixedFormat("yyyyMMdd000000").stringFromDate(platform::Date(when)); }

Value image(const std::string& base, const std::string& id, const char* condition, const char* start, const char* end)
{
    Value::Dictionary entry;
    entry.set("id", id);
    entry.set("cnd", condition);
    entry.set("startTime", start);
    entry.set("endTime", end);
    for (auto [key, size] : { std::pair { "imageUrlSm", "sm" }, { "imageUrlMe", "me" }, { "imageUrlLg", "lg" } })
        entry.set(key, platform::format("%@/sponsoredbackgrounds/images/%@_%@.jpg", base, id, size));
    return Value(std::move(entry));
}

Value campaign(const std::string& base, const std::string& id, double start, double end, const char* locale, Value::Array images)
{
    Value::Dictionary entry;
    entry.set("campaignId", id);
    entry.set("startDate", dayStamp(start));
    entry.set("endDate", dayStamp(end));
    entry.set("onClickUrl", platform::format("%@/sponsoredbackgrounds/click/%@", base, id));
    entry.set("beaconUrl", platform::format("%@/sponsoredbackgrounds/beacon/%@?cb=%%%%cachebuster%%%%", base, id));
    entry.set("locale", locale);
    entry.set("images", Value(std::move(images)));
    return Value(std::move(entry));
}

Answer picture(std::string_view id, std::string_view size)
{
    platform::Size points = size == "sm" ? platform::Size { 320, 480 } : platform::Size { 320, size == "me" ? 480.0 : 568.0 };
    double scale = size == "sm" ? 1 : 2;
    platform::BitmapContext context(points, scale);
    uint32_t hash = hashOf(id);
    auto top = platform::Color::colorWithRedGreenBlueAlpha((hash & 0xff) / 255.0, ((hash >> 8) & 0xff) / 255.0, 0.6, 1);
    context.drawLinearGradient({ top, platform::Color::colorWithWhiteAlpha(0.1, 1) }, {}, { 0, 0 }, { 0, points.height });
    // The sponsor's band across the lower third, where the tap area lies.
    context.setFillColor(platform::Color::colorWithRedGreenBlueAlpha(1, 0.8, 0.1, 0.85));
    context.fillRect({ { 0, points.height * 0.62 }, { points.width, 48 } });
    auto bytes = context.makeImage()->jpegData(0.7);
    return { 200, std::string(bytes.begin(), bytes.end()), "image/jpeg", {}, 0, false };
}

} // namespace

namespace SampleCampaignRoutes {

const std::vector<std::string>& variantNames()
{
    static const std::vector<std::string> names { "campaigns-object", "campaigns-missing", "campaigns-empty", "errors",
        "old-version", "hostile-ids", "ftp-image", "not-a-picture", "shared-image-id" };
    return names;
}

std::string campaignDocument(double now, const std::string& base, std::string_view variant)
{
    Value::Array campaigns;
    campaigns.push_back(campaign(base, "sample-current", now - 7 * kDay, now + 30 * kDay, "en_*",
        { image(base, "sample-rain", "rain", "000000", "235959"), image(base, "sample-clr", "clr", "060000", "180000"),
            image(base, "sample-snow", "snow", "000000", "235959") }));
    campaigns.push_back(campaign(base, "sample-ended", now - 30 * kDay, now - 2 * kDay, "en_*",
        { image(base, "sample-ended-rain", "rain", "000000", "235959") }));
    campaigns.push_back(campaign(base, "sample-french", now - 7 * kDay, now + 30 * kDay, "fr_FR",
        { image(base, "sample-fr-snow", "snow", "000000", "235959") }));
    // Cloud for every place and hour, and the rest of the skies the sample places report where no
    // campaign above has them for every locale: whatever the day's weather and the hour in the
    // phone's zone, the weather background of an English phone has exactly one sponsored picture
    // wherever sponsorship is allowed, and a French phone's snow stays the French campaign's.
    campaigns.push_back(campaign(base, "sample-clouds", now - 7 * kDay, now + 30 * kDay, "*",
        { image(base, "sample-cld", "cld", "000000", "235959") }));
    campaigns.push_back(campaign(base, "sample-skies", now - 7 * kDay, now + 30 * kDay, "*",
        { image(base, "sample-sun", "sun", "000000", "235959"), image(base, "sample-clr-early", "clr", "000000", "055959"),
            image(base, "sample-clr-late", "clr", "180001", "235959"), image(base, "sample-thdr", "thdr", "000000", "235959") }));
    auto geo = campaign(base, "sample-geo", now - 7 * kDay, now + 30 * kDay, "*",
        { image(base, "sample-geo-cld", "cld", "000000", "235959") });
    geo.mutableDictionary()->set("geotargets", Value::makeArray({ Value::makeDictionary({ { "dma", "US, 501" } }) }));
    campaigns.push_back(std::move(geo));
    auto demographics = campaign(base, "sample-demographics", now - 7 * kDay, now + 30 * kDay, "*",
        { image(base, "sample-demo-sun", "sun", "000000", "235959") });
    demographics.mutableDictionary()->set("demographics",
        Value::makeArray({ Value::makeDictionary({ { "gender", "f" }, { "maritalstatus", "s" }, { "agerange", "18-34" } }) }));
    campaigns.push_back(std::move(demographics));

    // A server with many pictures, for counting what a start costs with them all stored: that many
    // more untargeted pictures, for a sky no icon code has, so what the phone shows stays the same.
    if (const char* extra = std::getenv("NRV_SAMPLE_EXTRA_CAMPAIGN_PICTURES"); extra && variant.empty()) {
        Value::Array images;
        for (long index = 0, count = std::clamp(std::strtol(extra, nullptr, 10), 0L, 1000L); index < count; ++index)
            images.push_back(image(base, platform::format("sample-extra-%ld", index), "none", "000000", "235959"));
        if (!images.empty())
            campaigns.push_back(
                campaign(base, "sample-extra", now - 7 * kDay, now + 30 * kDay, "*", std::move(images)));
    }

    if (variant == "hostile-ids")
        campaigns = { campaign(base, "../x", now - kDay, now + kDay, "*", { image(base, "../../y", "rain", "000000", "235959") }) };
    else if (variant == "ftp-image") {
        auto ftp = image(base, "sample-ftp", "rain", "000000", "235959");
        ftp.mutableDictionary()->set("imageUrlSm", "ftp://sample.norvane.test/sample-ftp.jpg");
        ftp.mutableDictionary()->set("imageUrlMe", "ftp://sample.norvane.test/sample-ftp.jpg");
        ftp.mutableDictionary()->set("imageUrlLg", "ftp://sample.norvane.test/sample-ftp.jpg");
        campaigns = { campaign(base, "sample-ftp", now - kDay, now + kDay, "*", { ftp }) };
    } else if (variant == "not-a-picture") {
        auto page = image(base, "sample-page", "rain", "000000", "235959");
        for (const char* key : { "imageUrlSm", "imageUrlMe", "imageUrlLg" })
            page.mutableDictionary()->set(key, base + "/sponsoredbackgrounds/click/sample-page");
        campaigns = { campaign(base, "sample-page", now - kDay, now + kDay, "*", { page }) };
    } else if (variant == "shared-image-id") {
        campaigns = { campaign(base, "sample-one", now - kDay, now + kDay, "*", { image(base, "sample-shared", "rain", "000000", "235959") }),
            campaign(base, "sample-two", now - kDay, now + kDay, "*", { image(base, "sample-shared", "rain", "000000", "235959") }) };
    }

    Value::Dictionary document;
    document.set("version", variant == "old-version" ? "0.9" : "1.0");
    // The stamp changes with what the document says: its day, the server its addresses name and its
    // campaigns. A home that kept one server's document (the embedded default's, or a configured
    // one's) takes another server's document of the same day in place of it, rather than keeping
    // addresses that no longer answer as the same document; and a home that kept the document of
    // an earlier build of this service takes the campaigns this one serves on the same day.
    auto said = platform::JSON::write(Value(campaigns)).value_or("");
    document.set("moddatetime",
        dayStamp(now) + platform::format("-%08x", hashOf(base + "\n" + said))
            + (variant.empty() ? std::string() : "-" + std::string(variant)));
    if (variant == "errors")
        document.set("errors", Value::makeArray({ Value("campaign service unavailable") }));
    if (variant == "campaigns-object")
        document.set("campaigns", Value::makeDictionary({ { "campaignId", "sample-current" } }));
    else if (variant == "campaigns-empty")
        document.set("campaigns", Value::makeArray({}));
    else if (variant != "campaigns-missing")
        document.set("campaigns", Value(std::move(campaigns)));
    return platform::JSON::write(Value(std::move(document))).value_or("{}");
}

std::optional<Answer> answerFor(const platform::LoopbackServer::Request& request)
{
    if (!request.path.starts_with(kPrefix))
        return std::nullopt;
    if (request.method != "GET" && request.method != "HEAD")
        return notFound();
    auto json = [](std::string body) { return Answer { 200, std::move(body), "application/json", {}, 0, false }; };
    double now = platform::Clock::current().now();
    std::string_view rest(request.path);
    rest.remove_prefix(kPrefix.size());
    if (request.path == kDocumentPath)
        return json(campaignDocument(now, SampleDataService::originFor(request)));
    if (rest.starts_with("variants/") && rest.ends_with(".json")) {
        auto name = rest.substr(9, rest.size() - 9 - 5);
        if (std::find(variantNames().begin(), variantNames().end(), name) == variantNames().end())
            return notFound();
        return json(campaignDocument(now, SampleDataService::originFor(request), name));
    }
    if (rest.starts_with("images/") && rest.ends_with(".jpg")) {
        auto name = rest.substr(7, rest.size() - 7 - 4);
        auto separator = name.rfind('_');
        if (separator == std::string_view::npos || !isPlainName(name))
            return notFound();
        auto size = name.substr(separator + 1);
        if (size != "sm" && size != "me" && size != "lg")
            return notFound();
        return picture(name.substr(0, separator), size);
    }
    if (rest.starts_with("click/") && isPlainName(rest.substr(6)))
        return landingPage(rest.substr(6));
    if (rest.starts_with("beacon/") && isPlainName(rest.substr(7))) {
        platform::logFormat("Sample campaign beacon: %@", std::string(rest.substr(7)));
        return Answer { 200, "", "text/plain", {}, 0, false };
    }
    return notFound();
}

} // namespace SampleCampaignRoutes
