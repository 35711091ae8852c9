/*
 * Walks a theme configuration document and reports archives through four callbacks while the parse
 * runs. The build call stores the callbacks and the country first, then starts the parse, which
 * drives the element handlers. Two flags tell which section is open, and so which callbacks and
 * stored choice apply. A bundled archive is reported as soon as its tag is read; remote ones are
 * weighed by region in chooseArchive, and the one left is reported by deliverRemoteArchive when
 * the remoteArchives element closes.
 */
#include "app/screens/themes/ThemeConfigurationMetadataBuilder.h"

#include "app/screens/themes/ThemeDocumentText.h"
#include "platform/base/Log.h"
#include "platform/intl/Locale.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* kDefaultRegion = "default";

// Only web addresses are ever fetched; anything else counts as malformed.
std::optional<platform::URL> remoteArchiveURL(const std::optional<std::string>& text)
{
    // No address chosen gives the same empty result as a bad one, so the caller logs both.
    if (!text)
        return std::nullopt;
    auto url = platform::URL::create(*text);
    if (!url || !url->scheme())
        return std::nullopt;
    // Schemes are matched without regard to case, so "HTTP" passes while "file" does not.
    auto scheme = platform::lowercaseString(*url->scheme());
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return url;
}

} // namespace

void ThemeConfigurationMetadataBuilder::
    buildWithXMLDefaultWeatherIconsCallbackDefaultGlassArchiveCallbackRemoteWeatherIconsArchiveCallbackRemoteGlassArchiveCallback(
        const std::string& data, BundleArchiveCallback defaultWeatherIcons, BundleArchiveCallback defaultGlassArchive,
        RemoteArchiveCallback remoteWeatherIconsArchive, RemoteArchiveCallback remoteGlassArchive)
{
    m_defaultWeatherIconsCallback = std::move(defaultWeatherIcons);
    m_defaultGlassArchiveCallback = std::move(defaultGlassArchive);
    m_remoteWeatherIconsArchiveCallback = std::move(remoteWeatherIconsArchive);
    m_remoteGlassArchiveCallback = std::move(remoteGlassArchive);
    auto country
        = platform::Locale::componentsFromLocaleIdentifier(platform::Locale::current().identifier()).countryCode;
    // An empty country becomes nullopt, or an archive with an empty region would count as the
    // locale's own. Without a country only "default" can win.
    m_currentCountryCode = country.empty() ? std::nullopt : std::optional<std::string>(country);
    parseThemeDocument(data, *this);
}

// Names match in exact case here, while the element handlers lower-case them first. The two retina
// names are claimed as well, though the handlers take nothing from them.
bool ThemeConfigurationMetadataBuilder::handleTag(const std::string& name)
{
    static const std::array<const char*, 8> kTags
        = { "themeConfigurations", "weathericons", "glassAndColorSchemesAndMappings", "defaultArchiveInBundle",
              "retinaDefaultArchiveInBundle", "remoteArchives", "archive", "retinaArchive" };
    return std::any_of(kTags.begin(), kTags.end(), [&](const char* tag) { return name == tag; });
}

bool ThemeConfigurationMetadataBuilder::onStartElementAttributes(
    const std::string& name, const platform::XMLAttributes& attributes)
{
    auto element = platform::lowercaseString(name);
    if (element == "weathericons") {
        m_inWeatherIcons = true;
    } else if (element == "glassandcolorschemesandmappings") {
        m_inGlass = true;
    } else if (element == "defaultarchiveinbundle") {
        auto fileName = themeText(attributes, "fileName");
        auto fileType = themeText(attributes, "fileType");
        auto versionText = attributes.valueForName("version");
        float version = versionText ? themeFloat(*versionText) : 0.0f;
        // A default archive outside both sections is dropped.
        if (m_inWeatherIcons) {
            if (m_defaultWeatherIconsCallback)
                m_defaultWeatherIconsCallback(fileName, fileType, version);
        } else if (m_inGlass) {
            if (m_defaultGlassArchiveCallback)
                m_defaultGlassArchiveCallback(fileName, fileType, version);
        }
    } else if (element == "archive") {
        if (m_inWeatherIcons)
            chooseArchive(attributes, m_remoteWeatherIconsArchiveURLStr, m_remoteWeatherIconsArchiveVersion);
        else if (m_inGlass)
            chooseArchive(attributes, m_remoteGlassArchiveURLStr, m_remoteGlassArchiveVersion);
    }
    return true;
}

// address and version are the open section's own members, passed by reference so that one rule
// serves both sections. An archive without a region is ignored. With GB as the country, the order
// default, GB, default leaves the GB entry; of two GB entries the later one stays.
void ThemeConfigurationMetadataBuilder::chooseArchive(
    const platform::XMLAttributes& attributes, std::optional<std::string>& address, float& version)
{
    auto region = attributes.valueForName("region");
    if (!region)
        return;
    bool isOwnRegion = m_currentCountryCode && *region == *m_currentCountryCode;
    // The country's own archive replaces any earlier choice; "default" only fills an empty one.
    if (!isOwnRegion && !(*region == kDefaultRegion && !address))
        return;
    address = themeText(attributes, "remoteURL");
    // The version is rewritten along with the address, so a missing one gives 0 and not the
    // version of the entry it replaces.
    auto versionText = attributes.valueForName("version");
    version = versionText ? themeFloat(*versionText) : 0.0f;
}

// Must run while the section's flag is still set, which holds because remoteArchives closes before
// the section around it. A valid address with no callback set passes silently; only a missing or
// refused address is logged.
void ThemeConfigurationMetadataBuilder::deliverRemoteArchive()
{
    if (m_inWeatherIcons) {
        if (auto url = remoteArchiveURL(m_remoteWeatherIconsArchiveURLStr)) {
            if (m_remoteWeatherIconsArchiveCallback)
                m_remoteWeatherIconsArchiveCallback(*url, m_remoteWeatherIconsArchiveVersion);
        } else {
            platform::logFormat("ERROR!!! - Remote weather icon archive url [%@] is invalid or malformed.",
                m_remoteWeatherIconsArchiveURLStr ? m_remoteWeatherIconsArchiveURLStr->c_str() : nullptr);
        }
    } else if (m_inGlass) {
        if (auto url = remoteArchiveURL(m_remoteGlassArchiveURLStr)) {
            if (m_remoteGlassArchiveCallback)
                m_remoteGlassArchiveCallback(*url, m_remoteGlassArchiveVersion);
        } else {
            platform::logFormat("ERROR!!! - Remote glass archive url [%@] is invalid or malformed.",
                m_remoteGlassArchiveURLStr ? m_remoteGlassArchiveURLStr->c_str() : nullptr);
        }
    }
}

bool ThemeConfigurationMetadataBuilder::onEndElement(const std::string& name)
{
    // Text is dropped at each end tag, so it does not build up over the whole document.
    m_contents.clear();
    auto element = platform::lowercaseString(name);
    if (element == "weathericons")
        m_inWeatherIcons = false;
    else if (element == "glassandcolorschemesandmappings")
        m_inGlass = false;
    else if (element == "remotearchives")
        deliverRemoteArchive();
    // Only the root's end tag returns true, in whatever case it was written.
    return element == "themeconfigurations";
}

bool ThemeConfigurationMetadataBuilder::onContent(const std::string& text)
{
    appendThemeContents(m_contents, text);
    return true;
}
