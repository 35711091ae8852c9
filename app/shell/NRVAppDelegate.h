#pragma once

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class NRVRootScreen;

// The base of the application's delegate, as the screens see it: the way to the root view
// controller.
class NRVAppDelegate : public platform::Responder, public platform::ApplicationDelegate {
    PLATFORM_OBJECT(NRVAppDelegate, platform::Responder)
public:
    // The shared application's delegate when it is one of ours; null otherwise.
    static std::shared_ptr<NRVAppDelegate> currentAppDelegate();
    // The root view controller; null until it is installed.
    virtual std::shared_ptr<NRVRootScreen> masterViewController() const { return nullptr; }

    // The version that last ran on this device (none on a first run) and this bundle's version.
    const std::optional<std::string>& lastVersion() const { return m_lastVersion; }
    void setLastVersion(std::optional<std::string> version) { m_lastVersion = std::move(version); }
    const std::string& currentVersion() const { return m_currentVersion; }
    void setCurrentVersion(std::string version) { m_currentVersion = std::move(version); }
    // Without a last version, an upgrade when an older release left its place list; otherwise when
    // the last version differs from this one.
    virtual bool applicationUpgraded() const;
    // Whether the user default "locationList" of older releases holds anything.
    bool oldLocationsExist() const;

    std::filesystem::path applicationDocumentsDirectory() const;
    std::filesystem::path applicationCachesDirectory() const;
    std::filesystem::path applicationLibraryDirectory() const;

    static constexpr const char* kOldLocationListKey = "locationList";

protected:
    std::optional<std::string> m_lastVersion;
    std::string m_currentVersion;
};

// The root, when there is one: what the screens and the background send their root operations to.
std::shared_ptr<NRVRootScreen> currentRootScreen();
