#include "app/screens/themes/WeatherGlassAndColorSchemeMetadataBuilder.h"

#include "app/screens/themes/ThemeDocumentText.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* kRootTag = "glassAndColorSchemesAndMappings";
constexpr const char* kDefaultSchemeName = "default";
constexpr const char* kDefaultGlassName = "Default";

} // namespace

void WeatherGlassAndColorSchemeMetadataBuilder::buildWithXMLCompletion(const std::string& data, Completion completion)
{
    m_completion = std::move(completion);
    parseThemeDocument(data, *this);
}

bool WeatherGlassAndColorSchemeMetadataBuilder::handleTag(const std::string& name)
{
    static const std::array<const char*, 9> kTags = { kRootTag, "colorSchemes", "colorScheme", "color",
        "custombackground", "glassDefinitions", "glass", "kzMappings", "kzMapping" };
    return std::any_of(kTags.begin(), kTags.end(), [&](const char* tag) { return name == tag; });
}

std::shared_ptr<NRVColorScheme> WeatherGlassAndColorSchemeMetadataBuilder::newColorScheme()
{
    return std::make_shared<NRVColorScheme>();
}

std::shared_ptr<NRVGlass> WeatherGlassAndColorSchemeMetadataBuilder::newGlass() { return std::make_shared<NRVGlass>(); }

std::shared_ptr<NRVColorScheme> WeatherGlassAndColorSchemeMetadataBuilder::schemeNamed(
    const std::optional<std::string>& name) const
{
    if (!name)
        return nullptr;
    auto found = m_colorSchemeByName.find(*name);
    return found == m_colorSchemeByName.end() ? nullptr : found->second;
}

std::shared_ptr<NRVGlass> WeatherGlassAndColorSchemeMetadataBuilder::glassNamed(
    const std::optional<std::string>& name) const
{
    if (!name)
        return nullptr;
    auto found = m_glassByName.find(*name);
    return found == m_glassByName.end() ? nullptr : found->second;
}

bool WeatherGlassAndColorSchemeMetadataBuilder::onStartElementAttributes(
    const std::string& name, const platform::XMLAttributes& attributes)
{
    auto element = platform::lowercaseString(name);
    if (element == "colorscheme") {
        auto scheme = newColorScheme();
        auto schemeName = themeText(attributes, "name");
        scheme->setColorSchemeName(schemeName);
        if (schemeName)
            m_colorSchemeByName[*schemeName] = scheme;
        m_currentColorScheme = scheme;
    } else if (element == "color") {
        startColor(attributes);
    } else if (element == "custombackground") {
        m_lightColorScheme = schemeNamed(themeText(attributes, "light"));
        m_darkColorScheme = schemeNamed(themeText(attributes, "dark"));
    } else if (element == "glass") {
        startGlass(attributes);
    } else if (element == "kzmapping") {
        startMapping(attributes);
    }
    return true;
}

void WeatherGlassAndColorSchemeMetadataBuilder::startColor(const platform::XMLAttributes& attributes)
{
    if (!m_currentColorScheme)
        return;
    auto name = themeText(attributes, "name");
    auto alphaText = attributes.valueForName("a");
    float alpha = alphaText ? themeFloat(*alphaText) : 1.0f;
    std::shared_ptr<NRVColor> color;
    if (auto hex = attributes.valueForName("hexcolor")) {
        color = NRVColor::initWithNameHexColorAlpha(name, *hex, alpha);
    } else {
        auto component = [&](const char* key) {
            auto text = attributes.valueForName(key);
            return text ? themeFloat(*text) : 0.0f;
        };
        color = std::make_shared<NRVColor>(name, component("r"), component("g"), component("b"), alpha);
    }
    // A colour without a name has nowhere to be kept.
    if (name)
        m_currentColorScheme->setColorForName(color, *name);
}

void WeatherGlassAndColorSchemeMetadataBuilder::startGlass(const platform::XMLAttributes& attributes)
{
    auto glass = newGlass();
    auto glassName = themeText(attributes, "name");
    glass->setGlassName(glassName);
    glass->setGlassImageFileName(themeText(attributes, "fileName"));
    auto scheme = schemeNamed(themeText(attributes, "colorScheme"));
    glass->setColorScheme(scheme ? scheme : schemeNamed(std::string(kDefaultSchemeName)));
    if (glassName)
        m_glassByName[*glassName] = glass;
}

void WeatherGlassAndColorSchemeMetadataBuilder::startMapping(const platform::XMLAttributes& attributes)
{
    auto codeText = attributes.valueForName("kz");
    int64_t position = std::max<int64_t>(0, codeText ? platform::longLongValueOfText(*codeText) : 0);
    // The code is an upper bound of the position: a shorter list takes the glass at its end, and the
    // reduced position carries on to the next list.
    std::array<std::pair<const char*, GlassList*>, 3> lists = { { { "day", &m_dayGlassByIndex },
        { "night", &m_nightGlassByIndex }, { "translucent", &m_translucentGlassByIndex } } };
    for (auto& [attribute, list] : lists) {
        auto glass = glassNamed(themeText(attributes, attribute));
        if (!glass)
            glass = glassNamed(std::string(kDefaultGlassName));
        if (!glass)
            continue;
        position = std::min<int64_t>(position, static_cast<int64_t>(list->size()));
        list->insert(list->begin() + position, glass);
    }
}

bool WeatherGlassAndColorSchemeMetadataBuilder::onEndElement(const std::string& name)
{
    m_contents.clear();
    auto element = platform::lowercaseString(name);
    if (element == "colorscheme") {
        m_currentColorScheme = nullptr;
        return false;
    }
    if (element != platform::lowercaseString(kRootTag))
        return false;
    if (m_completion)
        m_completion(
            m_dayGlassByIndex, m_nightGlassByIndex, m_translucentGlassByIndex, m_lightColorScheme, m_darkColorScheme);
    return true;
}

bool WeatherGlassAndColorSchemeMetadataBuilder::onContent(const std::string& text)
{
    appendThemeContents(m_contents, text);
    return true;
}
