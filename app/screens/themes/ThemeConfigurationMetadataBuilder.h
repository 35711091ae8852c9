#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"

#include <functional>
#include <optional>
#include <string>

// Reads where the archives of weather icons and of glass pictures are found: a default archive in
// the bundle per section, and remote archives by region, of which the one for the locale's country
// wins and "default" serves otherwise:
//
//   <themeConfigurations>
//     <weathericons>
//       <defaultArchiveInBundle fileName="icons" fileType="zip" version="1.0"/>
//       <remoteArchives> <archive region="default" remoteURL="http://..." version="1.1"/> </remoteArchives>
//     </weathericons>
//     <glassAndColorSchemesAndMappings> ... the same ... </glassAndColorSchemesAndMappings>
//   </themeConfigurations>
//
// Results arrive through the callbacks during the parse.
class ThemeConfigurationMetadataBuilder : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(ThemeConfigurationMetadataBuilder, platform::Object)
public:
    using BundleArchiveCallback = std::function<void(
        const std::optional<std::string>& fileName, const std::optional<std::string>& fileType, float version)>;
    using RemoteArchiveCallback = std::function<void(const platform::URL&, float version)>;

    void
    buildWithXMLDefaultWeatherIconsCallbackDefaultGlassArchiveCallbackRemoteWeatherIconsArchiveCallbackRemoteGlassArchiveCallback(
        const std::string& data, BundleArchiveCallback defaultWeatherIcons, BundleArchiveCallback defaultGlassArchive,
        RemoteArchiveCallback remoteWeatherIconsArchive,
        RemoteArchiveCallback
            remoteGlassArchive); // buildWithXML:defaultWeatherIconsCallback:defaultGlassArchiveCallback:remoteWeatherIconsArchiveCallback:remoteGlassArchiveCallback:

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onEndElement(const std::string& name) override;
    bool onContent(const std::string& text) override;

    const std::optional<std::string>& currentCountryCode() const { return m_currentCountryCode; }
    const std::optional<std::string>& remoteWeatherIconsArchiveURLStr() const
    {
        return m_remoteWeatherIconsArchiveURLStr;
    }
    const std::optional<std::string>& remoteGlassArchiveURLStr() const { return m_remoteGlassArchiveURLStr; }
    float remoteWeatherIconsArchiveVersion() const { return m_remoteWeatherIconsArchiveVersion; }
    float remoteGlassArchiveVersion() const { return m_remoteGlassArchiveVersion; }

private:
    void chooseArchive(const platform::XMLAttributes&, std::optional<std::string>& address, float& version);
    void deliverRemoteArchive();

    std::optional<std::string> m_currentCountryCode;
    std::optional<std::string> m_remoteWeatherIconsArchiveURLStr;
    std::optional<std::string> m_remoteGlassArchiveURLStr;
    float m_remoteWeatherIconsArchiveVersion { 0 };
    float m_remoteGlassArchiveVersion { 0 };
    bool m_inWeatherIcons { false };
    bool m_inGlass { false };
    BundleArchiveCallback m_defaultWeatherIconsCallback;
    BundleArchiveCallback m_defaultGlassArchiveCallback;
    RemoteArchiveCallback m_remoteWeatherIconsArchiveCallback;
    RemoteArchiveCallback m_remoteGlassArchiveCallback;
    std::string m_contents;
};
