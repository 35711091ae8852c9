/*
 * Puts a single weather section on a small window and drives it with a virtual clock. The
 * constructor loads and shows the view, show() gives it a place's record, and the other helpers
 * then read or tap the rows. They need a record shown first if the section makes its rows from
 * one.
 */
#pragma once

#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVView.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <memory>

// One weather section made from its layout file on a 320 x 480 window under the virtual clock,
// with the section's table reachable for taps, heights and cells.
template <typename SectionView, std::shared_ptr<platform::TableView> SectionView::*Table>
struct WeatherSectionFixture {
    explicit WeatherSectionFixture(double height, double now = platform::TestEnvironment::kStartDate)
        : env(now)
    {
        NRVMainBundle::folder();
        view = NRVView::viewFromNIB<SectionView>();
        // The view starts 20 points down, so a height of 400 fills 20 to 420 of the window's 480.
        view->setFrame({ 0, 20, 320, height });
        window->setBackgroundColor(platform::Color::fromBytes(40, 90, 160));
        window->addSubview(view);
        window->makeKeyAndVisible();
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
    }
    void show(const std::shared_ptr<NRVLocation>& location)
    {
        view->reloadForLocationForFavoritateLocation(location, true);
        env.runUntilIdle();
        // Lays the window out at once, so that rows and cells can be read without another turn of
        // the loop.
        window->layoutIfNeeded();
    }
    // The table is reached through the member pointer given as template argument; the layout must
    // have bound it, as nothing here checks for null.
    platform::TableView& table() { return *(view.get()->*Table); }
    int rows() { return table().numberOfRowsInSection(0); }
    // A tap on a row, then the time its opening or closing takes.
    void tap(int row)
    {
        table().tapRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(row, 0));
        // Half a second is longer than the two 0.15 s steps of WeatherExpandMark.
        env.fastForwardBy(0.5);
    }
    double height(int row)
    {
        return *view->tableViewHeightForRowAtIndexPath(table(), platform::IndexPath::indexPathForRowInSection(row, 0));
    }
    template <typename Cell> std::shared_ptr<Cell> cell(int row)
    {
        // A table holds cells only for rows in sight, so the row is brought there first; a cell of
        // another class gives null.
        table().scrollRowToVisible(platform::IndexPath::indexPathForRowInSection(row, 0));
        return std::dynamic_pointer_cast<Cell>(
            table().cellForRowAtIndexPath(platform::IndexPath::indexPathForRowInSection(row, 0)));
    }

    platform::TestEnvironment env;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    // Built from the window, so it must stay declared after it.
    platform::ScreenDriver driver { window };
    std::shared_ptr<SectionView> view;
};
