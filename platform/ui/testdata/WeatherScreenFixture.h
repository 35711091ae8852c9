/*
 * Builds one fixed screen out of the platform's views, with its texts, colours and frames written
 * into the code. `makeWeatherScreen` creates the views from the window inwards, drawing the
 * pictures through `skyPicture` and `weatherIcon` and making the repeated boxes and labels through
 * two small helpers. The table takes its rows from `ForecastRows`, which works out each cell from
 * the row number alone. What comes back is a `WeatherScreen`, whose shared pointers let a caller
 * reach the main pieces without searching the view tree.
 */
#pragma once

// A realistic screen for the screen layer's pictures, tests and drawing benchmark, built as an
// application would: a navigation bar with a back button and a bordered item, a paging scroll view
// holding a table of ten rows with icons over a background picture (page one) and a page of labels
// in several fonts (page two), a card with a shadow, three shadowed tiles, buttons, a segmented
// control, a toolbar and, when asked, an alert. Pictures are drawn here at scale 2.

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace platform::fixture {

// A sky from deep blue to pale, with a sun: the page's background picture.
inline std::shared_ptr<Image> skyPicture(Size size)
{
    BitmapContext context(size, 2);
    // Both points have x 0, so the colour changes with height and not across the picture.
    context.drawLinearGradient({ Color::fromBytes(30, 80, 160), Color::fromBytes(150, 200, 240) }, {}, { 0, 0 },
        { 0, size.height });
    // The outer colour is the inner one with alpha 0, so the glow fades out without turning
    // another hue. For the 320 x 240 page the centre lies at (256, 36).
    context.drawRadialGradient({ Color::fromBytes(255, 240, 180), Color::fromBytes(255, 240, 180, 0) }, {},
        { size.width * 0.8, size.height * 0.15 }, 60);
    return context.makeImage();
}

// A 30-point weather icon: a sun, a cloud or rain, by the row.
inline std::shared_ptr<Image> weatherIcon(int kind)
{
    BitmapContext context({ 30, 30 }, 2);
    // The three tests overlap: remainder 0 draws the sun alone, 1 the cloud alone, and 2 the sun,
    // the cloud and the drops. Row 5 gives 5 % 3 = 2, so it gets all three. The sun comes first so
    // that the cloud covers part of it.
    if (kind % 3 != 1) {
        context.setFillColor(Color::fromBytes(255, 200, 40));
        context.fillEllipseInRect({ 5, 5, 20, 20 });
    }
    if (kind % 3 != 0) {
        context.setFillColor(Color::fromBytes(235, 235, 240));
        // Two ellipses and a bar in one colour merge into a single cloud; the bar fills the gap
        // between the ellipses down to y 24.
        context.fillEllipseInRect({ 4, 12, 14, 12 });
        context.fillEllipseInRect({ 11, 8, 15, 15 });
        context.fillRect({ 8, 18, 16, 6 });
    }
    if (kind % 3 == 2) {
        context.setStrokeColor(Color::fromBytes(60, 120, 230));
        context.setLineWidth(1.5);
        // Each drop is a path of its own, slanting 2 points to the left: (10, 25) to (8, 29), then
        // the same 5 and 10 points further right. They begin just past the cloud's edge at y 24.
        for (int drop = 0; drop < 3; ++drop) {
            context.beginPath();
            context.moveToPoint({ 10.0 + drop * 5, 25 });
            context.addLineToPoint({ 8.0 + drop * 5, 29 });
            context.strokePath();
        }
    }
    return context.makeImage();
}

// Holds no state, so the same row gives the same contents however often and in whatever order the
// table asks.
class ForecastRows : public TableViewDataSource {
public:
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 10; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        // The identifier asked for here must be the one given to `create` below, or no cell would
        // be found for reuse.
        auto cell = table.dequeueReusableCellWithIdentifier("Forecast");
        if (!cell)
            cell = TableViewCell::create(TableViewCellStyle::Value1, "Forecast");
        // Ten names for the ten rows; a longer table would start again at the first name.
        static const char* const days[] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
            "Sunday", "Monday", "Tuesday", "Wednesday" };
        // A reused cell still carries what another row put in it, so whatever differs by row is
        // set again on each call.
        cell->setBackgroundColor(Color::clearColor());
        cell->textLabel()->setText(days[indexPath.row % 10]);
        cell->textLabel()->setTextColor(Color::whiteColor());
        // Row 0 reads 60° and row 9 reads 78°.
        cell->detailTextLabel()->setText(std::to_string(60 + indexPath.row * 2) + "°");
        cell->detailTextLabel()->setTextColor(Color::whiteColor());
        cell->imageView()->setImage(weatherIcon(indexPath.row));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

// The root view, the toolbar and the two buttons are not kept here; they are reached through the
// window's subviews.
struct WeatherScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationBar> navigationBar;
    std::shared_ptr<ScrollView> pages;
    std::shared_ptr<TableView> table;
    // Keeps the table's data source alive for as long as the caller holds the struct.
    std::shared_ptr<ForecastRows> rows;
    std::shared_ptr<View> card;
    std::vector<std::shared_ptr<View>> tiles;
    std::shared_ptr<SegmentedControl> segments;
    // Null when the screen was made with `withAlert` false.
    std::shared_ptr<AlertView> alert;
};

// The card and the tiles share this one set of corner and shadow numbers, so a change here alters
// the look of all four.
inline std::shared_ptr<View> shadowedBox(const Rect& frame, const Color& fill)
{
    auto box = std::make_shared<View>(frame);
    box->setBackgroundColor(fill);
    box->layer()->setCornerRadius(8);
    box->layer()->setShadowOpacity(0.5);
    box->layer()->setShadowOffset({ 0, 3 });
    box->layer()->setShadowRadius(6);
    return box;
}

// The clear background lets the card, tile or page behind the label show through.
inline std::shared_ptr<Label> fixtureLabel(const Rect& frame, const std::string& text, const Font& font)
{
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setBackgroundColor(Color::clearColor());
    return label;
}

// The screen in a 320 x 568 window made key; the table is scrolled by `tableOffset` points.
inline WeatherScreen makeWeatherScreen(double tableOffset = 30, bool withAlert = true)
{
    WeatherScreen screen;
    screen.window = std::make_shared<Window>(Rect { 0, 0, 320, 568 });
    // Leaves a strip of 20 points at the top of the window. The frames below count from this view,
    // so the toolbar's y of 504 is 524 in the window.
    auto root = std::make_shared<View>(Rect { 0, 20, 320, 548 });
    root->setBackgroundColor(Color::fromBytes(236, 238, 242));
    screen.window->addSubview(root);

    screen.navigationBar = std::make_shared<NavigationBar>(Rect { 0, 0, 320, 44 });
    // Pushed before the "Weather" item, so that there is an item to go back to and the bar shows
    // its back button.
    screen.navigationBar->pushNavigationItemAnimated(std::make_shared<NavigationItem>("Cities"), false);
    auto top = std::make_shared<NavigationItem>("Weather");
    top->setRightBarButtonItem(BarButtonItem::createWithTitle("Edit", BarButtonItemStyle::Bordered));
    screen.navigationBar->pushNavigationItemAnimated(top, false);
    root->addSubview(screen.navigationBar);

    screen.pages = std::make_shared<ScrollView>(Rect { 0, 44, 320, 240 });
    screen.pages->setPagingEnabled(true);
    // Two pages of 320 points side by side.
    screen.pages->setContentSize({ 640, 240 });
    root->addSubview(screen.pages);
    // Added before the table and so behind it; the table and its cells have clear backgrounds to
    // let the picture through.
    auto sky = std::make_shared<ImageView>(Rect { 0, 0, 320, 240 });
    sky->setImage(skyPicture({ 320, 240 }));
    screen.pages->addSubview(sky);
    screen.rows = std::make_shared<ForecastRows>();
    screen.table = std::make_shared<TableView>(Rect { 0, 0, 320, 240 }, TableViewStyle::Plain);
    screen.table->setBackgroundColor(Color::clearColor());
    // The data source must be in place before `reloadData`, which has no rows to ask for without
    // it. The table is then laid out before it is scrolled, so the offset is applied to a table
    // whose rows are known.
    screen.table->setDataSource(screen.rows);
    screen.table->reloadData();
    screen.pages->addSubview(screen.table);
    screen.table->layoutIfNeeded();
    screen.table->setContentOffset({ 0, tableOffset });

    // An x of 320 puts this page one full width to the right, out of sight until the scroll view
    // is paged.
    auto page = std::make_shared<View>(Rect { 320, 0, 320, 240 });
    page->setBackgroundColor(Color::whiteColor());
    struct Line {
        const char* text;
        Font font;
    };
    const Line lines[] = {
        { "72° and sunny", Font::boldSystemFontOfSize(28) },
        { "Feels like 75°", Font::fontWithNameSize("HelveticaNeue-Light", 20) },
        { "Winds NW at 8 mph", Font::fontWithNameSize("Georgia", 17) },
        { "Humidity 45%", Font::fontWithNameSize("Helvetica-Oblique", 16) },
        { "UV index 6 (high)", Font::fontWithNameSize("Courier", 15) },
        { "Updated 8:00 AM", Font::systemFontOfSize(12) },
    };
    // Each label is 1.3 times its point size high, with 6 points to the next. The first takes 28 *
    // 1.3 = 36.4 points, so the second starts at 12 + 36.4 + 6 = 54.4; the last ends at 182.4,
    // inside the page's 240.
    double y = 12;
    for (const auto& line : lines) {
        page->addSubview(fixtureLabel({ 14, y, 292, line.font.pointSize() * 1.3 }, line.text, line.font));
        y += line.font.pointSize() * 1.3 + 6;
    }
    screen.pages->addSubview(page);

    screen.segments = SegmentedControl::createWithItems({ "Hourly", "Daily", "Maps" });
    // Down the root view, the pages end at 284, the control takes 292 to 322, the card 332 to 392,
    // the tiles 404 to 464, the buttons 474 to 504 and the toolbar the rest to 548.
    screen.segments->setFrame({ 10, 292, 300, 30 });
    screen.segments->setSelectedSegmentIndex(1);
    root->addSubview(screen.segments);

    screen.card = shadowedBox({ 10, 332, 300, 60 }, Color::whiteColor());
    screen.card->addSubview(fixtureLabel({ 12, 8, 276, 22 }, "Severe Thunderstorm Watch", Font::boldSystemFontOfSize(17)));
    screen.card->addSubview(fixtureLabel({ 12, 32, 276, 18 }, "Until 9:00 PM EDT", Font::systemFontOfSize(14)));
    root->addSubview(screen.card);

    const Color tileColors[] = { Color::fromBytes(250, 160, 60), Color::fromBytes(80, 170, 110),
        Color::fromBytes(90, 120, 220) };
    const char* const tileTitles[] = { "Radar", "Pollen", "Tides" };
    for (int index = 0; index < 3; ++index) {
        // Tiles start at x 10, 112 and 214, with 6 points between them; the last ends at 310,
        // leaving the same margin of 10 on both sides.
        auto tile = shadowedBox({ 10.0 + index * 102, 404, 96, 60 }, tileColors[index]);
        auto title = fixtureLabel({ 0, 0, 96, 60 }, tileTitles[index], Font::boldSystemFontOfSize(16));
        title->setTextAlignment(TextAlignment::Center);
        title->setTextColor(Color::whiteColor());
        tile->addSubview(title);
        root->addSubview(tile);
        screen.tiles.push_back(tile);
    }

    auto refresh = Button::buttonWithType(ButtonType::RoundedRect);
    refresh->setFrame({ 10, 474, 145, 30 });
    refresh->setTitleForState("Refresh", ControlStateNormal);
    refresh->setAccessibilityIdentifier("refresh");
    root->addSubview(refresh);
    auto share = Button::buttonWithType(ButtonType::RoundedRect);
    share->setFrame({ 165, 474, 145, 30 });
    share->setTitleForState("Share", ControlStateNormal);
    // Shows the pressed look beside the plain look of the other button.
    share->setHighlighted(true);
    root->addSubview(share);

    auto toolbar = std::make_shared<Toolbar>(Rect { 0, 504, 320, 44 });
    toolbar->setItems({ BarButtonItem::createWithTitle("Locate", BarButtonItemStyle::Bordered),
        BarButtonItem::createWithTitle("Done", BarButtonItemStyle::Done) });
    root->addSubview(toolbar);

    // Done once the view tree is complete; the alert is shown after it, over a finished screen.
    screen.window->makeKeyAndVisible();
    if (withAlert) {
        screen.alert = AlertView::create(
            "Location Services Off", "Turn on Location Services to see the weather where you are.", {}, "Cancel",
            { "Settings" });
        screen.alert->show();
    }
    return screen;
}

} // namespace platform::fixture
