#pragma once

#include "platform/store/ManagedObject.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class LMAsset;

// One stored picture size of an asset; its file lives in "Library/Caches/LumoAssets/".
class LMImage : public platform::ManagedObject {
    PLATFORM_OBJECT(LMImage, platform::ManagedObject)
public:
    static constexpr const char* kEntityName = "LMImage";

    // A new picture record in the application's context; nothing without one.
    static std::shared_ptr<LMImage> image();
    // "Library/Caches/LumoAssets" under the home folder: the only folder picture files live in.
    static std::filesystem::path assetsFolder();
    // Whether `path` names a file inside that folder once resolved.
    static bool isInAssetsFolder(const std::string& path);

    std::optional<std::string> url() const { return stringForKey("url"); }
    void setUrl(const std::optional<std::string>& value) { setStringForKey(value, "url"); }
    std::optional<platform::Value::Data> imageData() const;
    void setImageData(const std::optional<platform::Value::Data>&);
    std::optional<double> width() const { return valueForKey("width").doubleValue(); }
    void setWidth(std::optional<double> value)
    {
        setValueForKey(value ? platform::Value(*value) : platform::Value(), "width");
    }
    std::optional<double> height() const { return valueForKey("height").doubleValue(); }
    void setHeight(std::optional<double> value)
    {
        setValueForKey(value ? platform::Value(*value) : platform::Value(), "height");
    }
    std::optional<std::string> resolutionString() const { return stringForKey("resolutionString"); }
    void setResolutionString(const std::optional<std::string>& value) { setStringForKey(value, "resolutionString"); }
    std::optional<std::string> filePath() const { return stringForKey("filePath"); }
    void setFilePath(const std::optional<std::string>& value) { setStringForKey(value, "filePath"); }
    std::shared_ptr<LMAsset> asset() const;
    void setAsset(const std::shared_ptr<LMAsset>&);

    // The store's mark only; asking never touches the picture file.
    bool isDeleted() const override;

protected:
    // The picture file goes with the saved deletion of its record, and only from the assets folder.
    void didSaveDeletion() override;
};
