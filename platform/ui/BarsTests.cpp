#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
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
        registerAction("donePressed:", [this](const std::shared_ptr<Object>&) { ++presses; });
    }
    int presses { 0 };
};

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
    auto done = BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Done, target, "donePressed:");
    EXPECT_EQ(done->title(), "Done");
    EXPECT_EQ(done->itemStyle(), BarButtonItemStyle::Done);

    auto back = std::make_shared<NavigationItem>("Settings");
    auto top = std::make_shared<NavigationItem>("Units");
    top->setRightBarButtonItem(done);
    auto bar = std::make_shared<NavigationBar>();
    auto guard = std::make_shared<BackGuard>();
    bar->setDelegate(guard);
    bar->setItems({ back, top });
    EXPECT_EQ(bar->topItem(), top);
    EXPECT_EQ(bar->backItem(), back);
    EXPECT_EQ(bar->titleLabel()->text(), "Units");
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->currentTitle(), "Settings");

    // The right item's button sends the item's action.
    auto doneButton = std::dynamic_pointer_cast<Button>(bar->subviews().back());
    ASSERT_TRUE(doneButton);
    doneButton->tap();
    EXPECT_EQ(target->presses, 1);
    done->setEnabled(false);
    done->tap();
    EXPECT_EQ(target->presses, 1);

    bar->backButton()->tap();
    EXPECT_EQ(guard->asked, 1);
    EXPECT_EQ(bar->items().size(), 2u);
    guard->allows = true;
    bar->tapBackButton();
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_FALSE(bar->backButton());
}

TEST(Toolbar, AnImageForAnyPositionServesEveryPositionWithoutOneOfItsOwn)
{
    TestEnvironment env;
    auto image = Image::imageWithPixels(PixelBuffer(2, 2));
    image->setName("toolbar-bg");
    Toolbar::appearance().setBackgroundImageForToolbarPositionBarMetrics(
        image, ToolbarPosition::Any, BarMetrics::Default);
    auto toolbar = std::make_shared<Toolbar>();
    EXPECT_EQ(toolbar->resolvedStyle().backgroundImageForToolbarPositionBarMetrics(
                  ToolbarPosition::Bottom, BarMetrics::Default),
        image);
    EXPECT_FALSE(toolbar->resolvedStyle().backgroundImageForToolbarPositionBarMetrics(
        ToolbarPosition::Bottom, BarMetrics::LandscapePhone));

    auto flexible = BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace);
    auto edit = BarButtonItem::createWithTitle("Edit", BarButtonItemStyle::Bordered);
    toolbar->setItems({ flexible, edit });
    ASSERT_EQ(toolbar->subviews().size(), 1u);
    // The flexible space pushes the one button to the right edge.
    EXPECT_GT(toolbar->subviews()[0]->frame().x(), 200);
}
