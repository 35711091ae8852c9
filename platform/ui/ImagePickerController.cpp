/*
 * Shows a grid of named photos under a title bar and passes the picked image, or a cancel, to the
 * delegate; neither takes the screen down itself. Which sources are available, the photo names and
 * the album of written images live in one shared record, guarded by a mutex and put back to
 * defaults by a registry reset hook. Writing an image stores it at once but reports the result
 * later, on the main queue.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <array>
#include <mutex>

namespace platform {

namespace {

    // The defaults here are also what a reset restores: all three sources available, two sample
    // photos, an empty album and no failure pending.
    struct PickerFacts {
        std::array<bool, 3> available { true, true, true };
        std::vector<std::string> photoNames { "Sample Photo 1.jpg", "Sample Photo 2.jpg" };
        std::vector<std::shared_ptr<Image>> album;
        bool failNextWrite { false };
    };

    std::mutex& factsLock()
    {
        static std::mutex lock;
        return lock;
    }

    // Hands out the record without locking, so callers take factsLock() before they read or change
    // it. The second static exists to register the reset hook exactly once, on first use.
    PickerFacts& facts()
    {
        static PickerFacts shared;
        static bool hooked = [] {
            SingletonRegistry::shared().addResetHook([] {
                std::lock_guard guard(factsLock());
                shared = PickerFacts {};
            });
            return true;
        }();
        (void)hooked;
        return shared;
    }

    // The enum's numeric value is the position in the availability array, so callers compare it
    // with the array's size before indexing.
    size_t indexOf(ImagePickerControllerSourceType type) { return size_t(type); }

    const char* titleOf(ImagePickerControllerSourceType type)
    {
        switch (type) {
        case ImagePickerControllerSourceType::Camera:
            return "Camera";
        case ImagePickerControllerSourceType::SavedPhotosAlbum:
            return "Camera Roll";
        case ImagePickerControllerSourceType::PhotoLibrary:
            break;
        }
        return "Photos";
    }

} // namespace

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type)
{
    auto& shared = facts();
    std::lock_guard guard(factsLock());
    // The bounds test comes first, so a value outside the array reads as unavailable instead of
    // reaching past its end.
    return indexOf(type) < shared.available.size() && shared.available[indexOf(type)];
}

void ImagePickerController::setSourceTypeAvailable(ImagePickerControllerSourceType type, bool available)
{
    auto& shared = facts();
    std::lock_guard guard(factsLock());
    if (indexOf(type) < shared.available.size())
        shared.available[indexOf(type)] = available;
}

void ImagePickerController::setPhotoNames(std::vector<std::string> names)
{
    auto& shared = facts();
    std::lock_guard guard(factsLock());
    shared.photoNames = std::move(names);
}

std::vector<std::string> ImagePickerController::photoNames()
{
    auto& shared = facts();
    std::lock_guard guard(factsLock());
    // Returns a copy, which the caller can go through after the lock is released.
    return shared.photoNames;
}

void ImagePickerController::loadView()
{
    auto root = std::make_shared<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::blackColor());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->setAccessibilityIdentifier("imagePicker");

    auto bar = std::make_shared<View>(Rect { 0, 0, 320, 44 });
    bar->setBackgroundColor(Color::fromBytes(40, 40, 46));
    bar->setAutoresizingMask(AutoresizingFlexibleWidth);
    auto title = std::make_shared<Label>(Rect { 80, 0, 160, 44 });
    title->setText(titleOf(m_sourceType));
    title->setTextAlignment(TextAlignment::Center);
    title->setTextColor(Color::whiteColor());
    title->setBackgroundColor(Color::clearColor());
    bar->addSubview(title);
    auto cancelButton = std::make_shared<Button>(Rect { 250, 7, 64, 30 });
    cancelButton->setTitleForState("Cancel", ControlStateNormal);
    cancelButton->setAccessibilityIdentifier("imagePickerCancel");
    // The buttons hang below the view this controller owns. Holding the controller strongly in
    // their actions would form a cycle and keep it alive.
    std::weak_ptr<ImagePickerController> weakSelf = sharedAs<ImagePickerController>();
    cancelButton->addTargetActionForControlEvents(
        weakSelf,
        [weakSelf](const std::shared_ptr<Control>&) {
            if (auto self = weakSelf.lock())
                self->cancel();
        },
        ControlEventTouchUpInside);
    bar->addSubview(cancelButton);
    root->addSubview(bar);

    auto names = photoNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // Three thumbnails to a row with gaps of 4, starting 6 below the 44 high bar. Photo 4, for
        // example, is in column 1 of row 1, so it sits one thumbnail and one gap to the right of
        // photo 3 and the same distance below photo 1.
        double x = 6 + double(i % 3) * (kThumbnailSize + 4);
        double y = 50 + double(i / 3) * (kThumbnailSize + 4);
        auto thumbnail = std::make_shared<Button>(Rect { x, y, kThumbnailSize, kThumbnailSize });
        thumbnail->setImageForState(Image::imageNamed(names[i]), ControlStateNormal);
        thumbnail->setAccessibilityIdentifier("imagePickerPhoto" + std::to_string(i));
        // The action keeps the index and not the name. The names are read again on the tap, so if
        // the list was replaced meanwhile, the index applies to the new list.
        thumbnail->addTargetActionForControlEvents(
            weakSelf,
            [weakSelf, i](const std::shared_ptr<Control>&) {
                if (auto self = weakSelf.lock())
                    self->pickPhotoAtIndex(i);
            },
            ControlEventTouchUpInside);
        root->addSubview(thumbnail);
    }
    setView(root);
}

bool ImagePickerController::pickPhotoAtIndex(size_t index)
{
    // Works on one copy of the names, so the bounds check and the lookup agree even if the list is
    // replaced in between. False means no such index or no image for the name; a pick without a
    // delegate still returns true.
    auto names = photoNames();
    if (index >= names.size())
        return false;
    auto image = Image::imageNamed(names[index]);
    if (!image)
        return false;
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, ImagePickerMediaInfo { image });
    return true;
}

void ImagePickerController::cancel()
{
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidCancel(*this);
}

namespace SavedPhotosAlbum {

    void writeImage(const std::shared_ptr<Image>& image, std::weak_ptr<void> completionTarget, Completion completion)
    {
        std::optional<Error> error;
        {
            auto& shared = facts();
            std::lock_guard guard(factsLock());
            // A pending failure is used up by one write: after failNextWrite(), the first write
            // reports an error and leaves the album alone, and a second one with an image is
            // stored. A null image fails too, and uses up a pending failure as well.
            if (shared.failNextWrite || !image) {
                shared.failNextWrite = false;
                error = Error::make("SavedPhotosAlbum", 1, "Write failed");
            } else {
                shared.album.push_back(image);
            }
        }
        // Without a completion the image has still been stored, or the failure used up; only the
        // report is left out.
        if (!completion)
            return;
        // Queued after the lock is released, so the completion can call savedImages() or write
        // again. It is dropped if its target has gone by the time the main queue runs it, and an
        // empty target drops it as well.
        DispatchQueue::main()->async([image, completionTarget, completion, error] {
            if (completionTarget.lock())
                completion(image, error);
        });
    }

    std::vector<std::shared_ptr<Image>> savedImages()
    {
        auto& shared = facts();
        std::lock_guard guard(factsLock());
        return shared.album;
    }

    void failNextWrite()
    {
        auto& shared = facts();
        std::lock_guard guard(factsLock());
        // A flag and not a count: calling this twice before a write still makes only one write
        // fail.
        shared.failNextWrite = true;
    }

} // namespace SavedPhotosAlbum

} // namespace platform
