/*
 * Supplies the gtest fixture that the settings screen's tests build on. A test first fills the
 * place manager and the cache through savePlace or savePlaces, then calls open, and after that
 * reads rows or taps them. The helpers that read cells or tap rows dereference the settings
 * member, so they need open to have succeeded. Popups opened by the screen can be replaced through
 * the SettingsPopups factories, which the destructor resets.
 */
#pragma once

#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/screens/settings/SettingsPopups.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/intl/Device.h"
#include "platform/testing/ScreenReference.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A saved-place sandbox: the real place manager and cache, a fake root, the screens in a window.
class SettingsScreenTest : public ApplicationCacheTest {
protected:
    using Strings = std::vector<std::string>;

    SettingsScreenTest()
    {
        // The hardware model is fixed before any screen exists, because the dismissal guard
        // depends on the device's graphics power.
        platform::Device::setHardwareModelForTesting("iPhone5,1");
        NRVBeaconService::sharedInstance();
        m_env.runUntilIdle();
        root = NRVFakeAppDelegate::install();
    }
    ~SettingsScreenTest() override
    {
        // These hooks are static and would otherwise carry one test's factories into the next.
        SettingsPopups::setPlaceSearchFactory({});
        SettingsPopups::setCustomBackgroundFactory({});
        SettingsPopups::setLocationServicesSwitch({});
    }

    // A saved place whose record the cache holds (unless `stored` is false).
    std::shared_ptr<NRVLocationIdentity> savePlace(const std::string& key, const std::string& city,
        std::optional<std::string> state = "GA", const std::string& country = "US", bool stored = true)
    {
        auto place = makePlace(key);
        place->setCountryCode(country);
        if (stored) {
            auto record = makeRecord(key);
            record->setCountryCode(country);
            record->setCity(city);
            record->setState(state);
            record->setCountry(country);
            // The record is stored before the manager learns of the place, so it can already be
            // found when the place is added.
            cache()->storeLocation(record);
        }
        manager()->addFavoriteLocation(place);
        return place;
    }
    void savePlaces(int count)
    {
        // Keys and names count up together: savePlaces(3) gives USGA0010 to USGA0012, named Town0
        // to Town2.
        for (int i = 0; i < count; ++i)
            savePlace("USGA00" + std::to_string(10 + i), "Town" + std::to_string(i));
    }

    // Opens the settings screen as the window's root.
    void open()
    {
        settings = NRVBaseViewController::viewControllerFromNib<SettingsViewController>();
        ASSERT_TRUE(settings);
        window->setRootViewController(settings);
        window->makeKeyAndVisible();
        m_env.runUntilIdle();
        // Drops the calls recorded while opening, so a test sees just those its own actions cause.
        root->calls.clear();
    }
    // Lets the dismissal guard pass.
    void waitOutGuard() { driver.advanceTime(1.1); }

    platform::TableView& table() const { return *settings->settingsTable; }
    std::shared_ptr<platform::TableViewCell> cellAt(int section, int row) const
    {
        // Asks the screen as data source, which builds a cell even for a row scrolled out of
        // sight.
        return settings->tableViewCellForRowAtIndexPath(table(), platform::IndexPath::indexPathForRowInSection(row, section));
    }
    std::string subtitleAt(int section, int row) const { return cellAt(section, row)->detailTextLabel()->text(); }
    bool tapRow(int section, int row)
    {
        auto path = platform::IndexPath::indexPathForRowInSection(row, section);
        // The table holds cells for visible rows, so the row is scrolled into view before its cell
        // is looked up and tapped.
        driver.scrollTableToRow(settings->settingsTable, path);
        auto cell = settings->settingsTable->cellForRowAtIndexPath(path);
        return cell && driver.tapView(cell);
    }
    Strings favoriteKeys() const
    {
        Strings keys;
        for (auto& place : manager()->favoriteLocations())
            keys.push_back(place->key().value_or(""));
        return keys;
    }
    std::shared_ptr<NRVLocationManager> manager() const { return NRVLocationManager::sharedInstance(); }
    static std::filesystem::path referencePath(const std::string& name)
    {
        return std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/settings/testdata" / name;
    }

    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<SettingsViewController> settings;
    // Declared before the driver, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};
