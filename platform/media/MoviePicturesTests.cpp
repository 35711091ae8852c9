// The movie player as the screens show it: a player under a black toolbar with a Done item, upright
// and turned a quarter over the window as a full-screen player does. The references are remade by
//   NRV_UPDATE_REFERENCE_IMAGES=1 build-test/platform/platform_media_tests --gtest_filter='MoviePictures.*'
// and looked at by eye before they are committed.
#include "platform/graphics/Image.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const std::string kFolder = NRV_TESTDATA_DIR;

class DemoScreen : public ViewController {
    PLATFORM_OBJECT(DemoScreen, ViewController)
public:
    int doneTaps { 0 };
};

} // namespace

TEST(MoviePictures, APlayerUnderAToolbarUprightAndTurned)
{
    TestEnvironment env;
    FakeTransport::Answer playlist;
    playlist.body = "#EXTM3U\n#EXTINF:10,Morning outlook\na.ts\n#EXTINF:20,Storm watch\nb.ts\n#EXT-X-ENDLIST\n";
    env.transport()->setAnswerForPath("/clips/storm.m3u8", playlist);

    auto window = Window::createWithScreenBounds();
    window->makeKeyAndVisible();
    auto screen = std::make_shared<DemoScreen>();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(Color::fromBytes(236, 238, 242));

    auto player = MoviePlayerController::createWithContentURL(URL::create("http://127.0.0.1/clips/storm.m3u8"));
    player->setMovieSourceType(MovieSourceType::Streaming);
    player->setControlStyle(MovieControlStyle::None);
    auto box = std::make_shared<View>(Rect { 0, 0, 320, 240 });
    auto movie = player->view();
    movie->setFrame(box->bounds());
    movie->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    box->addSubview(movie);
    auto bar = std::make_shared<Toolbar>(Rect { 0, 0, 320, Toolbar::kHeight });
    bar->setBarStyle(BarStyle::Black);
    bar->setAutoresizingMask(AutoresizingFlexibleWidth);
    auto done = BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::Done);
    done->setItemStyle(BarButtonItemStyle::Done);
    done->setTargetHandler(screen, [weak = std::weak_ptr<DemoScreen>(screen)](auto&) {
        if (auto self = weak.lock())
            ++self->doneTaps;
    });
    auto title = std::make_shared<Label>(Rect { 0, 0, 160, 36 });
    title->setText("Storm clips");
    title->setTextColor(Color::whiteColor());
    title->setBackgroundColor(Color::clearColor());
    title->setTextAlignment(TextAlignment::Center);
    bar->setItems({ done, BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace),
        BarButtonItem::createWithCustomView(title),
        BarButtonItem::createWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace),
        BarButtonItem::createWithCustomView(std::make_shared<View>(Rect { 0, 0, 60, 30 })) });
    box->addSubview(bar);
    screen->view()->addSubview(box);

    player->play();
    env.fastForwardBy(12);
    EXPECT_EQ(player->currentSegmentTitle(), "Storm watch");

    ScreenDriver driver(window);
    EXPECT_TRUE(driver.tapText("Done"));
    EXPECT_EQ(screen->doneTaps, 1);
    auto upright = ScreenRenderer::renderWindowImage(*window, 2);
    ASSERT_TRUE(upright);
    EXPECT_TRUE(matchesReferencePicture(*upright, kFolder + "/MovieUnderToolbar.png"));

    // Turned a quarter over the whole window, as a full-screen player lies in landscape; the Done
    // item still takes a tap where it now shows.
    Point centre = box->superview()->convertPointToView(box->center(), window.get());
    window->addSubview(box);
    box->setCenter(centre);
    box->setTransform(AffineTransform::rotation(M_PI_2));
    box->setBounds({ 0, 0, window->bounds().height(), window->bounds().width() });
    box->setCenter(window->bounds().center());
    EXPECT_EQ(box->frame(), window->bounds());
    EXPECT_EQ(bar->frame().width(), window->bounds().height());
    Point doneInWindow = bar->convertPointToView({ 20, 22 }, window.get());
    EXPECT_GT(doneInWindow.x, 260);
    // A full-screen player hides the status bar, as the phone does for a movie in landscape.
    Application::sharedApplication()->setStatusBarHiddenWithAnimation(true, StatusBarAnimation::Fade);
    EXPECT_TRUE(Application::sharedApplication()->statusBarFrame().isEmpty());
    env.fastForwardBy(3);
    EXPECT_TRUE(driver.tapText("Done"));
    EXPECT_EQ(screen->doneTaps, 2);
    auto turned = ScreenRenderer::renderWindowImage(*window, 2);
    ASSERT_TRUE(turned);
    EXPECT_TRUE(matchesReferencePicture(*turned, kFolder + "/MovieTurnedOverWindow.png"));
}
