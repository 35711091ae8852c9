/*
 * Checks the thumbnail downloader from request to file, with canned web answers on one side and
 * real files in the sandbox on the other. A test sets its answers by path on the environment's
 * transport, then calls download(), which starts the shared service and runs the environment until
 * nothing is left to do. The completion fills a shared Outcome, so afterwards the test can compare
 * what the caller was told with what lies on disk. Answers have to be set before the download they
 * serve.
 */
#include "app/video/NRVThumbnailDownloaderServiceIOS.h"

#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// What the completion delivered. Calls are counted rather than flagged, so that an answer that is
// lost (0) and one given twice (2) both fail a check for 1.
struct Outcome {
    int calls { 0 };
    std::shared_ptr<Image> image;
    std::optional<std::filesystem::path> path;
};

// Only the size is chosen, and that is enough to tell pictures apart: widths 3 and 5 encode to
// different bytes, so a file's contents show which answer it came from.
std::string pictureBytes(int width, int height = 2)
{
    PixelBuffer pixels(width, height);
    auto png = encodePNG(pixels);
    return std::string(png.begin(), png.end());
}

FakeTransport::Answer answer(int status, std::string body)
{
    FakeTransport::Answer answer;
    answer.statusCode = status;
    answer.body = std::move(body);
    return answer;
}

// The address must parse, as the result of URL::create is dereferenced unchecked. The outcome is
// shared with the completion, so it outlives whichever of the two finishes first.
std::shared_ptr<Outcome> download(TestEnvironment& env, const std::string& address)
{
    auto outcome = std::make_shared<Outcome>();
    NRVThumbnailDownloaderServiceIOS::sharedInstance()->downloadThumbnailWithURLCompletion(
        *URL::create(address), [outcome](std::shared_ptr<Image> image, std::optional<std::filesystem::path> path) {
            ++outcome->calls;
            outcome->image = std::move(image);
            outcome->path = std::move(path);
        });
    // The service works on a background queue; the fetch, the write and the completion have to be
    // over before the outcome is read.
    env.runUntilIdle();
    return outcome;
}

std::string fileText(const std::filesystem::path& path)
{
    // Binary mode keeps the PNG bytes exactly as written. A file that cannot be opened reads as an
    // empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(NRVThumbnailDownloaderServiceIOS, KeepsEachAddressInAFileOfItsOwnInsideTheFolder)
{
    TestEnvironment env;
    env.transport()->setAnswerForPath("/a/thumb.png", answer(200, pictureBytes(3)));
    env.transport()->setAnswerForPath("/b/thumb.png", answer(200, pictureBytes(5)));
    // Decoded, the last component reads "../../evil.png", a path that climbs two folders up.
    env.transport()->setAnswerForPath("/c/..%2F..%2Fevil.png", answer(200, pictureBytes(4)));
    auto folder = Sandbox::caches() / "thumbnails";

    auto first = download(env, "http://127.0.0.1/a/thumb.png");
    auto second = download(env, "http://127.0.0.1/b/thumb.png");
    ASSERT_EQ(first->calls, 1);
    ASSERT_EQ(second->calls, 1);
    ASSERT_TRUE(first->path && second->path);
    // Two addresses with the same last component never share a file.
    EXPECT_NE(*first->path, *second->path);
    EXPECT_EQ(first->path->parent_path(), folder);
    EXPECT_EQ(first->path->extension(), ".png");
    EXPECT_EQ(first->image->size().width, 3);
    EXPECT_EQ(fileText(*second->path), pictureBytes(5));
    EXPECT_TRUE(env.log().contains("pathForNewThumbnailImageFile [" + first->path->string() + "]"));

    // A hostile last component stays a name inside the folder.
    auto hostile = download(env, "http://127.0.0.1/c/..%2F..%2Fevil.png");
    ASSERT_TRUE(hostile->path);
    EXPECT_EQ(hostile->path->parent_path(), folder);
    // From the thumbnails folder one step up ends in the caches folder and two steps up in
    // Library, so both places are searched for a stray file.
    EXPECT_FALSE(std::filesystem::exists(Sandbox::caches() / "evil.png"));
    EXPECT_FALSE(std::filesystem::exists(Sandbox::home() / "Library" / "evil.png"));

    // The same address again replaces its file.
    env.transport()->setAnswerForPath("/a/thumb.png", answer(200, pictureBytes(7)));
    auto again = download(env, "http://127.0.0.1/a/thumb.png");
    EXPECT_EQ(again->path, first->path);
    EXPECT_EQ(fileText(*again->path), pictureBytes(7));
}

TEST(NRVThumbnailDownloaderServiceIOS, APlainFileNamedLikeTheFolderIsReplacedByTheFolder)
{
    TestEnvironment env;
    auto folder = Sandbox::caches() / "thumbnails";
    // The temporary stream closes at the end of this statement, so the plain file is complete and
    // holds the folder's name before the download starts.
    std::ofstream(folder) << "not a folder";
    env.transport()->setAnswerForPath("/t.jpg", answer(200, pictureBytes(2)));
    auto outcome = download(env, "http://127.0.0.1/t.jpg");
    ASSERT_TRUE(outcome->path);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_regular_file(*outcome->path));
}

TEST(NRVThumbnailDownloaderServiceIOS, FailuresAnswerExactlyOnceWithWhatThereIs)
{
    struct Case {
        const char* name;
        const char* address;
        // With no value the transport gets no answer, and the case expects that no request is made
        // at all.
        std::optional<FakeTransport::Answer> answer;
        bool failsWrite;
        bool hasImage;
        bool hasPath;
    };
    // The cut picture keeps 40 bytes: the 8-byte PNG signature and the 25-byte header chunk fit,
    // so the size can still be read, but the pixels are missing. The huge picture is a valid PNG
    // of 4096 by 8, so its size alone makes it fail.
    const Case cases[] = {
        { "failed fetch", "http://127.0.0.1/f.png", FakeTransport::Answer::failure(-1004), false, false, false },
        { "error status", "http://127.0.0.1/f.png", answer(404, "missing"), false, false, false },
        { "not a web address", "file:///etc/hosts", std::nullopt, false, false, false },
        { "failed write", "http://127.0.0.1/f.png", answer(200, pictureBytes(2)), true, true, false },
        // Nothing but a whole picture of a thumbnail's size is kept for later runs.
        { "not a picture", "http://127.0.0.1/f.png", answer(200, "<html>no</html>"), false, false, false },
        { "cut picture", "http://127.0.0.1/f.png", answer(200, pictureBytes(2).substr(0, 40)), false, false, false },
        { "huge picture", "http://127.0.0.1/f.png", answer(200, pictureBytes(4096, 8)), false, false, false },
    };
    // A new environment for each case keeps request counts and an armed write failure from
    // reaching the next one.
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        TestEnvironment env;
        if (test.answer)
            env.transport()->setAnswerForPath("/f.png", *test.answer);
        // The failure is armed before the download and hits the write, after the picture has
        // arrived whole; that is why this case still has an image but no path.
        if (test.failsWrite)
            FileManager::defaultManager()->failNextOperation(FileManager::Operation::Write);
        auto outcome = download(env, test.address);
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->image != nullptr, test.hasImage);
        EXPECT_EQ(outcome->path.has_value(), test.hasPath);
        // One request also for the failing answers shows that nothing is fetched again; the file
        // address is turned down before it reaches the transport.
        EXPECT_EQ(env.transport()->requestCount(), test.answer ? 1u : 0u);
    }
}
