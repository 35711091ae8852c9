#pragma once

#include "app/screens/themes/NRVColorScheme.h"
#include "app/screens/themes/NRVGlass.h"
#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Reads a theme document of colour schemes, glass definitions and the glass of each weather icon
// code by day, by night and translucent:
//
//   <glassAndColorSchemesAndMappings>
//     <colorSchemes>
//       <colorScheme name="default"> <color name="text" hexcolor="FFFFFF" a="1"/> </colorScheme>
//       <custombackground light="default" dark="night"/>
//     </colorSchemes>
//     <glassDefinitions> <glass name="Default" colorScheme="default" fileName="glass.png"/> </glassDefinitions>
//     <kzMappings> <kzMapping kz="32" day="Default" night="Default" translucent="Default"/> </kzMappings>
//   </glassAndColorSchemesAndMappings>
//
// The handler claims the elements by their exact names; once it holds the document it compares
// element names in lower case. The completion runs at the end of the root element, during the parse.
class WeatherGlassAndColorSchemeMetadataBuilder : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(WeatherGlassAndColorSchemeMetadataBuilder, platform::Object)
public:
    using GlassList = std::vector<std::shared_ptr<NRVGlass>>;
    using Completion = std::function<void(const GlassList& day, const GlassList& night, const GlassList& translucent,
        const std::shared_ptr<NRVColorScheme>& light, const std::shared_ptr<NRVColorScheme>& dark)>;

    void buildWithXMLCompletion(const std::string& data, Completion); // buildWithXML:completion:

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onEndElement(const std::string& name) override;
    bool onContent(const std::string& text) override;

    static std::shared_ptr<NRVColorScheme> newColorScheme();
    static std::shared_ptr<NRVGlass> newGlass();

    const std::map<std::string, std::shared_ptr<NRVColorScheme>>& colorSchemeByName() const
    {
        return m_colorSchemeByName;
    }
    const std::map<std::string, std::shared_ptr<NRVGlass>>& glassByName() const { return m_glassByName; }
    const GlassList& dayGlassByIndex() const { return m_dayGlassByIndex; }
    const GlassList& nightGlassByIndex() const { return m_nightGlassByIndex; }
    const GlassList& translucentGlassByIndex() const { return m_translucentGlassByIndex; }
    const std::shared_ptr<NRVColorScheme>& currentColorScheme() const { return m_currentColorScheme; }
    const std::shared_ptr<NRVColorScheme>& lightColorScheme() const { return m_lightColorScheme; }
    const std::shared_ptr<NRVColorScheme>& darkColorScheme() const { return m_darkColorScheme; }

private:
    void startColor(const platform::XMLAttributes&);
    void startGlass(const platform::XMLAttributes&);
    void startMapping(const platform::XMLAttributes&);
    void placeGlasses();
    std::shared_ptr<NRVColorScheme> schemeNamed(const std::optional<std::string>&) const;
    std::shared_ptr<NRVGlass> glassNamed(const std::optional<std::string>&) const;

    std::map<std::string, std::shared_ptr<NRVColorScheme>> m_colorSchemeByName;
    std::map<std::string, std::shared_ptr<NRVGlass>> m_glassByName;
    // Each mapping puts a glass at a position of each list; the lists are made from these at the
    // end of the root element and of the document, since an insertion into the middle of a list
    // at every mapping would cost the square of a long list.
    using Insertions = std::vector<std::pair<size_t, std::shared_ptr<NRVGlass>>>;
    Insertions m_dayInsertions;
    Insertions m_nightInsertions;
    Insertions m_translucentInsertions;
    GlassList m_dayGlassByIndex;
    GlassList m_nightGlassByIndex;
    GlassList m_translucentGlassByIndex;
    std::shared_ptr<NRVColorScheme> m_currentColorScheme;
    std::shared_ptr<NRVColorScheme> m_lightColorScheme;
    std::shared_ptr<NRVColorScheme> m_darkColorScheme;
    Completion m_completion;
    std::string m_contents;
};
