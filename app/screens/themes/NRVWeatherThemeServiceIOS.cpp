/*
 * Turns a JSON resource into two dictionaries from theme key to colour, and paints labels, text
 * inputs and views from them. The constructor reads the resource, resolves the named colours first
 * and then looks up each scheme's entries among them, so a later lookup takes one step. A resource
 * that is missing, too large or not parsable leaves both dictionaries empty, and a lookup then
 * logs the key and changes nothing. Icon codes go through a fixed table that does not depend on
 * the resource. The two settable scheme objects are only stored here, under a mutex, and play no
 * part in the lookups.
 */
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"

#include "app/screens/themes/NRVColor.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/values/JSON.h"

namespace {

constexpr const char* kResourceName = "NRVWeatherThemeServiceIOS";
constexpr const char* kResourceType = "json";

// The picture of every weather icon code; codes that look alike share a picture.
const std::array<std::string, NRVWeatherThemeServiceIOS::kIconCount>& iconTable()
{
    // The position in the list is the icon code, so a name put in or taken out shifts every code
    // after it. Too many names would not compile, but too few would leave empty names at the end.
    static const std::array<std::string, NRVWeatherThemeServiceIOS::kIconCount> table = {
        "00-04_17_35", "00-04_17_35", "00-04_17_35", "00-04_17_35", "00-04_17_35", // 0-4
        "05", "06_10_18", "07", "08", "09", // 5-9
        "06_10_18", "11-12_40", "11-12_40", "13", "14_16", // 10-14
        "15", "14_16", "00-04_17_35", "06_10_18", "19", // 15-19
        "20-22", "20-22", "20-22", "23-24", "23-24", // 20-24
        "44", "26", "27_29", "28_30", "27_29", // 25-29
        "28_30", "31", "32", "33", "34", // 30-34
        "00-04_17_35", "32", "37-38", "37-38", "39", // 35-39
        "11-12_40", "41", "42-43", "42-43", "44", // 40-44
        "45", "46", "47", // 45-47
    };
    return table;
}

std::optional<platform::Value> readResource()
{
    // Asking the main bundle's folder first also names the default bundle when none is set, so the
    // icons are found there too.
    auto path = NRVMainBundle::folder() / (std::string(kResourceName) + "." + kResourceType);
    std::error_code error;
    // The overload with an error code reports a missing file without throwing. The size is tested
    // before the contents are read, so an oversized file is not loaded into memory; one of exactly
    // the maximum size is still accepted.
    auto size = std::filesystem::file_size(path, error);
    if (error || size > NRVWeatherThemeServiceIOS::kMaximumResourceSize)
        return std::nullopt;
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    return platform::JSON::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace

std::shared_ptr<NRVWeatherThemeServiceIOS> NRVWeatherThemeServiceIOS::sharedInstance()
{
    return sharedInstanceOf<NRVWeatherThemeServiceIOS>();
}

NRVWeatherThemeServiceIOS::NRVWeatherThemeServiceIOS()
{
    // A failed read becomes a default value, which is no dictionary, so the calls below give empty
    // results instead of failing.
    auto resource = readResource().value_or(platform::Value());
    auto colors = loadColors(resource);
    m_light = processDataUsingThemeUsingColors(resource, "light", colors);
    m_dark = processDataUsingThemeUsingColors(resource, "dark", colors);
    setReady(true);
}

const std::string& NRVWeatherThemeServiceIOS::iconNameForKZIndex(int code)
{
    // Codes -1 and 48 both turn into 44 here; without this the index below would leave the array.
    if (code < 0 || static_cast<size_t>(code) >= kIconCount)
        code = kFallbackIconIndex;
    // The reference stays valid for the rest of the program, since the table is static.
    return iconTable()[static_cast<size_t>(code)];
}

std::shared_ptr<platform::Image> NRVWeatherThemeServiceIOS::iconForKZIndex(int code) const
{
    return platform::Image::imageNamed(iconNameForKZIndex(code));
}

NRVWeatherThemeServiceIOS::ColorDictionary NRVWeatherThemeServiceIOS::loadColors(const platform::Value& resource)
{
    ColorDictionary colors;
    if (!resource.isDictionary())
        return colors;
    auto entries = resource.optionalDictionary("colors");
    if (!entries)
        return colors;
    for (const auto& [key, entry] : *entries) {
        auto name = key.stringValue();
        if (!name)
            continue;
        // A missing alpha means opaque. An entry that is not an object has neither member, so it
        // becomes opaque black instead of being skipped.
        float alpha = static_cast<float>(entry.optionalDouble("alpha").value_or(1.0));
        // An entry without a hexadecimal text is black, as one whose text does not scan.
        auto hex = entry.optionalString("hex").value_or("");
        colors[*name] = NRVColor::initWithNameHexColorAlpha(*name, hex, alpha)->platformColor();
    }
    return colors;
}

NRVWeatherThemeServiceIOS::ColorDictionary NRVWeatherThemeServiceIOS::processDataUsingThemeUsingColors(
    const platform::Value& resource, const std::string& theme, const ColorDictionary& colors)
{
    ColorDictionary scheme;
    if (!resource.isDictionary())
        return scheme;
    auto entries = resource.optionalDictionary(theme);
    if (!entries)
        return scheme;
    for (const auto& [key, colorName] : *entries) {
        auto themeKey = key.stringValue();
        auto name = colorName.stringValue();
        if (!themeKey || !name)
            continue;
        // The colour itself is copied into the scheme, so the dictionary of names is no longer
        // needed once both schemes are built. With "a": "orange", the key "a" gets the colour
        // stored under "orange".
        auto found = colors.find(*name);
        if (found != colors.end())
            scheme[*themeKey] = found->second;
    }
    return scheme;
}

std::optional<platform::Color> NRVWeatherThemeServiceIOS::colorForKey(const std::string& name, int scheme) const
{
    const auto& colors = scheme ? m_dark : m_light;
    auto found = colors.find(name);
    if (found == colors.end()) {
        platform::logFormat("Can't find color named '%@'", name);
        return std::nullopt;
    }
    return found->second;
}

void NRVWeatherThemeServiceIOS::applyThemeToLabelWithNameForScheme(
    platform::Object* label, const std::string& name, int scheme) const
{
    auto* asLabel = dynamic_cast<platform::Label*>(label);
    auto* asTextField = dynamic_cast<platform::TextField*>(label);
    auto* asTextView = dynamic_cast<platform::TextView*>(label);
    // Tested before the lookup, so an object without a text colour does not cause a log line about
    // its key. A null object also ends here, as a dynamic_cast of null gives null.
    if (!asLabel && !asTextField && !asTextView)
        return;
    auto color = colorForKey(name, scheme);
    if (!color)
        return;
    if (asLabel)
        asLabel->setTextColor(*color);
    else if (asTextField)
        asTextField->setTextColor(*color);
    else
        asTextView->setTextColor(*color);
}

void NRVWeatherThemeServiceIOS::applyThemeToViewWithNameForScheme(
    platform::View* view, const std::string& name, int scheme) const
{
    if (!view)
        return;
    if (auto color = colorForKey(name, scheme))
        view->setBackgroundColor(*color);
}

int NRVWeatherThemeServiceIOS::colorSchemeForLocation(const std::shared_ptr<NRVLocation>&) const
{
    // The stored choice has no effect until a custom background is in use. It is read anew on each
    // call, so a changed setting shows at the next one.
    if (!usingCustomBackground())
        return 0;
    return static_cast<int>(NRVSettingsService::sharedInstance()->customTextColorScheme());
}

std::shared_ptr<NRVColorScheme> NRVWeatherThemeServiceIOS::lightColorScheme() const
{
    // The pointer is copied under the lock, so the caller's scheme stays alive even if a setter
    // replaces it meanwhile. One lock serves both schemes.
    std::lock_guard guard(m_schemesLock);
    return m_lightColorScheme;
}

void NRVWeatherThemeServiceIOS::setLightColorScheme(std::shared_ptr<NRVColorScheme> scheme)
{
    std::lock_guard guard(m_schemesLock);
    m_lightColorScheme = std::move(scheme);
}

std::shared_ptr<NRVColorScheme> NRVWeatherThemeServiceIOS::darkColorScheme() const
{
    std::lock_guard guard(m_schemesLock);
    return m_darkColorScheme;
}

void NRVWeatherThemeServiceIOS::setDarkColorScheme(std::shared_ptr<NRVColorScheme> scheme)
{
    std::lock_guard guard(m_schemesLock);
    m_darkColorScheme = std::move(scheme);
}
