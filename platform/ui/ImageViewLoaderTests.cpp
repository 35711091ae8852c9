/*
 * Drives the image loader against a fake transport and checks what a view shows and what it still
 * waits for. The usual path is to start a load, run until idle, answer the request, and run until
 * idle again so that decoding on the global queue and setting on the main queue both finish.
 * Pictures are told apart by width alone: the placeholder is 1 wide, fetched ones are wider, and
 * -1 stands for no picture. Each test or table case makes its environment before its views, so the
 * views are destroyed first.
 */
#include "platform/ui/ImageViewLoader.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/TransportError.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using platform::FakeTransport;
using platform::ImageViewLoader;

// Encodes a real PNG with one value in every pixel, since the loader decodes what it is given.
// Only the size differs between pictures, so a width must not be used twice where a test has to
// tell two answers apart.
std::string pngOfWidth(int width, int height = 3)
{
    platform::PixelBuffer pixels(width, height);
    for (auto& pixel : pixels.pixels)
        pixel = 0xff3366ccu;
    auto bytes = platform::encodePNG(pixels);
    return std::string(bytes.begin(), bytes.end());
}

FakeTransport::Answer answer(int statusCode, std::string body)
{
    FakeTransport::Answer answer;
    answer.statusCode = statusCode;
    answer.body = std::move(body);
    return answer;
}

platform::URL address(const std::string& text) { return *platform::URL::create(text); }

// Encodes the picture twice, once for the pointer and once for the length. The two strings have
// the same size, and both live until the end of the full expression, so the span is valid
// throughout the call.
std::shared_ptr<platform::Image> placeholder()
{
    return platform::Image::imageWithData(
        std::span(reinterpret_cast<const uint8_t*>(pngOfWidth(1, 1).data()), pngOfWidth(1, 1).size()));
}

// The -1 cannot be mistaken for a real width, so a cleared view differs from one that shows the
// placeholder.
double shownWidth(const platform::ImageView& view) { return view.image() ? view.image()->size().width : -1; }

TEST(ImageViewLoaderTests, ShowsThePlaceholderThenTheFetchedPicture)
{
    platform::TestEnvironment env;
    auto view = std::make_shared<platform::ImageView>();
    ImageViewLoader::setImageWithURLPlaceholderImage(view, address("http://127.0.0.1:8080/thumb.jpg"), placeholder());
    // Checked before the run loop turns: the placeholder is set within the call itself.
    EXPECT_EQ(shownWidth(*view), 1);
    EXPECT_TRUE(ImageViewLoader::isLoading(*view));
    env.runUntilIdle();
    auto request = env.transport()->lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(), "http://127.0.0.1:8080/thumb.jpg");
    // The limit travels with the request, so the transport can stop an oversized body before the
    // loader sees it.
    EXPECT_EQ(request->request.maximumBodySize(), ImageViewLoader::kMaximumImageBytes);

    env.transport()->respondToNext(answer(200, pngOfWidth(6)));
    env.runUntilIdle();
    EXPECT_EQ(shownWidth(*view), 6);
    EXPECT_FALSE(ImageViewLoader::isLoading(*view));
}

TEST(ImageViewLoaderTests, AnswersWithoutAUsablePictureKeepThePlaceholder)
{
    auto oversized = pngOfWidth(4);
    for (size_t offset : { size_t(16), size_t(20) }) { // the header's width and height: 5000 x 5000
        // Writes 5000 as a four-byte number, highest byte first: 0, 0, 19, 136, and 19 * 256 + 136
        // = 5000. The view has no size, so its limit is the floor of 256 a side, far below that.
        oversized[offset] = oversized[offset + 1] = 0;
        oversized[offset + 2] = static_cast<char>(5000 >> 8);
        oversized[offset + 3] = static_cast<char>(5000 & 0xff);
    }
    // One case for each way to end without a picture: a bad status with a good body, bodies that
    // do not decode, a header naming too large a size, and errors from the transport. "Too many
    // bytes" is such an error, not a body that is really too long.
    struct Case {
        const char* name;
        FakeTransport::Answer answer;
    } cases[] = {
        { "404", answer(404, pngOfWidth(6)) },
        { "not a picture", answer(200, "<html>no</html>") },
        { "truncated", answer(200, pngOfWidth(6).substr(0, 30)) },
        { "too large a picture", answer(200, oversized) },
        { "too many bytes", FakeTransport::Answer::failure(platform::URLError::DataLengthExceedsMaximum) },
        { "time-out", FakeTransport::Answer::failure(platform::URLError::TimedOut) },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        platform::TestEnvironment env;
        auto view = std::make_shared<platform::ImageView>();
        ImageViewLoader::setImageWithURLPlaceholderImage(view, address("http://127.0.0.1:8080/a.png"), placeholder());
        env.runUntilIdle();
        env.transport()->respondToNext(test.answer);
        env.runUntilIdle();
        // Width 1 means the placeholder survived; -1 would mean the failure had cleared the view.
        EXPECT_EQ(shownWidth(*view), 1);
        EXPECT_FALSE(ImageViewLoader::isLoading(*view));
    }
}

TEST(ImageViewLoaderTests, APictureLargerThanItsViewCanShowIsRefusedByItsHeader)
{
    // A list's thumbnail view of 86 x 48 points on a screen of scale 2 takes up to 688 x 384 pixels.
    struct Case {
        // The limit is points times scale times the slack of 4: 86 * 2 * 4 = 688 and 48 * 2 * 4 =
        // 384, both above the floor of 256. A width of 688 just passes, 689 fails by one pixel,
        // and a height of 385 fails although its width is small, so each side is checked on its
        // own.
        int width, height;
        bool isShown;
    } cases[] = { { 688, 10, true }, { 689, 10, false }, { 10, 385, false }, { 4096, 4096, false } };
    for (auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
        platform::TestEnvironment env;
        auto view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 86, 48));
        ImageViewLoader::setImageWithURLPlaceholderImage(view, address("http://127.0.0.1/thumb.png"), placeholder());
        env.runUntilIdle();
        EXPECT_EQ(env.transport()->lastRequest()->request.priority(), platform::HTTPRequest::Priority::Low);
        env.transport()->respondToNext(answer(200, pngOfWidth(test.width, test.height)));
        env.runUntilIdle();
        EXPECT_EQ(shownWidth(*view), test.isShown ? test.width : 1);
        // The log line shows that the size was the reason, since a picture that failed to decode
        // would leave the same placeholder.
        EXPECT_EQ(env.log().contains("more than the 688 x 384 its view can show"), !test.isShown);
    }
}

TEST(ImageViewLoaderTests, AReusedOrCancelledViewNeverShowsAStalePicture)
{
    platform::TestEnvironment env;
    auto view = std::make_shared<platform::ImageView>();
    ImageViewLoader::setImageWithURL(view, address("http://127.0.0.1:8080/first.png"));
    env.runUntilIdle();
    // Kept because lastRequest will name the second fetch once that is sent.
    auto first = env.transport()->lastRequest()->identifier;
    // The cell is reused for another row before the first answer is in.
    ImageViewLoader::setImageWithURL(view, address("http://127.0.0.1:8080/second.png"));
    env.runUntilIdle();
    auto second = env.transport()->lastRequest()->identifier;
    EXPECT_TRUE(env.transport()->request(first)->isCancelled);
    // The stale answer comes first and has its own width, so a 5 on the view would show that it
    // got through.
    env.transport()->respond(first, 200, pngOfWidth(5));
    env.transport()->respond(second, 200, pngOfWidth(7));
    env.runUntilIdle();
    EXPECT_EQ(shownWidth(*view), 7);

    // An answer that was already decoding when the view was cancelled is dropped too.
    ImageViewLoader::setImageWithURL(view, address("http://127.0.0.1:8080/third.png"));
    env.runUntilIdle();
    // Without a placeholder the new load sets a null picture, which clears the 7 left from before.
    EXPECT_EQ(shownWidth(*view), -1);
    env.transport()->respondToNext(answer(200, pngOfWidth(9)));
    // No run until idle between the answer and this cancel: the load must still be unfinished
    // here. Cancelling erases its entry, so finishLoad finds nothing to set.
    ImageViewLoader::cancelImageLoad(*view);
    env.runUntilIdle();
    EXPECT_EQ(shownWidth(*view), -1);
}

TEST(ImageViewLoaderTests, TheFetchDoesNotKeepTheViewAliveAndOnlyFetchesWebAddresses)
{
    platform::TestEnvironment env;
    auto view = std::make_shared<platform::ImageView>();
    std::weak_ptr<platform::ImageView> weakView = view;
    ImageViewLoader::setImageWithURL(view, address("http://127.0.0.1:8080/a.png"));
    env.runUntilIdle();
    view.reset();
    EXPECT_TRUE(weakView.expired());
    // Answers a fetch whose view is gone. The entry is still there, but its weak pointer no longer
    // locks, so the picture is dropped.
    env.transport()->respondToNext(answer(200, pngOfWidth(5)));
    env.runUntilIdle();

    auto other = std::make_shared<platform::ImageView>();
    ImageViewLoader::setImageWithURLPlaceholderImage(other, address("file:///etc/passwd"), placeholder());
    env.runUntilIdle();
    // The one request is the first view's; the file address added none.
    EXPECT_EQ(env.transport()->requestCount(), 1u);
    EXPECT_EQ(shownWidth(*other), 1);
    EXPECT_FALSE(ImageViewLoader::isLoading(*other));
}

// A picture that did not come (refused, failed, timed out, not a picture) is then what the view
// lacks, told with how it failed; a cancelled load or a new one hands the view to its owner.
TEST(ImageViewLoaderTests, AViewOnTheWindowWaitsForItsPictureUntilItIsFetchedDecodedAndSetOrGivenUp)
{
    // Each case ends the same load in its own way through `end`. `lacks` is empty when the view
    // got its picture or the load was cancelled, and otherwise holds the exact reason expected.
    struct Case {
        const char* name;
        std::function<void(platform::TestEnvironment&, platform::ImageView&)> end;
        double shownWidth;
        // How the picture failed, when the view lacks it.
        std::optional<std::string> lacks;
    } cases[] = {
        { "set", [](auto& env, auto&) { env.transport()->respondToNext(answer(200, pngOfWidth(6))); }, 6, {} },
        { "refused", [](auto& env, auto&) { env.transport()->respondToNext(answer(404, "")); }, 1, "status 404" },
        { "timed out",
            [](auto& env, auto&) {
                // The second argument comes back as the reason, because the loader takes it from
                // the error's description.
                env.transport()->respondToNext(
                    FakeTransport::Answer::failure(platform::URLError::TimedOut, "timed out"));
            },
            1, "timed out" },
        { "no picture", [](auto& env, auto&) { env.transport()->respondToNext(answer(200, "<html>")); }, 1,
            "not a picture that decodes" },
        { "cancelled", [](auto&, auto& view) { ImageViewLoader::cancelImageLoad(view); }, 1, {} },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        platform::TestEnvironment env;
        auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 568));
        auto view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 40, 40));
        // The pending items are looked up by window, so the view must be in one to be counted.
        window->addSubview(view);
        ImageViewLoader::setImageWithURLPlaceholderImage(
            view, address("http://127.0.0.1:8080/thumb.png"), placeholder());
        auto waiting = std::vector<std::string> { "the picture from http://127.0.0.1:8080/thumb.png" };
        env.runUntilIdle();
        // The request is out but unanswered, so running until idle does not end the wait.
        EXPECT_EQ(platform::PendingContent::itemsShownOn(*window), waiting);
        testCase.end(env, *view);
        // Answered, it is still on its way until decoded off the main thread and set.
        if (std::string(testCase.name) == "set") {
            EXPECT_EQ(platform::PendingContent::itemsShownOn(*window), waiting);
        }
        env.runUntilIdle();
        EXPECT_TRUE(platform::PendingContent::itemsShownOn(*window).empty());
        EXPECT_EQ(shownWidth(*view), testCase.shownWidth);
        auto failed = platform::PendingContent::failedItemsShownOn(*window);
        if (testCase.lacks) {
            ASSERT_EQ(failed.size(), 1u);
            // A failure keeps the name the item had while it was pending.
            EXPECT_EQ(failed[0].what, waiting[0]);
            EXPECT_EQ(failed[0].why, *testCase.lacks);
            // Another picture asked for is what the view waits for now.
            ImageViewLoader::setImageWithURL(view, address("http://127.0.0.1:8080/other.png"));
            // Starting a load forgets the view's earlier failure at once, before any answer to the
            // new one.
            EXPECT_TRUE(platform::PendingContent::failedItemsShownOn(*window).empty());
            ImageViewLoader::cancelImageLoad(*view);
        } else {
            EXPECT_TRUE(failed.empty());
        }
    }
}

// An address the loader refuses to fetch leaves the view lacking its picture at once.
TEST(ImageViewLoaderTests, AnAddressThatIsNotFetchedIsWhatTheViewLacks)
{
    platform::TestEnvironment env;
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 568));
    auto view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 40, 40));
    window->addSubview(view);
    // The checks follow without running the loop, because the refusal is recorded within this
    // call.
    ImageViewLoader::setImageWithURLPlaceholderImage(view, address("file:///etc/passwd"), placeholder());
    auto failed = platform::PendingContent::failedItemsShownOn(*window);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].what, "the picture from file:///etc/passwd");
    EXPECT_EQ(failed[0].why, "not an http or https address");
}

} // namespace
