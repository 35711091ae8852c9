#pragma once

// The names and defaults of the application's settings property list that both the application's
// settings service and the core library's read-only view of the file use. The core library cannot
// reach the application, so the names live here and both classes take them in.
struct KZSettingsFileKeys {
    static constexpr const char* kSettingsFileName = "com.norvane.settings.plist";
    static constexpr const char* kNRVApplicationGuid = "kNRVApplicationGuid";
    static constexpr const char* kSettingsAppLocationServiceEnabledKey = "kSettingsAppLocationServiceEnabledKey";
    static constexpr const char* kUOMSelectionKey = "kUOMSelectionKey";
    static constexpr const char* kSettingsMapAnimationKey = "kSettingsMapAnimationKey";
    static constexpr const char* kSettingsMapOverlayTransparencyKey = "kSettingsMapOverlayTransparencyKey";
    static constexpr const char* kSettingsMapUserMapViewTypeKey = "kSettingsMapUserMapViewTypeKey";
    static constexpr const char* kSettingsMapGPSDotEnabledKey = "kSettingsMapGPSDotEnabledKey";
    static constexpr const char* kSettingsMapPOITypeKey = "kSettingsMapPOITypeKey";
    static constexpr const char* kSettingsMapLayerKey = "kSettingsMapLayerKey";
    static constexpr const char* kAPNDeviceTokenKey = "kAPNDeviceTokenKey";

    static constexpr float kDefaultMapAnimationSpeed = 0.5f;
    static constexpr float kDefaultMapLayerTransparency = 0.75f;
    static constexpr const char* kDefaultMapLayer = "radar";
};
