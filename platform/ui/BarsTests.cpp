/*
 * Checks navigation bars, toolbars and their button items through public calls: which items show,
 * where the views land, what a tap does and, in the last test, what the pixels look like. Each
 * test creates a TestEnvironment before it touches a view. Buttons are found through the bar's
 * subviews, so several checks lean on their order, with the right item's button as the last one.
 * Two small helpers count the actions sent and the times a pop was asked for.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class DoneTarget : public Responder {
    PLATFORM_OBJECT(DoneTarget, Responder)
public:
    DoneTarget()
    {
        // The name must match the action string given to the item, colon included, for the press
        // to be counted.
        registerAction("donePressed:", [this](const std::shared_ptr<Object>&) { ++presses; });
    }
    int presses { 0 };
};

// Refuses every pop until a test sets `allows`, and counts the requests either way.
class BackGuard : public NavigationBarDelegate {
public:
    bool allows { false };
    int asked { 0 };
    bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) override
    {
        ++asked;
        return allows;
    }
};

} // namespace

TEST(NavigationBar, ShowsTheTopItemAndPopsOnTheBackButtonOnlyWhenTheDelegateAgrees)
{
    TestEnvironment env;
    auto target = std::make_shared<DoneTarget>();
    // The item holds its target weakly, so the test keeps `target` in a local for as long as it
    // taps.
    auto done = BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Done, target, "donePressed:");
    // Neither was passed in: both the word and the style follow from the system kind.
    EXPECT_EQ(done->title(), "Done");
    EXPECT_EQ(done->itemStyle(), BarButtonItemStyle::Done);

    auto back = std::make_shared<NavigationItem>("Settings");
    auto top = std::make_shared<NavigationItem>("Units");
    top->setRightBarButtonItem(done);
    auto bar = std::make_shared<NavigationBar>();
    auto guard = std::make_shared<BackGuard>();
    bar->setDelegate(guard);
    // The last item in the list is the one on top; the one before it names the back button.
    bar->setItems({ back, top });
    EXPECT_EQ(bar->topItem(), top);
    EXPECT_EQ(bar->backItem(), back);
    EXPECT_EQ(bar->titleLabel()->text(), "Units");
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->currentTitle(), "Settings");

    // The right item's button sends the item's action.
    auto doneButton = std::dynamic_pointer_cast<Button>(bar->subviews().back());
    ASSERT_TRUE(doneButton);
    // Covers the whole path: the button's touch event, the item's tap() and the named action on
    // the target.
    doneButton->tap();
    EXPECT_EQ(target->presses, 1);
    done->setEnabled(false);
    // Taps the item and not its button, so it is the item's own enabled check that stops the
    // action and leaves the count at 1.
    done->tap();
    EXPECT_EQ(target->presses, 1);

    // The delegate is asked once and refuses, so both items stay.
    bar->backButton()->tap();
    EXPECT_EQ(guard->asked, 1);
    EXPECT_EQ(bar->items().size(), 2u);
    guard->allows = true;
    // The same request made on the bar itself, now allowed. One item is left, with nothing below
    // it to go back to, so the back button goes too.
    bar->tapBackButton();
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_FALSE(bar->backButton());
}

TEST(Toolbar, AnImageForAnyPositionServesEveryPositionWithoutOneOfItsOwn)
{
    TestEnvironment env;
    auto image = Image::imageWithPixels(PixelBuffer(2, 2));
    image->setName("toolbar-bg");
    // Set on the appearance of the class and not on a toolbar, so the checks below also show that
    // resolvedStyle() picks up class-wide values.
    Toolbar::appearance().setBackgroundImageForToolbarPositionBarMetrics(
        image, ToolbarPosition::Any, BarMetrics::Default);
    auto toolbar = std::make_shared<Toolbar>();
    // Bottom has no picture of its own and falls back to the one for Any.
    EXPECT_EQ(toolbar->resolvedStyle().backgroundImageForToolbarPositionBarMetrics(
                  ToolbarPosition::Bottom, BarMetrics::Default),
        image);
    // The fallback covers the position but not the metrics: a picture set for Default is not
    // offered for LandscapePhone.
    EXPECT_FALSE(toolbar->resolvedStyle().backgroundImageForToolbarPositionBarMetrics(
        ToolbarPosition::Bottom, BarMetrics::LandscapePhone));

    auto flexible = BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace);
    auto edit = BarButtonItem::createWithTitle("Edit", BarButtonItemStyle::Bordered);
    toolbar->setItems({ flexible, edit });
    // Two items but one subview, since a space takes up room without having a view.
    ASSERT_EQ(toolbar->subviews().size(), 1u);
    // The flexible space pushes the one button to the right edge.
    EXPECT_GT(toolbar->subviews()[0]->frame().x(), 200);
}

// Five items of 76 points each need more than a phone's width: they
// share it rather than run past the bar's edge, and a wider bar gives them their widths back.
TEST(Toolbar, ItemsTooWideForTheBarShareItsWidth)
{
    TestEnvironment env;
    auto toolbar = std::make_shared<Toolbar>(Rect { 0, 0, 320, Toolbar::kHeight });
    std::vector<std::shared_ptr<BarButtonItem>> items;
    for (auto system : { BarButtonSystemItem::Rewind, BarButtonSystemItem::Play, BarButtonSystemItem::Refresh,
             BarButtonSystemItem::Action, BarButtonSystemItem::Done }) {
        // A space goes before each item but the first, so there are five buttons and four spaces,
        // and five subviews.
        if (!items.empty())
            items.push_back(BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace));
        items.push_back(BarButtonItem::createWithBarButtonSystemItem(system));
        // back() is the system item just added, so the spaces keep their flexible width.
        items.back()->setWidth(76);
    }
    toolbar->setItems(items);
    ASSERT_EQ(toolbar->subviews().size(), 5u);
    double natural = 0;
    // Walks the views in order and carries the right edge along: each must start where the one
    // before it ended or later. The result tells whether the last one ends inside the bar.
    auto widthsFit = [&](double barWidth) {
        double right = 0;
        for (auto& view : toolbar->subviews()) {
            EXPECT_GE(view->frame().x(), right) << "items overlap";
            right = view->frame().maxX();
        }
        return right <= barWidth;
    };
    EXPECT_TRUE(widthsFit(320));
    // Five widths of 76 make 380, while 320 shared by five leaves at most 64 each on average.
    EXPECT_LT(toolbar->subviews()[0]->frame().width(), 76);

    toolbar->setFrame({ 0, 0, 640, Toolbar::kHeight });
    // Run by hand so that the frames read below belong to the new width. With 640 points the items
    // need 380 and the spaces take up the other 260.
    toolbar->layoutSubviews();
    EXPECT_TRUE(widthsFit(640));
    for (auto& view : toolbar->subviews())
        natural = std::max(natural, view->frame().width());
    // The widest button is exactly 76: the widths are given back but not stretched to fill the
    // wider bar.
    EXPECT_EQ(natural, 76);
    // Compares Rewind with Action, two buttons from different parts of the bar, to show that the
    // widths came back evenly.
    EXPECT_DOUBLE_EQ(toolbar->subviews()[0]->frame().width(), toolbar->subviews()[3]->frame().width());
}

TEST(NavigationBar, AnItemChangedWhileOnTheBarShowsAtOnce)
{
    TestEnvironment env;
    auto back = std::make_shared<NavigationItem>("Storms");
    auto top = std::make_shared<NavigationItem>();
    auto bar = std::make_shared<NavigationBar>();
    bar->setItems({ back, top });
    // An item without a title gives an empty label; the title of the item below does not stand in
    // for it.
    EXPECT_EQ(bar->titleLabel()->text(), "");

    // A screen retitles itself once its data has arrived.
    top->setTitle("Hurricane Sandy");
    // No layout call comes between the change and this check, so the item itself has to pass its
    // new title on to the bar.
    EXPECT_EQ(bar->titleLabel()->text(), "Hurricane Sandy");
    EXPECT_EQ(bar->titleLabel()->superview(), bar);
    top->setRightBarButtonItem(BarButtonItem::createWithTitle("Share", BarButtonItemStyle::Bordered));
    // The new button is looked up after the change, because setting the right item adds a view to
    // the bar.
    auto share = std::dynamic_pointer_cast<Button>(bar->subviews().back());
    ASSERT_TRUE(share);
    EXPECT_EQ(share->currentTitle(), "Share");
    top->setPrompt("Updated 5 minutes ago");
    EXPECT_EQ(bar->promptLabel()->superview(), bar);
    // The y axis points down, so the prompt has to end above the line where the title starts.
    EXPECT_LE(bar->promptLabel()->frame().maxY(), bar->titleLabel()->frame().minY());
    // The item below names the back button.
    back->setTitle("Storm Desk");
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->currentTitle(), "Storm Desk");
    top->setHidesBackButton(true);
    // There is still an item below; the flag on the top item alone takes the button away.
    EXPECT_FALSE(bar->backButton());

    // An item no longer on the bar changes nothing there.
    bar->popNavigationItemAnimated(false);
    // The popped item is still alive here through `top`, so the call is valid and would reach the
    // bar if the link between them had stayed.
    top->setTitle("Another storm");
    // The item uncovered by the pop shows the title it was given while it lay below.
    EXPECT_EQ(bar->titleLabel()->text(), "Storm Desk");
    EXPECT_FALSE(top->navigationBar());
}

TEST(NavigationBar, TheTitleIsCentredMovedOrShortenedButNeverCoversAButton)
{
    TestEnvironment env;
    // `name` appears just in failure messages. An empty `back` means a Cancel item on the left in
    // place of a back button, and a `titleViewWidth` of 0 means the bar's own title label is
    // tested.
    struct Case {
        const char* name;
        std::string back;
        std::string title;
        bool hasRightButton;
        double titleViewWidth = 0;
    } cases[] = {
        { "short title between equal buttons", "", "Units", true },
        { "wide back button", "Saved Places Weather Settings", "Alerts", false },
        { "title wider than the room", "Settings", "Set Weather Background For Every Saved Place", true },
        { "title view wider than the room", "Settings", "Set Weather Background", true, 230 },
        { "title a little wider than the room", "Settings", "Severe Weather Alerts", true },
    };
    for (const auto& c : cases) {
        auto bar = std::make_shared<NavigationBar>();
        std::vector<std::shared_ptr<NavigationItem>> items;
        // Goes in before the top item, which makes it the one the back button is named after.
        if (!c.back.empty())
            items.push_back(std::make_shared<NavigationItem>(c.back));
        auto top = std::make_shared<NavigationItem>(c.title);
        if (c.back.empty())
            top->setLeftBarButtonItem(BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Cancel));
        if (c.hasRightButton)
            top->setRightBarButtonItem(BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Done));
        std::shared_ptr<View> titleView = bar->titleLabel();
        if (c.titleViewWidth > 0) {
            auto label = std::make_shared<Label>(Rect { 0, 0, c.titleViewWidth, 44 });
            label->setText(c.title);
            // Lets the label set its text smaller once the bar narrows it.
            label->setAdjustsFontSizeToFitWidth(true);
            top->setTitleView(label);
            titleView = label;
        }
        items.push_back(top);
        bar->setItems(items);
        bar->layoutIfNeeded();
        Rect title = titleView->frame();
        // The width the title would take with nothing in its way, for comparison with the width it
        // got.
        double wanted = c.titleViewWidth > 0 ? c.titleViewWidth : bar->titleLabel()->sizeThatFits({}).width;
        for (auto& view : bar->subviews()) {
            // The title is skipped because it would overlap itself; everything else on the bar,
            // back button included, must stay clear of it.
            if (view != titleView) {
                EXPECT_FALSE(view->frame().intersects(title)) << c.name;
            }
        }
        EXPECT_GE(title.minX(), 0) << c.name;
        // The bar was given no frame, so 320 is the width it has by default.
        EXPECT_LE(title.maxX(), 320) << c.name;
        if (c.title == "Units") {
            // 160 is the middle of 320: a short title is centred on the bar, within half a point.
            EXPECT_NEAR(title.midX(), 160, 0.5) << c.name;
        } else if (c.title == "Alerts") {
            // Centred it would run into the back button, so it starts just clear of it.
            EXPECT_GT(title.midX(), 160) << c.name;
            // Moved to the right but not shortened: it still has all the width it needs.
            EXPECT_GE(title.width(), wanted) << c.name;
        } else if (c.title == "Severe Weather Alerts") {
            // Set smaller rather than cut.
            auto font = bar->titleLabel()->effectiveStyle().font;
            EXPECT_LT(font.pointSize(), 20) << c.name;
            // A separate label with the same font measures the whole text, which shows that the
            // smaller size really fits the title's frame.
            Label shrunk;
            shrunk.setFont(font);
            shrunk.setText(c.title);
            EXPECT_LE(shrunk.sizeThatFits({}).width, title.width()) << c.name;
        } else if (c.titleViewWidth > 0) {
            // Narrowed to the room; the label shrinks its text to the width it is given.
            EXPECT_LT(title.width(), wanted) << c.name;
            // Just the width gives way; the height the view came with stays as it was.
            EXPECT_EQ(title.height(), 44) << c.name;
        } else {
            // Shortened to the room, where the label ends it with an ellipsis.
            EXPECT_LT(title.width(), wanted) << c.name;
            EXPECT_EQ(bar->titleLabel()->lineBreakMode(), LineBreakMode::TruncateTail) << c.name;
        }
    }
}

// An application that gives bar items background pictures of its own (wider than the titles) still
// gets the bar's title face in them: the buttons are as wide as without the pictures, which stretch
// to them, and leave the title its room.
TEST(NavigationBar, ItemsWithBackgroundPicturesKeepTheBarsTitleFaceAndTheTitleWhole)
{
    TestEnvironment env;
    // Builds the same bar each time, so the two bars below differ only in the appearance in force
    // when they were made.
    auto makeBar = [] {
        auto bar = std::make_shared<NavigationBar>();
        auto top = std::make_shared<NavigationItem>("Severe Weather");
        top->setRightBarButtonItem(BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Done));
        bar->setItems({ std::make_shared<NavigationItem>("Settings"), top });
        bar->setFrame({ 0, 0, 320, 44 });
        bar->layoutIfNeeded();
        return bar;
    };
    // Has to be made before the pictures are registered, because an item's style is resolved when
    // its button is built.
    auto plain = makeBar();
    auto& style = Appearance::forClassName(BarButtonItem::staticClassName());
    // At 150 points the picture is far wider than the word "Done", so a button sized by its
    // picture would fail the width checks below.
    style.setBackgroundImageForStateBarMetrics(
        Image::imageWithPixels(PixelBuffer(150, 30)), ControlStateNormal, BarMetrics::Default);
    // The back button has a picture setting of its own, apart from that of ordinary items.
    style.setBackButtonBackgroundImageForStateBarMetrics(
        Image::imageWithPixels(PixelBuffer(150, 30)), ControlStateNormal, BarMetrics::Default);
    auto pictured = makeBar();

    ASSERT_TRUE(pictured->backButton());
    // Makes sure the picture is in use; otherwise the equal widths below would prove nothing.
    EXPECT_TRUE(pictured->backButton()->backgroundImageForState(ControlStateNormal));
    EXPECT_EQ(pictured->backButton()->frame().width(), plain->backButton()->frame().width());
    EXPECT_EQ(pictured->subviews().back()->frame().width(), plain->subviews().back()->frame().width());
    // 12 is the size applyBarItemTitleLook() sets, here on a button that has a picture of its own.
    EXPECT_EQ(pictured->backButton()->titleLabel()->font().pointSize(), 12);
    auto title = pictured->titleLabel();
    // The title between the two buttons gets at least the width its text needs, so it is not
    // shortened.
    EXPECT_GE(title->frame().width(), title->sizeThatFits({}).width);
}

// Every system item as a bar draws it: its word or its picture, pictures standing without a border
// on a toolbar; a disabled one is dimmed.
TEST(Toolbar, DrawsEverySystemItemKind)
{
    TestEnvironment env;
    using Kind = BarButtonSystemItem;
    // The rows hold all 24 kinds: 22 in the first five, and the two spaces in the last, between
    // pictures already shown above. A new kind has to be added here by hand.
    const std::vector<std::vector<Kind>> rows {
        { Kind::Done, Kind::Cancel, Kind::Edit },
        { Kind::Save, Kind::Undo, Kind::Redo },
        { Kind::Add, Kind::Compose, Kind::Reply, Kind::Action, Kind::Organize, Kind::Bookmarks },
        { Kind::Search, Kind::Refresh, Kind::Stop, Kind::Camera, Kind::Trash, Kind::Play },
        { Kind::Pause, Kind::Rewind, Kind::FastForward, Kind::PageCurl },
        { Kind::Rewind, Kind::FlexibleSpace, Kind::Play, Kind::FixedSpace, Kind::Pause, Kind::FlexibleSpace,
            Kind::FastForward },
    };
    // Six rows of 44 points make a screen 264 points high.
    auto screen = std::make_shared<View>(Rect { 0, 0, 320, 44.0 * rows.size() });
    for (size_t row = 0; row < rows.size(); ++row) {
        auto toolbar = std::make_shared<Toolbar>(Rect { 0, 44.0 * row, 320, 44 });
        toolbar->setBarStyle(BarStyle::Black);
        std::vector<std::shared_ptr<BarButtonItem>> items;
        for (auto kind : rows[row]) {
            items.push_back(BarButtonItem::createWithBarButtonSystemItem(kind));
            // An item's width starts at 0, so a fixed space opens a gap only once it is given one,
            // here 20 points between Play and Pause.
            if (kind == Kind::FixedSpace)
                items.back()->setWidth(20);
        }
        toolbar->setItems(items);
        for (auto& view : toolbar->subviews()) {
            auto button = std::dynamic_pointer_cast<Button>(view);
            // Spaces must not add views: every subview has to be a button with a picture or a
            // word.
            ASSERT_TRUE(button);
            EXPECT_TRUE(button->currentImage() || button->currentTitle().value_or("") != "");
            EXPECT_GE(button->frame().minX(), 0);
            EXPECT_LE(button->frame().maxX(), 320);
        }
        // Disables the Rewind button of the last row after the toolbar has built it, so the
        // picture also shows that setEnabled() reaches a button already on a bar.
        if (row == 5)
            items[0]->setEnabled(false);
        screen->addSubview(toolbar);
    }
    // Drawn at scale 2, like the glyphs, which gives 640 by 528 pixels.
    auto image = LayerRenderer::renderView(*screen, 2);
    ASSERT_TRUE(image);
    // The one check here on how the glyphs look. A deliberate change to their shapes or to the
    // border drawing calls for a new reference picture.
    EXPECT_TRUE(matchesReferencePicture(*image, std::string(NRV_TESTDATA_DIR) + "/SystemBarItems.png"));
}
