#pragma once

#include "platform/net/Error.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Image;
class ImagePickerController;

// Where a picker takes its photo from, with the platform's numbers.
enum class ImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// What a pick hands over.
struct ImagePickerMediaInfo {
    std::shared_ptr<Image> originalImage;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // imagePickerController:didFinishPickingMediaWithInfo:
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&, const ImagePickerMediaInfo&)
        = 0;
    // imagePickerControllerDidCancel:
    virtual void imagePickerControllerDidCancel(ImagePickerController&) = 0;
};

// The device's photo picker. Which sources the device offers is a class-level fact that tests and
// the command line set (all three until told otherwise). Here every source offers the same few
// photos, drawn as a grid of thumbnails; tapping one picks it, the cancel button cancels. The
// picker never closes itself: its delegate dismisses it.
class ImagePickerController : public ViewController {
    PLATFORM_OBJECT(ImagePickerController, ViewController)
public:
    static constexpr double kThumbnailSize = 100;

    static bool isSourceTypeAvailable(ImagePickerControllerSourceType); // isSourceTypeAvailable:
    static void setSourceTypeAvailable(ImagePickerControllerSourceType, bool available);
    // The resource names of the photos every source offers.
    static void setPhotoNames(std::vector<std::string>);
    static std::vector<std::string> photoNames();

    ImagePickerControllerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerControllerSourceType type) { m_sourceType = type; }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadView() override;

    // What a finger does on the picker: picks the photo at an index (nothing when there is none)
    // or cancels.
    bool pickPhotoAtIndex(size_t);
    void cancel();

private:
    ImagePickerControllerSourceType m_sourceType { ImagePickerControllerSourceType::PhotoLibrary };
    std::weak_ptr<ImagePickerControllerDelegate> m_delegate;
};

// The saved-photos album: writing an image to it is recorded and the completion runs on the main
// queue at the next turn, while its target lives, with the error of a failed write.
// UIImageWriteToSavedPhotosAlbum
namespace SavedPhotosAlbum {
    using Completion = std::function<void(const std::shared_ptr<Image>&, const std::optional<Error>&)>;
    void writeImage(const std::shared_ptr<Image>&, std::weak_ptr<void> completionTarget, Completion);
    // The images written so far, oldest first.
    std::vector<std::shared_ptr<Image>> savedImages();
    // Makes the next write fail (the album full or refused).
    void failNextWrite();
}

} // namespace platform
