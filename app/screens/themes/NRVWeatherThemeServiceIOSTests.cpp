/*
 * Checks the icon table, the reading of colours and schemes, their use on labels and views, the
 * custom background flag, unusable resources and a rendered sheet of the icons. The parsing test
 * calls the static functions on JSON written in place; the others go through the shared service.
 * Those make a TestEnvironment first and ask for the service afterwards, because the service reads
 * its resource when it is constructed. The colour checks compare with the service's own
 * dictionaries rather than with fixed values, so the resource can be recoloured without touching
 * them; the sheet is compared with a stored picture.
 */
#include "app/screens/themes/NRVWeatherThemeServiceIOS.h"

#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "platform/graphics/Image.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/TextField.h"
#include "platform/values/JSON.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

// The text must parse: value() on an empty result throws, which ends the test.
platform::Value json(const char* text) { return platform::JSON::parse(text).value(); }

void expectColor(const platform::Color& color, double red, double green, double blue, double alpha, const char* what)
{
    // The components were stored as floats, so 128 / 255 does not equal the double of the same
    // quotient exactly.
    EXPECT_NEAR(color.red(), red, 1e-6) << what;
    EXPECT_NEAR(color.green(), green, 1e-6) << what;
    EXPECT_NEAR(color.blue(), blue, 1e-6) << what;
    EXPECT_NEAR(color.alpha(), alpha, 1e-6) << what;
}

TEST(NRVWeatherThemeServiceIOS, IconTableNamesEveryCodeAndEveryNameIsABundlePicture)
{
    platform::TestEnvironment env;
    struct Case {
        int code;
        const char* name;
    };
    // Takes in codes that share a picture, both ends of the table and the first code beyond each
    // end. Code 25 has "44" as its own entry, so a name need not contain its code.
    const Case cases[] = { { 0, "00-04_17_35" }, { 17, "00-04_17_35" }, { 35, "00-04_17_35" }, { 10, "06_10_18" },
        { 25, "44" }, { 36, "32" }, { 40, "11-12_40" }, { 47, "47" }, { -1, "44" }, { 48, "44" }, { 1000, "44" } };
    for (const auto& c : cases)
        EXPECT_EQ(NRVWeatherThemeServiceIOS::iconNameForKZIndex(c.code), c.name) << c.code;

    auto service = NRVWeatherThemeServiceIOS::sharedInstance();
    std::set<std::string> names;
    for (int code = 0; code < 48; ++code) {
        names.insert(NRVWeatherThemeServiceIOS::iconNameForKZIndex(code));
        auto icon = service->iconForKZIndex(code);
        ASSERT_TRUE(icon) << code;
        EXPECT_GT(icon->size().width, 0) << code;
    }
    // The 48 codes share 28 names; 0 to 4, 17 and 35, for example, add just one between them.
    // Giving a code a picture of its own changes this count.
    EXPECT_EQ(names.size(), 28u);
    // Both codes lead to the name "44", -1 by the fallback and 25 by its own entry. The pointers
    // are compared, so this also needs a repeated request for a name to return the same image
    // object.
    EXPECT_EQ(service->iconForKZIndex(-1), service->iconForKZIndex(25));
}

TEST(NRVWeatherThemeServiceIOS, ColourEntriesReadTheirHexAndAlpha)
{
    auto colors = NRVWeatherThemeServiceIOS::loadColors(json(R"({ "colors": {
        "orange": { "hex": "FF8000" },
        "hash": { "hex": "#FF8000", "alpha": 0.5 },
        "prefixed": { "hex": " 0x0000FF", "alpha": 0.25 },
        "nohex": { "alpha": 0.75 },
        "wrongtype": { "hex": 255 },
        "notanobject": "FFFFFF" } })"));
    // All six entries are kept, also those without a usable hexadecimal text, so a scheme that
    // names one of them gets black instead of losing its key.
    ASSERT_EQ(colors.size(), 6u);
    // The text splits into FF, 80 and 00, which are 255, 128 and 0; alpha is absent and so 1.
    expectColor(colors.at("orange"), 1.0, 128 / 255.0, 0.0, 1.0, "orange");
    expectColor(colors.at("hash"), 0, 0, 0, 0.5, "a number sign gives black");
    expectColor(colors.at("prefixed"), 0, 0, 1, 0.25, "prefix");
    expectColor(colors.at("nohex"), 0, 0, 0, 0.75, "missing hex");
    expectColor(colors.at("wrongtype"), 0, 0, 0, 1, "hex of another type");
    expectColor(colors.at("notanobject"), 0, 0, 0, 1, "an entry that is not an object");

    // A scheme entry naming a colour that is not defined is left out.
    auto scheme = NRVWeatherThemeServiceIOS::processDataUsingThemeUsingColors(
        json(R"({ "light": { "a": "orange", "b": "nowhere", "c": 3 } })"), "light", colors);
    // Of the three entries, "b" names an undefined colour and "c" holds a number, so "a" alone is
    // left.
    EXPECT_EQ(scheme.size(), 1u);
    EXPECT_EQ(scheme.count("a"), 1u);
    // An array at the top level is turned away before any member is asked for.
    EXPECT_TRUE(NRVWeatherThemeServiceIOS::loadColors(json("[1, 2]")).empty());
}

TEST(NRVWeatherThemeServiceIOS, LabelsTakeTheirSchemesColourAndOtherObjectsAreLeftAlone)
{
    platform::TestEnvironment env;
    auto service = NRVWeatherThemeServiceIOS::sharedInstance();
    EXPECT_TRUE(service->ready());
    EXPECT_TRUE(service->requiresMainThread());

    // The bundle's resource defines every key the screens ask for in both schemes.
    const char* keys[] = { "weather.now.bigtemp", "weather.now.condition", "weather.now.othertemps",
        "weather.now.detail.text", "weather.now.detail.label", "weather.hourly.columnhdr.label", "weather.hourly.time",
        "weather.hourly.temp", "weather.hourly.wind", "weather.hourly.precip", "weather.36hour.daypart",
        "weather.36hour.details", "weather.10day.columnhdr.label", "weather.10day.day", "weather.10day.date",
        "weather.10day.temp", "weather.10day.precip" };
    // The checks further down read some of these keys with at(), which throws when a key is
    // absent.
    for (const char* key : keys) {
        EXPECT_EQ(service->light().count(key), 1u) << key;
        EXPECT_EQ(service->dark().count(key), 1u) << key;
    }

    auto label = std::make_shared<platform::Label>();
    service->applyThemeToLabelWithNameForScheme(label.get(), "weather.hourly.temp", 0);
    EXPECT_EQ(label->textColor(), service->light().at("weather.hourly.temp"));
    // Scheme 2 shows that any value other than 0 selects dark, not just 1.
    service->applyThemeToLabelWithNameForScheme(label.get(), "weather.hourly.temp", 2);
    EXPECT_EQ(label->textColor(), service->dark().at("weather.hourly.temp"));
    // Without this, the two checks above would also pass if the scheme argument were ignored and
    // both dictionaries held the same colour.
    EXPECT_NE(service->light().at("weather.hourly.temp"), service->dark().at("weather.hourly.temp"));

    auto field = std::make_shared<platform::TextField>();
    service->applyThemeToLabelWithNameForScheme(field.get(), "weather.now.condition", 1);
    EXPECT_EQ(field->textColor(), service->dark().at("weather.now.condition"));

    // A key the scheme lacks is logged and changes nothing.
    label->setTextColor(platform::Color::redColor());
    service->applyThemeToLabelWithNameForScheme(label.get(), "weather.unknown", 0);
    EXPECT_EQ(label->textColor(), platform::Color::redColor());
    EXPECT_TRUE(env.log().contains("Can't find color named 'weather.unknown'"));

    // A view takes no text colour: neither its background nor anything else changes, nothing is logged.
    env.log().clear();
    auto view = std::make_shared<platform::View>();
    // The key is unknown on purpose: a lookup would log it, so the empty log below proves that the
    // object's type is tested first. The null object in the next call has to end just as quietly.
    service->applyThemeToLabelWithNameForScheme(view.get(), "weather.unknown", 0);
    service->applyThemeToLabelWithNameForScheme(nullptr, "weather.now.condition", 0);
    EXPECT_EQ(view->backgroundColor(), std::nullopt);
    EXPECT_TRUE(env.log().lines().empty());
    // The background takes its colour from the same dictionaries as the texts, so a text key
    // serves here too.
    service->applyThemeToViewWithNameForScheme(view.get(), "weather.now.bigtemp", 0);
    EXPECT_EQ(view->backgroundColor(), service->light().at("weather.now.bigtemp"));
}

TEST(NRVWeatherThemeServiceIOS, TheCustomBackgroundFlagDecidesWhetherTheUsersSchemeApplies)
{
    platform::TestEnvironment env;
    auto service = NRVWeatherThemeServiceIOS::sharedInstance();
    // The choice is set to dark before the flag is raised, so the 0 expected below can come only
    // from the flag and not from the setting.
    NRVSettingsService::sharedInstance()->setCustomTextColorScheme(1);
    EXPECT_FALSE(service->usingCustomBackground());
    EXPECT_EQ(service->colorSchemeForLocation(nullptr), 0);
    service->setUsingCustomBackground(true);
    EXPECT_EQ(service->colorSchemeForLocation(nullptr), 1);
    NRVSettingsService::sharedInstance()->setCustomTextColorScheme(0);
    EXPECT_EQ(service->colorSchemeForLocation(nullptr), 0);
    // The type passes through unchanged, even when it is neither 0 nor 1.
    EXPECT_EQ(service->colorSchemeForType(7), 7);
}

TEST(NRVWeatherThemeServiceIOS, AResourceThatIsNotAJSONObjectLeavesBothSchemesEmpty)
{
    // The first text is valid JSON but no object, and the second does not parse; they fail at
    // different steps and must end in the same empty dictionaries.
    for (const char* text : { "[\"colors\"]", "{ not json", "" }) {
        // Made anew for each text, since the dictionaries are filled only in the constructor: an
        // instance kept from the previous round would not read the new file.
        platform::TestEnvironment env;
        auto bundle = env.sandbox() / "Bundle";
        std::filesystem::create_directories(bundle);
        // The unnamed stream is destroyed at the end of this statement, which closes the file, so
        // the text is written out before the service reads it.
        std::ofstream(bundle / "NRVWeatherThemeServiceIOS.json") << text;
        // Has to come before the service is asked for, because its constructor looks for the
        // resource in this folder.
        NRVMainBundle::setFolder(bundle);
        auto service = NRVWeatherThemeServiceIOS::sharedInstance();
        EXPECT_TRUE(service->light().empty()) << text;
        EXPECT_TRUE(service->dark().empty()) << text;
        EXPECT_TRUE(service->ready());
        auto label = std::make_shared<platform::Label>();
        service->applyThemeToLabelWithNameForScheme(label.get(), "weather.now.bigtemp", 0);
        EXPECT_TRUE(env.log().contains("Can't find color named 'weather.now.bigtemp'"));
    }
}

// Every condition icon with a label in each scheme, over a mid-grey so both the white and the dark
// texts show.
TEST(NRVWeatherThemeServiceIOS, IconSheetPicture)
{
    platform::TestEnvironment env;
    auto service = NRVWeatherThemeServiceIOS::sharedInstance();
    auto sheet = std::make_shared<platform::View>(platform::Rect { 0, 0, 320, 420 });
    sheet->setBackgroundColor(platform::Color::fromBytes(96, 120, 150));
    // Each distinct name of the icon table once, in the order the codes first use it. A name added
    // to the table is not drawn until it is added here as well.
    const char* names[]
        = { "00-04_17_35", "05", "06_10_18", "07", "08", "09", "11-12_40", "13", "14_16", "15", "19", "20-22", "23-24",
              "44", "26", "27_29", "28_30", "31", "32", "33", "34", "37-38", "39", "41", "42-43", "45", "46", "47" };
    int index = 0;
    for (const char* name : names) {
        // Seven columns 44 apart and rows 60 apart, the row coming from integer division. Index 9
        // is column 2 of row 1, so its icon starts at 96, 68 and its caption at 92, 108.
        auto icon = std::make_shared<platform::ImageView>(
            platform::Rect { 8.0 + (index % 7) * 44.0, 8.0 + (index / 7) * 60.0, 40, 40 });
        icon->setImage(platform::Image::imageNamed(name));
        sheet->addSubview(icon);
        // The caption is 48 wide against the icon's 40 and starts 4 further left, which centres it
        // below the icon. Neighbouring captions therefore overlap by 4.
        auto caption = std::make_shared<platform::Label>(
            platform::Rect { 4.0 + (index % 7) * 44.0, 48.0 + (index / 7) * 60.0, 48, 14 });
        caption->setText(name);
        caption->setFont(platform::Font::systemFontOfSize(8));
        caption->setTextAlignment(platform::TextAlignment::Center);
        service->applyThemeToLabelWithNameForScheme(caption.get(), "weather.hourly.time", 0);
        sheet->addSubview(caption);
        ++index;
    }
    int row = 0;
    // The 28 icons fill four rows and the last caption ends at 242, so the samples at 260 and 330
    // lie clear of them.
    for (int scheme : { 0, 1 }) {
        auto label = std::make_shared<platform::Label>(platform::Rect { 8, 260.0 + row++ * 70.0, 304, 60 });
        label->setText(scheme ? "72° dark" : "72° light");
        label->setFont(platform::Font::boldSystemFontOfSize(40));
        service->applyThemeToLabelWithNameForScheme(label.get(), "weather.now.bigtemp", scheme);
        sheet->addSubview(label);
    }
    // The result depends on the icons, the layout, the fonts and the resource's colours for the
    // two keys used above, so an intended change to any of these can call for a new reference
    // picture.
    auto picture = platform::LayerRenderer::renderView(*sheet, 2);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *picture, std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/themes/testdata/ConditionIcons.png"));
}

} // namespace
