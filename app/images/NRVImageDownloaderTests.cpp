/*
 * Drives the downloader over a fake transport, where a request waits until the test answers it,
 * and checks what the delegate received and what state the downloader is left in. The
 * startDownload helper wires up a downloader with a recording delegate and runs the loop until
 * idle, so a test begins with its request sent and unanswered. From there it answers, cancels or
 * destroys, and runs the loop again before looking at the delegate.
 */
#include "app/images/NRVImageDownloader.h"

#include "app/images/ImageTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace ImageTestSupport;

// Both lists grow together, so images[i] came with keys[i], and empty lists mean the delegate was
// never told.
class Delegate : public NRVImageDownloaderDelegate {
public:
    void imageDidLoadWithKey(const std::shared_ptr<platform::Image>& image, int64_t key) override
    {
        images.push_back(image);
        keys.push_back(key);
    }
    std::vector<std::shared_ptr<platform::Image>> images;
    std::vector<int64_t> keys;
};

// The text must be a valid address, as the result is dereferenced without a check.
platform::URL address(const std::string& text) { return *platform::URL::create(text); }

// Keeps the delegate alive: the downloader holds it only weakly, so without this reference no
// delivery could be recorded.
struct Download {
    std::shared_ptr<NRVImageDownloader> downloader;
    std::shared_ptr<Delegate> delegate;
};

Download startDownload(platform::TestEnvironment& env, const std::string& text, int64_t key = 7)
{
    Download download { NRVImageDownloader::downloadImageWithURL(address(text)), std::make_shared<Delegate>() };
    download.downloader->setDelegate(download.delegate);
    download.downloader->setKey(key);
    download.downloader->startDownload();
    env.runUntilIdle();
    return download;
}

TEST(NRVImageDownloaderTests, DeliversTheDecodedImageWithTheCallersKey)
{
    platform::TestEnvironment env;
    // 42 differs from the helper's default of 7 and the downloader's initial 0, so a key that was
    // not passed through would show.
    auto download = startDownload(env, "http://127.0.0.1:8080/a.png", 42);
    ASSERT_EQ(env.transport()->requestCount(), 1u);
    EXPECT_EQ(env.transport()->lastRequest()->url(), "http://127.0.0.1:8080/a.png");
    // An empty string, not nullopt, marks the download as running.
    EXPECT_EQ(download.downloader->activeDownload(), std::string());
    EXPECT_TRUE(download.downloader->request());

    env.transport()->respondToNext(answer(200, pngBytes(5, 2)));
    env.runUntilIdle();
    ASSERT_EQ(download.delegate->images.size(), 1u);
    ASSERT_TRUE(download.delegate->images[0]);
    EXPECT_EQ(download.delegate->images[0]->size().width, 5);
    EXPECT_EQ(download.delegate->keys[0], 42);
    EXPECT_FALSE(download.downloader->request());
    EXPECT_FALSE(download.downloader->activeDownload());
}

TEST(NRVImageDownloaderTests, AnswersWithoutAnImageLeaveTheDelegateUntold)
{
    for (auto& [name, failed] : failedAnswers()) {
        SCOPED_TRACE(name);
        // A fresh environment for each case, so no round meets a request left by another.
        platform::TestEnvironment env;
        auto download = startDownload(env, "http://127.0.0.1:8080/a.png");
        env.transport()->respondToNext(failed);
        env.runUntilIdle();
        EXPECT_TRUE(download.delegate->images.empty());
        EXPECT_FALSE(download.downloader->request());
        EXPECT_FALSE(download.downloader->activeDownload());
    }
}

TEST(NRVImageDownloaderTests, ACancelledDownloadNeverReachesTheDelegate)
{
    platform::TestEnvironment env;
    auto download = startDownload(env, "http://127.0.0.1:8080/a.png");
    // Taken before the cancel, because the late answer must be addressed to this request after the
    // downloader has dropped it.
    auto identifier = env.transport()->lastRequest()->identifier;
    download.downloader->cancelDownload();
    EXPECT_TRUE(download.downloader->isRequestCanceled());
    EXPECT_FALSE(download.downloader->request());
    // The answer comes anyway, late.
    env.transport()->respond(identifier, answer(200, pngBytes()));
    env.runUntilIdle();
    EXPECT_TRUE(env.transport()->request(identifier)->isCancelled);
    EXPECT_TRUE(download.delegate->images.empty());

    // Started again, it delivers its new answer only.
    download.downloader->startDownload();
    // The restart has to clear the flag, or requestFinished would turn away the new answer as
    // well.
    EXPECT_FALSE(download.downloader->isRequestCanceled());
    env.runUntilIdle();
    env.transport()->respondToNext(answer(200, pngBytes()));
    env.runUntilIdle();
    // One image, not two: the late answer to the first request was not delivered after the restart
    // either.
    EXPECT_EQ(download.delegate->images.size(), 1u);
}

TEST(NRVImageDownloaderTests, EachCallFetchesItsOwnAddress)
{
    platform::TestEnvironment env;
    auto first = startDownload(env, "http://127.0.0.1:8080/first.png");
    // Starts while the first request is still unanswered.
    auto second = startDownload(env, "http://127.0.0.1:8080/second.png");
    EXPECT_NE(first.downloader, second.downloader);
    auto requests = env.transport()->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url(), "http://127.0.0.1:8080/first.png");
    EXPECT_EQ(requests[1].url(), "http://127.0.0.1:8080/second.png");
}

TEST(NRVImageDownloaderTests, DestroyingADownloaderCancelsItsRequest)
{
    platform::TestEnvironment env;
    auto download = startDownload(env, "http://127.0.0.1:8080/a.png");
    auto identifier = env.transport()->lastRequest()->identifier;
    // Drops the last owning reference, as the handler has only a weak one, so the destructor runs
    // here.
    download.downloader.reset();
    env.runUntilIdle();
    EXPECT_TRUE(env.transport()->request(identifier)->isCancelled);
    EXPECT_TRUE(download.delegate->images.empty());
}

} // namespace
