/*
 * Drives two popups, a picture viewer and a tropical bulletin, in a test environment and checks
 * their layout, beacons, sharing and closing. PopupFixture builds the surroundings, a test gives
 * the popup its content, and show() then puts it on a window and runs the loop until it settles.
 * After that the tests tap buttons, read the names the beacon recorder has gathered and examine
 * the presented share sheet. Names pile up from step to step, so a test clears the recorder before
 * a step it wants to check alone. The last test compares both screens with stored pictures.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsStory.h"
#include "app/features/storms/NRVShareSheet.h"
#include "app/features/storms/SDModalImageViewController.h"
#include "app/features/storms/SDTropicalUpdateViewController.h"
#include "app/features/storms/StormsTestSupport.h"
#include "app/shell/NRVShellTestSupport.h"
#include "platform/testing/ScreenReference.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

// Reference pictures of these screens; remade as the README says.
static const std::filesystem::path kReferences = std::filesystem::path(NRV_SOURCE_DIR) / "app/features/storms/testdata";

namespace {

using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// configureBeacons turns each name into a beacon with a rate limit of 0s, so one sent twice within
// a test is not held back. A beacon that a test expects has to be listed here as well.
const Strings kPopupBeacons { "inseason:tropical:satellite-detail", "inseason:tropical:satellite-detail:done-pressed",
    "inseason:tropical:satellite-detail:share-pressed", "inseason:tropical:temperatures-detail",
    "inseason:tropical:temperatures-detail:done-pressed", "inseason:tropical:temperatures-detail:share-pressed",
    "inseason:tropical:hurricane-strike-detail", "inseason:tropical:hurricane-strike-detail:done-pressed",
    "inseason:tropical:hurricane-strike-detail:share-pressed", "inseason:tropical:storm-detail",
    "inseason:tropical:storm-detail:done-pressed", "weather:now:camera-pressed", "share:cancel-pressed",
    "share:facebook-tropical-image", "share:twitter-tropical-image", "share:email-tropical-image",
    "share:sms-tropical-image", "share:facebook-tropical-update", "share:twitter-tropical-update",
    "share:email-tropical-update", "share:sms-tropical-update" };

// Writes down each visibility call as a word, so one comparison checks the values, their order and
// their number.
class RecordingOwner : public SDModalControllerDelegate {
public:
    void visibleOnBack(bool visible) override { calls.push_back(visible ? "visible" : "hidden"); }
    Strings calls;
};

// A popup on its own window, with a fake root for its closing.
template <typename Popup> struct PopupFixture {
    // The responder is set first because configureBeacons already runs the loop. The popup is made
    // last, when the beacons are configured and the fake root is installed.
    PopupFixture()
    {
        storms_test::answerEverything(env);
        storms_test::configureBeacons(env, kPopupBeacons);
        root = NRVFakeAppDelegate::install();
        popup = NRVBaseViewController::viewControllerFromNib<Popup>();
    }

    // Content set before this call is there when the popup first appears. Running until idle
    // finishes the work of appearing, so a test can check layout and beacons right after it.
    void show()
    {
        window->setRootViewController(popup);
        window->makeKeyAndVisible();
        env.runUntilIdle();
    }

    // Null when the popup presents no sheet, which is how a test sees that the sheet has closed.
    std::shared_ptr<platform::ActivityViewController> sheet() const
    {
        return platform::ActivityViewController::presentedBy(*popup);
    }

    // Members are built in this order and destroyed in reverse, so the environment comes before
    // everything that runs in it and outlives it. The driver must stay below the window it is
    // built from.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<NRVFakeRootScreen> root;
    std::shared_ptr<Popup> popup;
    // The expected sizes and centres in the tests follow from this portrait window of 320 by 480
    // points.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    platform::ScreenDriver driver { window };
};

using ViewerFixture = PopupFixture<SDModalImageViewController>;
using UpdateFixture = PopupFixture<SDTropicalUpdateViewController>;

// The default size gives round numbers: fitted to a width of 320, the scale is 320 / 600 and the
// height 405 * 320 / 600 = 216.
NRVImageGallery::Item mapItem(const std::string& title, double width = 600, double height = 405)
{
    return std::make_shared<NRVImageGalleryImage>(storms_test::picture(width, height), title);
}

TEST(SDModalImageViewController, FitsThePictureToTheWidthAndInLandscapeToTheHeight)
{
    ViewerFixture f;
    auto owner = std::make_shared<RecordingOwner>();
    f.popup->setDelegate(owner);
    f.popup->setGalleryImage(mapItem("Satellite"));
    f.popup->setTag(std::string("satellite"));
    f.show();

    auto& scroll = *f.popup->scrollView;
    // The smallest zoom is the one that fits the width, and the viewer starts there, so the user
    // can only zoom in from the fitted picture.
    EXPECT_DOUBLE_EQ(scroll.minimumZoomScale(), 320.0 / 600);
    EXPECT_DOUBLE_EQ(scroll.maximumZoomScale(), 4.0);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 320.0 / 600);
    EXPECT_DOUBLE_EQ(scroll.frame().size.width, 320);
    EXPECT_DOUBLE_EQ(scroll.frame().size.height, 216);
    // The centre is 320 / 2 across and 460 / 2 down, that is, the middle of the window's height
    // less 20 points.
    EXPECT_EQ(scroll.center(), (platform::Point { 160, 230 }));
    // The frame is only as tall as the fitted picture, so an enlarged picture can show beyond it
    // only while clipping is off.
    EXPECT_FALSE(scroll.clipsToBounds());
    ASSERT_EQ(scroll.subviews().size(), 1u);
    EXPECT_EQ(scroll.subviews()[0], f.popup->imageView);
    EXPECT_EQ(f.popup->viewForZoomingInScrollView(scroll), f.popup->imageView);
    EXPECT_EQ(f.popup->titleItem->title(), "Satellite");
    EXPECT_FALSE(f.popup->navBar->isHidden());
    EXPECT_EQ(owner->calls, Strings { "visible" });

    ASSERT_TRUE(f.driver.rotateDevice(platform::DeviceOrientation::LandscapeLeft));
    // The scroll view is read from the popup again, so these checks hold whether turning the
    // device kept the view or replaced it.
    auto& turned = *f.popup->scrollView;
    // In landscape the height decides: 320 / 405 is about 0.790, and 600 times that gives the
    // width of about 474.07. The picture is then a little narrower than the 480 points of the
    // turned window.
    EXPECT_DOUBLE_EQ(turned.minimumZoomScale(), 320.0 / 405);
    EXPECT_NEAR(turned.frame().size.width, 474.07, 0.01);
    EXPECT_DOUBLE_EQ(turned.frame().size.height, 320);
    EXPECT_NEAR(turned.center().x, 240, 0.01);
    // 150 is half of 300, the landscape height of 320 less 20 points.
    EXPECT_NEAR(turned.center().y, 150, 0.01);
    EXPECT_TRUE(f.popup->navBar->isHidden());
    EXPECT_TRUE(f.popup->instructions->isHidden());
}

TEST(SDModalImageViewController, SendsTheBeaconsOfItsGalleryTag)
{
    // The gallery tag alone picks the beacon names. A tag without beacons, such as "atlantic0",
    // sends nothing but must still close the popup.
    struct Case {
        const char* tag;
        Strings shownThenDone;
    };
    for (auto& c : { Case { "satellite", { "inseason:tropical:satellite-detail", "inseason:tropical:satellite-detail:done-pressed" } },
             Case { "seasurface", { "inseason:tropical:temperatures-detail", "inseason:tropical:temperatures-detail:done-pressed" } },
             Case { "moreinfo", { "inseason:tropical:hurricane-strike-detail", "inseason:tropical:hurricane-strike-detail:done-pressed" } },
             Case { "atlantic0", {} } }) {
        // A new fixture for each case starts with an empty recorder and an empty list of root
        // calls, so nothing carries over from the tag before.
        ViewerFixture f;
        f.popup->setGalleryImage(mapItem("Map"));
        f.popup->setTag(std::string(c.tag));
        f.show();
        f.popup->doneButton->tap();
        // Nothing is cleared between showing and tapping, so this also checks that the detail
        // beacon comes before the done beacon.
        EXPECT_EQ(f.beacons.names(), c.shownThenDone) << c.tag;
        // Without a presenting screen the popup asks the root to close it.
        EXPECT_EQ(f.root->calls, Strings { "dismiss" }) << c.tag;
    }
}

TEST(SDModalImageViewController, SharesTheTitleAndPictureAndReportsTheChosenActivity)
{
    // No activity means that the sheet itself is cancelled. An activity with completed false was
    // chosen and then given up, which reports the activity first and the cancelling after it.
    struct Case {
        std::optional<std::string> activity;
        bool completed;
        Strings after;
    };
    for (auto& c : {
             Case { platform::ActivityTypePostToFacebook, true, { "share:facebook-tropical-image" } },
             Case { platform::ActivityTypePostToTwitter, true, { "share:twitter-tropical-image" } },
             Case { platform::ActivityTypeMessage, true, { "share:sms-tropical-image" } },
             Case { platform::ActivityTypeMail, true, { "share:email-tropical-image" } },
             Case { platform::ActivityTypeMail, false, { "share:email-tropical-image", "share:cancel-pressed" } },
             Case { std::nullopt, false, { "share:cancel-pressed" } },
         }) {
        ViewerFixture f;
        auto item = mapItem("Sea Surface Temperatures");
        f.popup->setGalleryImage(item);
        f.popup->setTag(std::string("seasurface"));
        f.show();
        // Drops the beacon sent on appearing, so that the next check sees only what the share
        // button sends.
        f.beacons.clear();
        ASSERT_TRUE(f.popup->shareButton->isEnabled());
        f.popup->shareButton->tap();
        f.env.runUntilIdle();
        // Sharing sends a general beacon first and then the one that belongs to the tag.
        EXPECT_EQ(f.beacons.names(),
            (Strings { "weather:now:camera-pressed", "inseason:tropical:temperatures-detail:share-pressed" }));
        auto sheet = f.sheet();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->activityItems().size(), 2u);
        EXPECT_EQ(std::get<std::string>(sheet->activityItems()[0]), "Sea Surface Temperatures");
        // Compares pointers: the sheet gets the gallery item's own image, not a redrawn copy.
        EXPECT_EQ(std::get<std::shared_ptr<platform::Image>>(sheet->activityItems()[1]), item->image());
        EXPECT_EQ(sheet->offeredActivityTypes(), (Strings { platform::ActivityTypeMessage, platform::ActivityTypeMail,
                                                     platform::ActivityTypePostToFacebook, platform::ActivityTypePostToTwitter }));
        // Excluded activities cannot be chosen.
        EXPECT_FALSE(sheet->chooseActivity(platform::ActivityTypePrint, true));

        f.beacons.clear();
        // Both calls return whether the sheet accepted them, so a refused choice stops the test
        // here instead of showing up as missing beacons.
        ASSERT_TRUE(c.activity ? sheet->chooseActivity(*c.activity, c.completed) : sheet->cancel());
        // The sheet needs time to close, so the clock is moved on by a second before the beacons
        // and the presented sheet are checked.
        f.env.fastForwardBy(1);
        auto names = f.beacons.names();
        // The viewer comes back into view behind the closed sheet and says so again.
        std::erase(names, "inseason:tropical:temperatures-detail");
        EXPECT_EQ(names, c.after) << c.activity.value_or("(none)") << c.completed;
        EXPECT_FALSE(f.sheet());
        // A closed sheet refuses to be cancelled again, so the cancel beacon cannot be sent twice
        // this way.
        EXPECT_FALSE(sheet->cancel());
    }
}

TEST(SDModalImageViewController, OffersSharingOnlyWithMailAndAPicture)
{
    {
        ViewerFixture f;
        // The picture here is a good one, so only the missing mail can disable the button. The
        // setting is made before show().
        platform::MailComposer::setCanSendMail(false);
        f.popup->setGalleryImage(mapItem("Satellite"));
        f.show();
        EXPECT_FALSE(f.popup->shareButton->isEnabled());
    }
    {
        // A picture without pixels counts as none: nothing is fitted and nothing is shared.
        ViewerFixture f;
        // Mail is switched on explicitly, so only the missing pixels can disable the button in
        // this block.
        platform::MailComposer::setCanSendMail(true);
        f.popup->setGalleryImage(std::make_shared<NRVImageGalleryImage>(nullptr, std::string("Loading")));
        f.show();
        EXPECT_FALSE(f.popup->shareButton->isEnabled());
        EXPECT_EQ(f.popup->titleItem->title(), "Loading");
        // A zoom of 1 shows that no fitting took place; a fitted picture of the default size would
        // stand at 320 / 600.
        EXPECT_DOUBLE_EQ(f.popup->scrollView->zoomScale(), 1);
    }
    {
        // A placeholder leaves the layout as it is.
        ViewerFixture f;
        f.popup->setTag(std::string("moreinfo"));
        f.show();
        // No gallery item was set at all. Unlike an item without pixels, this leaves the share
        // button enabled and the title empty, while the tag still sends its beacon.
        EXPECT_TRUE(f.popup->shareButton->isEnabled());
        EXPECT_EQ(f.popup->titleItem->title(), "");
        EXPECT_EQ(f.beacons.names(), Strings { "inseason:tropical:hurricane-strike-detail" });
    }
}

// Each inner list holds the paragraphs of one story, and an empty outer list makes a bulletin
// without stories. The synopsis is filled in so that the exact text comparisons fail if it ever
// reaches the screen.
std::shared_ptr<NRVTropicalNews> bulletin(std::vector<std::vector<std::string>> stories)
{
    auto news = std::make_shared<NRVTropicalNews>();
    news->setHeadline(std::string("Hurricane Alpha nears the coast"));
    news->setReportDateString(std::string("June 15"));
    news->setReportTimeString(std::string("11:00 AM EDT"));
    news->setSynopsis(std::string("Not shown"));
    std::vector<std::shared_ptr<NRVTropicalNewsStory>> made;
    for (auto& paragraphs : stories) {
        made.push_back(std::make_shared<NRVTropicalNewsStory>());
        made.back()->setElements(paragraphs);
    }
    news->setStories(std::move(made));
    return news;
}

TEST(SDTropicalUpdateViewController, ShowsTheBulletinWithItsStoriesApart)
{
    UpdateFixture f;
    // Checked before show(), so the mode has to be set by the time the popup is made.
    EXPECT_EQ(f.popup->popupMode(), 1);
    f.show();
    // No bulletin: everything empty.
    EXPECT_EQ(f.popup->headlineLabel->text(), "");
    EXPECT_EQ(f.popup->dateTimeLabel->text(), "");
    EXPECT_EQ(f.popup->infoTextView->text(), "");
    EXPECT_EQ(f.popup->infoTextView->font().pointSize(), 15);
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:tropical:storm-detail" });

    // The popup is already on screen, and the loop is not run before the checks, so the update
    // must change the labels at once.
    f.popup->updateViewWithNews(bulletin({ { "a", "b" }, { "c" } }));
    EXPECT_EQ(f.popup->headlineLabel->text(), "Hurricane Alpha nears the coast");
    EXPECT_EQ(f.popup->dateTimeLabel->text(), "June 15 — 11:00 AM EDT");
    // A blank line parts the paragraphs of a story, and a line of dashes parts the stories. With
    // "a" and "b" in the first and "c" in the second, the dashes come once, between "b" and "c",
    // and none follow the last story.
    EXPECT_EQ(f.popup->infoTextView->text(), "a\n\nb\n\n—————\n\nc");

    // Absent date and time show as empty text, never as a word.
    auto bare = bulletin({});
    bare->setReportDateString(std::nullopt);
    bare->setReportTimeString(std::nullopt);
    f.popup->updateViewWithNews(bare);
    // The separator stays even when both sides are missing.
    EXPECT_EQ(f.popup->dateTimeLabel->text(), " — ");
    EXPECT_EQ(f.popup->infoTextView->text(), "");

    f.beacons.clear();
    EXPECT_TRUE(f.driver.tapIdentifier("closeButton"));
    EXPECT_EQ(f.beacons.names(), Strings { "inseason:tropical:storm-detail:done-pressed" });
    EXPECT_EQ(f.root->calls, Strings { "dismiss" });
}

TEST(SDTropicalUpdateViewController, SharesTheHeadlineAndAPictureOfTheBulletin)
{
    UpdateFixture f;
    f.popup->setTropicalNews(bulletin({ { "a" } }));
    f.show();
    // The popup is drawn at 320 by 460 points and scale 2, which makes 640 by 920 pixels.
    auto picture = f.popup->renderToImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (platform::Size { 320, 460 }));
    EXPECT_EQ(picture->scale(), 2);

    f.beacons.clear();
    EXPECT_TRUE(f.driver.tapIdentifier("shareButton"));
    f.env.runUntilIdle();
    // The bulletin sends only the general beacon here, whereas the picture viewer adds one of its
    // own.
    EXPECT_EQ(f.beacons.names(), Strings { "weather:now:camera-pressed" });
    auto sheet = f.sheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(std::get<std::string>(sheet->activityItems()[0]), "Hurricane Alpha nears the coast");
    // The shared picture is drawn when sharing, so it is compared by size and not by pointer.
    EXPECT_EQ(std::get<std::shared_ptr<platform::Image>>(sheet->activityItems()[1])->size(), (platform::Size { 320, 460 }));
    EXPECT_EQ(sheet->excludedActivityTypes(), NRVShareSheet::excludedActivityTypes());
    f.beacons.clear();
    sheet->chooseActivity(platform::ActivityTypePostToTwitter, false);
    f.env.fastForwardBy(1);
    auto names = f.beacons.names();
    // The bulletin reports itself again once the sheet is gone; that name is taken out to leave
    // only the outcome of sharing.
    std::erase(names, "inseason:tropical:storm-detail");
    EXPECT_EQ(names, (Strings { "share:twitter-tropical-update", "share:cancel-pressed" }));
}

TEST(StormDeskPopups, DrawTheirScreens)
{
    {
        ViewerFixture f;
        f.popup->setGalleryImage(mapItem("Satellite"));
        f.popup->setTag(std::string("satellite"));
        f.show();
        // The bar shows the title the viewer gives its item as it appears, between its buttons.
        auto title = f.popup->navBar->titleLabel();
        EXPECT_EQ(title->text(), "Satellite");
        EXPECT_EQ(title->superview(), f.popup->navBar);
        EXPECT_GT(title->frame().width(), 0);
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "StormImageViewer.png"));
    }
    {
        UpdateFixture f;
        // Two stories, the first with two paragraphs, put both kinds of separator into the
        // reference picture.
        f.popup->setTropicalNews(bulletin({ { "Alpha is moving toward the north near 12 mph.", "A hurricane warning is in effect." },
            { "Beta is expected to weaken over cooler waters." } }));
        f.show();
        EXPECT_TRUE(platform::screenMatchesReference(f.driver, kReferences / "TropicalUpdate.png"));
    }
}

} // namespace
