#pragma once

#include "app/screens/themes/NRVColorScheme.h"
#include "app/services/NRVGenericService.h"
#include "platform/graphics/Color.h"
#include "platform/values/Value.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class NRVLocation;

namespace platform {
class Image;
class View;
}

// The colours of the weather screens' texts, by theme key ("weather.hourly.temp") in a light and a
// dark scheme, and the condition icon of every weather icon code. The colours come from the
// resource "NRVWeatherThemeServiceIOS.json":
//
//   { "colors": { "white": { "hex": "FFFFFF", "alpha": 1.0 }, ... },
//     "light": { "weather.now.bigtemp": "white", ... },
//     "dark": { "weather.now.bigtemp": "ink", ... } }
//
// Both schemes are built once, when the instance is made; afterwards they are only read, on the
// main thread. The service is ready as soon as it exists.
class NRVWeatherThemeServiceIOS : public NRVGenericService {
    PLATFORM_OBJECT(NRVWeatherThemeServiceIOS, NRVGenericService)
public:
    using ColorDictionary = std::map<std::string, platform::Color>;

    static constexpr size_t kIconCount = 48;
    // The icon of every code outside the table.
    static constexpr int kFallbackIconIndex = 44;
    static constexpr size_t kMaximumResourceSize = 1024 * 1024;

    static std::shared_ptr<NRVWeatherThemeServiceIOS> sharedInstance();

    NRVWeatherThemeServiceIOS();

    bool requiresMainThread() const override { return true; }

    // The picture name of a weather icon code; codes outside 0 to 47 take the name of code 44.
    static const std::string& iconNameForKZIndex(int code);
    // The bundle picture of that name; null only when the bundle lacks it.
    std::shared_ptr<platform::Image> iconForKZIndex(int code) const; // iconForKZIndex:

    // Sets the text colour of the theme key in the scheme (0 light, any other dark) on an object
    // that takes a text colour (a label, a text field, a text view); anything else is left alone.
    // A key the scheme lacks is logged and changes nothing.
    void applyThemeToLabelWithNameForScheme(
        platform::Object* label, const std::string& name, int scheme) const; // applyThemeToLabel:withName:forScheme:
    // The same for a view's background colour.
    void applyThemeToViewWithNameForScheme(
        platform::View* view, const std::string& name, int scheme) const; // applyThemeToView:withName:forScheme:

    // The scheme of a place's screens: the user's choice on the custom background screen while a
    // custom background is in use, else light. The place itself is not consulted.
    int colorSchemeForLocation(const std::shared_ptr<NRVLocation>&) const; // colorSchemeForLocation:
    int colorSchemeForType(int type) const { return type; } // colorSchemeForType:

    // Colour name to colour, from the resource's "colors" member.
    static ColorDictionary loadColors(const platform::Value& resource); // loadColors:
    // Theme key to colour for one scheme member ("light" or "dark"); a key whose colour name is not
    // among the colours is left out.
    static ColorDictionary processDataUsingThemeUsingColors(const platform::Value& resource, const std::string& theme,
        const ColorDictionary& colors); // processData:usingTheme:usingColors:

    const ColorDictionary& light() const { return m_light; }
    const ColorDictionary& dark() const { return m_dark; }

    std::shared_ptr<NRVColorScheme> lightColorScheme() const;
    void setLightColorScheme(std::shared_ptr<NRVColorScheme>);
    std::shared_ptr<NRVColorScheme> darkColorScheme() const;
    void setDarkColorScheme(std::shared_ptr<NRVColorScheme>);

    bool usingCustomBackground() const { return m_usingCustomBackground.load(); }
    void setUsingCustomBackground(bool using_) { m_usingCustomBackground.store(using_); }

private:
    // Nothing when the scheme lacks the key (logged).
    std::optional<platform::Color> colorForKey(const std::string& name, int scheme) const;

    ColorDictionary m_light;
    ColorDictionary m_dark;
    mutable std::mutex m_schemesLock;
    std::shared_ptr<NRVColorScheme> m_lightColorScheme;
    std::shared_ptr<NRVColorScheme> m_darkColorScheme;
    std::atomic<bool> m_usingCustomBackground { false };
};
