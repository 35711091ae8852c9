/*
 * Turns a theme document into named colour schemes, named glasses and three glass lists in one
 * forward pass. Names resolve as each start tag arrives, so a scheme must come before the glasses
 * and the custom background that use it, and a glass before its mappings. Mappings are just
 * recorded as insertions during the parse; placeGlasses turns them into lists at the end of the
 * root, before the completion, and again after the parse.
 */
#include "app/screens/themes/WeatherGlassAndColorSchemeMetadataBuilder.h"

#include "app/screens/themes/ThemeDocumentText.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace {

constexpr const char* kRootTag = "glassAndColorSchemesAndMappings";
// Lookups are case-sensitive, so a document must spell the fallback scheme "default" and the
// fallback glass "Default" exactly like this.
constexpr const char* kDefaultSchemeName = "default";
constexpr const char* kDefaultGlassName = "Default";

// The list that inserting each glass at its position among those inserted before it makes. Taken
// from the last, each glass goes to the free place with as many free places before it as its
// position: a tree of counts of free places finds it in a few steps.
template <typename Insertions> auto listFromInsertions(const Insertions& insertions)
{
    // Positions 0, 0, 1 for A, B, C give B, C, A: C takes the second of three free places, B the
    // first, and A the one left. Each position must be at most the number of insertions before it,
    // which startMapping ensures; otherwise too few free places would be left to match it.
    size_t count = insertions.size();
    std::vector<typename Insertions::value_type::second_type> list(count);
    // tree[i] counts the free places in (i - lowest bit of i, i], places numbered from 1.
    std::vector<size_t> tree(count + 1, 0);
    for (size_t i = 1; i <= count; ++i) {
        tree[i] += 1;
        // Passing each finished count on to the next node that covers it fills the tree in linear
        // time.
        if (size_t parent = i + (i & -i); parent <= count)
            tree[parent] += tree[i];
    }
    size_t highestStep = count ? std::bit_floor(count) : 0;
    for (size_t index = count; index-- > 0;) {
        size_t wanted = insertions[index].first + 1;
        size_t place = 0;
        // Finds the longest run of places from the start that holds fewer than wanted free ones;
        // its length is the zero-based index of the free place sought. For C in the example wanted
        // is 2: tree[2] is 2 and not below it, tree[1] is 1, so place becomes 1.
        for (size_t step = highestStep; step; step >>= 1) {
            if (place + step <= count && tree[place + step] < wanted) {
                place += step;
                wanted -= tree[place];
            }
        }
        list[place] = insertions[index].second;
        // The place is now taken, so each node that counts it loses one.
        for (size_t i = place + 1; i <= count; i += i & -i)
            tree[i] -= 1;
    }
    return list;
}

} // namespace

void WeatherGlassAndColorSchemeMetadataBuilder::buildWithXMLCompletion(const std::string& data, Completion completion)
{
    // Stored before the parse because onEndElement calls it from inside parseThemeDocument. A
    // document that is too large, or whose root end is not reached, leaves it uncalled.
    m_completion = std::move(completion);
    parseThemeDocument(data, *this);
    // Makes the lists from whatever mappings were read when the root's end was not reached; after
    // a complete document it makes them again from the same insertions.
    placeGlasses();
}

void WeatherGlassAndColorSchemeMetadataBuilder::placeGlasses()
{
    m_dayGlassByIndex = listFromInsertions(m_dayInsertions);
    m_nightGlassByIndex = listFromInsertions(m_nightInsertions);
    m_translucentGlassByIndex = listFromInsertions(m_translucentInsertions);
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
    // onEndElement clears the current scheme, so a colour outside a scheme is skipped.
    if (!m_currentColorScheme)
        return;
    auto name = themeText(attributes, "name");
    auto alphaText = attributes.valueForName("a");
    // A missing alpha means opaque, while one without a leading number reads as 0. A missing r, g
    // or b below counts as 0.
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
    // An unknown scheme falls back to the default one if that has been read by now; otherwise the
    // glass gets null.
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
    std::array<std::pair<const char*, Insertions*>, 3> lists = { { { "day", &m_dayInsertions },
        { "night", &m_nightInsertions }, { "translucent", &m_translucentInsertions } } };
    for (auto& [attribute, list] : lists) {
        auto glass = glassNamed(themeText(attributes, attribute));
        if (!glass)
            glass = glassNamed(std::string(kDefaultGlassName));
        // A skipped list ends up shorter than the others, so the limit below has to be taken from
        // each list's own size.
        if (!glass)
            continue;
        // With 5 day, 3 night and 5 translucent glasses, code 4 goes to positions 4, 3 and 3. On
        // empty lists code 32 lands at 0, and a later code 0 pushes that glass to 1, so the order
        // of the mappings matters.
        position = std::min<int64_t>(position, static_cast<int64_t>(list->size()));
        list->emplace_back(static_cast<size_t>(position), glass);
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
    placeGlasses();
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
