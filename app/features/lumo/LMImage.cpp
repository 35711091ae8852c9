/*
 * Keeps a picture record and its file in step: the record lives in the managed object store, the
 * file in the assets folder under the caches. Deleting a record only marks it; the file goes in
 * didSaveDeletion, once the deletion is saved. Until then the record and its picture are both
 * still there.
 */
#include "app/features/lumo/LMImage.h"

#include "app/features/lumo/LMAsset.h"
#include "app/features/lumo/LumoStore.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/store/ManagedObjectContext.h"

std::shared_ptr<LMImage> LMImage::image()
{
    auto context = LumoStore::applicationContext();
    if (!context)
        return nullptr;
    // The cast gives null if the context's object for this entity is not an LMImage, so callers
    // have two ways to get nothing.
    return std::dynamic_pointer_cast<LMImage>(context->insertNewObjectForEntityForName(kEntityName));
}

std::filesystem::path LMImage::assetsFolder() { return platform::Sandbox::caches() / "LumoAssets"; }

bool LMImage::isInAssetsFolder(const std::string& path)
{
    return !path.empty() && platform::isPathInside(assetsFolder(), path);
}

std::optional<platform::Value::Data> LMImage::imageData() const { return valueForKey("imageData").dataValue(); }

void LMImage::setImageData(const std::optional<platform::Value::Data>& data)
{
    // No data is stored as an empty Value, which clears what the record held before.
    setValueForKey(data ? platform::Value(*data) : platform::Value(), "imageData");
}

std::shared_ptr<LMAsset> LMImage::asset() const { return std::dynamic_pointer_cast<LMAsset>(toOneForKey("asset")); }

void LMImage::setAsset(const std::shared_ptr<LMAsset>& asset) { setToOneForKey(asset, "asset"); }

bool LMImage::isDeleted() const
{
    bool isDeleted = platform::ManagedObject::isDeleted();
    platform::logFormat("LMImage isDeleted %d", isDeleted);
    return isDeleted;
}

void LMImage::didSaveDeletion()
{
    auto path = filePath();
    if (!path || path->empty())
        return;
    auto fileManager = platform::FileManager::defaultManager();
    if (!fileManager->fileExistsAtPath(*path))
        return;
    std::error_code code;
    // symlink_status looks at the path itself and does not follow a link, so a link that points to
    // a folder does not count as one here.
    bool isFolder = std::filesystem::is_directory(std::filesystem::symlink_status(*path, code));
    if (!isInAssetsFolder(*path) || isFolder) {
        platform::logFormat("file %@ is not deletable.", *path);
        return;
    }
    platform::FileError error;
    if (!fileManager->removeItemAtPath(*path, &error))
        platform::logFormat("unable to delete file (%@)[%@]", *path, error.description);
}
