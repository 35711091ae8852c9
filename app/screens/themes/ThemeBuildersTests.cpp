/*
 * Checks colour parsing and both theme document builders by feeding them small texts and comparing
 * the results with values worked out by hand or by a plain model. The glass builder is read
 * through its completion and through its own lists and maps, which stay readable after a failed
 * parse. For the configuration builder, buildConfiguration turns each callback into a line of
 * text, so one comparison covers which callbacks ran, their order and their values. Tests that
 * depend on the region set the locale before they build, since the country is read when the build
 * starts.
 */
#include "app/screens/themes/NRVColor.h"
#include "app/screens/themes/ThemeConfigurationMetadataBuilder.h"
#include "app/screens/themes/WeatherGlassAndColorSchemeMetadataBuilder.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A glass without a name shows as "?", so the result has as many entries as the list and positions
// can be compared. Entries are dereferenced unchecked, so the list must hold no null.
std::vector<std::string> glassNames(const WeatherGlassAndColorSchemeMetadataBuilder::GlassList& list)
{
    std::vector<std::string> names;
    for (const auto& glass : list)
        names.push_back(glass->glassName().value_or("?"));
    return names;
}

TEST(NRVColor, HexadecimalTextsReadAsThePlatformScannerReadsThem)
{
    struct Case {
        const char* text;
        float red, green, blue;
    };
    // Leading spaces and a 0x or 0X prefix are passed over, and reading stops at the first
    // character that is not a hex digit, so the "12ab34 and more" case gives 12ab34. Text that
    // does not start with a number gives black.
    const Case cases[] = {
        { "FF8000", 1.0f, 128 / 255.0f, 0.0f }, { "  0xff8000", 1.0f, 128 / 255.0f, 0.0f },
        { "0X0000ff", 0.0f, 0.0f, 1.0f }, { "#FF8000", 0.0f, 0.0f, 0.0f }, // a number sign does not scan
        { "", 0.0f, 0.0f, 0.0f }, { "zz", 0.0f, 0.0f, 0.0f },
        { "12ab34 and more", 0x12 / 255.0f, 0xab / 255.0f, 0x34 / 255.0f },
        { "1FFFFFFFFFF", 1.0f, 1.0f, 1.0f }, // too large reads as the largest number
    };
    for (const auto& c : cases) {
        auto color = NRVColor::initWithNameHexColorAlpha(std::string("c"), c.text, 0.5f);
        EXPECT_FLOAT_EQ(color->redComponent(), c.red) << c.text;
        EXPECT_FLOAT_EQ(color->greenComponent(), c.green) << c.text;
        EXPECT_FLOAT_EQ(color->blueComponent(), c.blue) << c.text;
        EXPECT_FLOAT_EQ(color->alphaComponent(), 0.5f) << c.text;
        EXPECT_EQ(color->colorName(), "c");
    }
    EXPECT_EQ(NRVColor::initWithHexColorAlpha("FFFFFF", 1)->colorName(), std::nullopt);
}

TEST(WeatherGlassAndColorSchemeMetadataBuilder, ReadsSchemesGlassAndMappings)
{
    platform::TestEnvironment env;
    // Mixed-case names inside the claimed root pass; the mappings 5, 2, 9 land in reading order.
    const std::string document = R"(<glassAndColorSchemesAndMappings>
      <colorSchemes>
        <colorScheme name="default">
          <color name="text" hexcolor="FF8000" r="0" g="0" b="1"/>
          <COLOR name="shade" r="0.25" g="0.5" b="0.75" a="0.5"/>
        </colorScheme>
        <colorScheme name="ink"><color name="text" hexcolor="000000"/></colorScheme>
        <color name="stray" hexcolor="FFFFFF"/>
        <custombackground light="default" dark="missing"/>
      </colorSchemes>
      <glassDefinitions>
        <glass name="Default" colorScheme="night" fileName="default.png"/>
        <Glass name="clear" colorScheme="ink" fileName="clear.png"/>
      </glassDefinitions>
      <kzMappings>
        <kzMapping kz="5" day="clear" night="Default" translucent="clear"/>
        <kzMapping kz="2" day="unknown" night="clear" translucent="Default"/>
        <kzMapping kz="9" day="clear" night="clear" translucent="clear"/>
        <kzMapping kz="-3" day="Default" night="Default" translucent="Default"/>
      </kzMappings>
    </glassAndColorSchemesAndMappings>)";

    WeatherGlassAndColorSchemeMetadataBuilder builder;
    int completions = 0;
    std::vector<std::string> day;
    std::shared_ptr<NRVColorScheme> light, dark;
    builder.buildWithXMLCompletion(
        document, [&](const auto& dayList, const auto&, const auto&, const auto& lightScheme, const auto& darkScheme) {
            ++completions;
            day = glassNames(dayList);
            light = lightScheme;
            dark = darkScheme;
        });

    EXPECT_EQ(completions, 1);
    // Each mapping goes in at its kz, held to the range from 0 to the current size. Day grows as
    // clear (5 becomes 0), then Default at the end (2 becomes 1, and "unknown" falls back to
    // "Default"), then clear (9 becomes 2), and last Default at the front (-3 becomes 0).
    EXPECT_EQ(day, (std::vector<std::string> { "Default", "clear", "Default", "clear" }));
    EXPECT_EQ(
        glassNames(builder.nightGlassByIndex()), (std::vector<std::string> { "Default", "Default", "clear", "clear" }));
    EXPECT_EQ(glassNames(builder.translucentGlassByIndex()),
        (std::vector<std::string> { "Default", "clear", "Default", "clear" }));

    auto defaultScheme = builder.colorSchemeByName().at("default");
    EXPECT_EQ(light, defaultScheme);
    // No fallback applies to custombackground: its dark attribute is "missing", which names no
    // scheme, so null arrives.
    EXPECT_EQ(dark, nullptr);
    // "hexcolor" wins over the components; components are taken as given.
    auto text = defaultScheme->colorForName("text");
    // FF8000 gives red 1 and blue 0, while the r and b attributes would give red 0 and blue 1, so
    // the two sources cannot be confused.
    EXPECT_FLOAT_EQ(text->redComponent(), 1.0f);
    EXPECT_FLOAT_EQ(text->blueComponent(), 0.0f);
    EXPECT_FLOAT_EQ(text->alphaComponent(), 1.0f);
    auto shade = defaultScheme->colorForName("shade");
    EXPECT_FLOAT_EQ(shade->greenComponent(), 0.5f);
    EXPECT_FLOAT_EQ(shade->alphaComponent(), 0.5f);
    // A colour outside any scheme is kept nowhere.
    for (const auto& [name, scheme] : builder.colorSchemeByName())
        EXPECT_EQ(scheme->colorForName("stray"), nullptr) << name;
    // A glass naming an unknown scheme gets "default".
    EXPECT_EQ(builder.glassByName().at("Default")->colorScheme(), defaultScheme);
    EXPECT_EQ(builder.glassByName().at("clear")->colorScheme(), builder.colorSchemeByName().at("ink"));
    EXPECT_EQ(builder.glassByName().at("clear")->glassImageFileName(), "clear.png");
    EXPECT_EQ(builder.currentColorScheme(), nullptr);
}

// The broken element is still open when colorSchemes closes, so the parse fails before the root
// ends and the completion does not run. The mapping names three glasses that do not exist, and
// there is no "Default" to fall back on, so it adds nothing. The scheme "kept" was already closed
// and stays in the map.
TEST(WeatherGlassAndColorSchemeMetadataBuilder, MappingsWithoutAnyGlassExtendNoListAndAParseErrorKeepsWhatWasRead)
{
    platform::TestEnvironment env;
    WeatherGlassAndColorSchemeMetadataBuilder builder;
    int completions = 0;
    builder.buildWithXMLCompletion(R"(<glassAndColorSchemesAndMappings>
        <kzMappings><kzMapping kz="1" day="a" night="b" translucent="c"/></kzMappings>
        <colorSchemes><colorScheme name="kept"></colorScheme><broken></colorSchemes>)",
        [&](const auto&, const auto&, const auto&, const auto&, const auto&) { ++completions; });
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(builder.dayGlassByIndex().empty());
    EXPECT_TRUE(builder.translucentGlassByIndex().empty());
    EXPECT_EQ(builder.colorSchemeByName().count("kept"), 1u);
    EXPECT_TRUE(env.log().contains("background set config builder error: "));
}

TEST(WeatherGlassAndColorSchemeMetadataBuilder, ManyMappingsTakeTheirPlacesAsIfInsertedOneByOne)
{
    platform::TestEnvironment env;
    // Mapping i takes glass i % 50 by day and the next one by night, wrapping from g49 to g0, so
    // an entry in the wrong list shows up in the names.
    auto build = [](size_t count, const std::function<size_t(size_t)>& positionOf) {
        std::string document = "<glassAndColorSchemesAndMappings><glassDefinitions>";
        for (size_t i = 0; i < 50; ++i)
            document += "<glass name=\"g" + std::to_string(i) + "\"/>";
        document += "</glassDefinitions><kzMappings>";
        for (size_t i = 0; i < count; ++i) {
            document += "<kzMapping kz=\"" + std::to_string(positionOf(i)) + "\" day=\"g" + std::to_string(i % 50)
                + "\" night=\"g" + std::to_string((i + 1) % 50) + "\"/>";
        }
        document += "</kzMappings></glassAndColorSchemesAndMappings>";
        auto builder = std::make_shared<WeatherGlassAndColorSchemeMetadataBuilder>();
        builder->buildWithXMLCompletion(document, nullptr);
        return builder;
    };
    // Positions all over, checked against insertions one by one; a position past the end is the end.
    constexpr size_t count = 3000;
    // The divisor is at least 3, so there is no division by zero. For i = 1 the result is 7919 % 3
    // = 2 while the list holds one entry, so that mapping goes at the end, place 1.
    auto positionOf = [](size_t i) { return (i * 7919) % (i / 2 + 3); };
    auto mixed = build(count, positionOf);
    std::vector<std::string> day, night;
    for (size_t i = 0; i < count; ++i) {
        // Both lists grow by one entry per turn, so a position held to the size of day fits night
        // as well.
        size_t position = std::min(positionOf(i), day.size());
        day.insert(day.begin() + static_cast<ptrdiff_t>(position), "g" + std::to_string(i % 50));
        night.insert(night.begin() + static_cast<ptrdiff_t>(position), "g" + std::to_string((i + 1) % 50));
    }
    EXPECT_EQ(glassNames(mixed->dayGlassByIndex()), day);
    EXPECT_EQ(glassNames(mixed->nightGlassByIndex()), night);
    EXPECT_TRUE(mixed->translucentGlassByIndex().empty()) << "no glass named, and no \"Default\"";

    // Every mapping at the front: the last one first.
    constexpr size_t many = 20000;
    auto front = build(many, [](size_t) { return 0; });
    // ASSERT stops the test here, since the loop below indexes up to many - 1 and would read out
    // of bounds in a shorter list.
    ASSERT_EQ(front->dayGlassByIndex().size(), many);
    // Place p holds mapping many - 1 - p: place 0 has mapping 19999, which is g49, and the last
    // place has mapping 0, which is g0.
    for (size_t place : { size_t(0), size_t(1), many / 2, many - 1 })
        EXPECT_EQ(front->dayGlassByIndex()[place]->glassName(), "g" + std::to_string((many - 1 - place) % 50)) << place;
}

struct ArchiveResult {
    std::vector<std::string> calls;
};

// The builder keeps the callbacks after the return, and they refer to the local result. A further
// parse with the same builder must therefore come through here again, which puts new ones in their
// place.
ArchiveResult buildConfiguration(ThemeConfigurationMetadataBuilder& builder, const std::string& document)
{
    ArchiveResult result;
    // kind is captured by value because the parameter is gone by the time the inner lambda runs;
    // result is captured by reference so that all four callbacks append to one list.
    auto bundle = [&](const char* kind) {
        return [&result, kind](
                   const std::optional<std::string>& name, const std::optional<std::string>& type, float version) {
            result.calls.push_back(platform::format(
                "%s %@.%@ %.1f", kind, name.value_or("?"), type.value_or("?"), static_cast<double>(version)));
        };
    };
    auto remote = [&](const char* kind) {
        return [&result, kind](const platform::URL& url, float version) {
            result.calls.push_back(
                platform::format("%s %@ %.1f", kind, url.absoluteString(), static_cast<double>(version)));
        };
    };
    builder
        .buildWithXMLDefaultWeatherIconsCallbackDefaultGlassArchiveCallbackRemoteWeatherIconsArchiveCallbackRemoteGlassArchiveCallback(
            document, bundle("icons"), bundle("glass"), remote("remote-icons"), remote("remote-glass"));
    return result;
}

// Besides the plain entries this holds ones that must not be delivered: the retina variants, a
// second "default" archive that comes after the choice is made, and a default archive outside both
// sections.
const char* kConfiguration = R"(<themeConfigurations>
  <weathericons>
    <defaultArchiveInBundle fileName="icons" fileType="zip" version="1.5"/>
    <retinaDefaultArchiveInBundle fileName="icons@2x" fileType="zip" version="1.5"/>
    <remoteArchives>
      <archive region="default" remoteURL="http://127.0.0.1/icons-default.zip" version="2"/>
      <archive region="GB" remoteURL="http://127.0.0.1/icons-gb.zip" version="3"/>
      <archive region="default" remoteURL="http://127.0.0.1/icons-late.zip" version="4"/>
      <retinaArchive region="GB" remoteURL="http://127.0.0.1/retina.zip"/>
    </remoteArchives>
  </weathericons>
  <GlassAndColorSchemesAndMappings>
    <defaultArchiveInBundle fileName="glass" fileType="zip" version="1"/>
  </GlassAndColorSchemesAndMappings>
  <glassAndColorSchemesAndMappings>
    <remoteArchives>
      <archive region="default" remoteURL="file:///etc/passwd" version="5"/>
    </remoteArchives>
  </glassAndColorSchemesAndMappings>
  <defaultArchiveInBundle fileName="outside" fileType="zip" version="9"/>
</themeConfigurations>)";

TEST(ThemeConfigurationMetadataBuilder, ChoosesTheCountrysArchiveAndRefusesAddressesThatAreNotWebAddresses)
{
    struct Case {
        const char* locale;
        const char* remoteIcons;
    };
    // For en_GB, "default" fills the empty address, GB replaces it and the late "default" is
    // passed over, giving version 3. For fr_FR nothing matches FR, so the first "default" stays
    // and gives version 2.
    const Case cases[] = {
        { "en_GB", "remote-icons http://127.0.0.1/icons-gb.zip 3.0" },
        { "fr_FR", "remote-icons http://127.0.0.1/icons-default.zip 2.0" },
    };
    for (const auto& c : cases) {
        platform::TestEnvironment env;
        platform::Locale::setCurrentForTesting(c.locale);
        ThemeConfigurationMetadataBuilder builder;
        auto result = buildConfiguration(builder, kConfiguration);
        // The misspelt section still counts once the builder holds the document; the glass section's
        // only address is not a web address, so it is logged and not delivered.
        EXPECT_EQ(
            result.calls, (std::vector<std::string> { "icons icons.zip 1.5", c.remoteIcons, "glass glass.zip 1.0" }))
            << c.locale;
        EXPECT_TRUE(
            env.log().contains("ERROR!!! - Remote glass archive url [file:///etc/passwd] is invalid or malformed."));
        // The refused address stays readable: the check is made on delivery and does not clear
        // what was chosen.
        EXPECT_EQ(builder.remoteGlassArchiveURLStr(), "file:///etc/passwd");
    }
}

TEST(ThemeConfigurationMetadataBuilder, AMalformedAddressIsLoggedAndAParseErrorKeepsEarlierCallbacks)
{
    platform::TestEnvironment env;
    platform::Locale::setCurrentForTesting("en_US");
    ThemeConfigurationMetadataBuilder builder;
    // US is the locale's own region, so the bad address is chosen and fails only on delivery. The
    // second weathericons section then breaks the parse, after the bundled archive has been
    // reported.
    auto result = buildConfiguration(builder, R"(<themeConfigurations><weathericons>
        <defaultArchiveInBundle fileName="icons" fileType="zip" version="1"/>
        <remoteArchives><archive region="US" remoteURL="not an address" version="2"/></remoteArchives>
        </weathericons><weathericons><unclosed></themeConfigurations>)");
    EXPECT_EQ(result.calls, (std::vector<std::string> { "icons icons.zip 1.0" }));
    EXPECT_TRUE(
        env.log().contains("ERROR!!! - Remote weather icon archive url [not an address] is invalid or malformed."));
    EXPECT_TRUE(env.log().contains("background set config builder error: "));
}

} // namespace
