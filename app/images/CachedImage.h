#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// One picture of the image-set cache: where it came from, where its bytes lie and its place in its
// set. The record is archived beside the picture's data file.
class CachedImage : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(CachedImage, platform::Object)
public:
    // Archive keys.
    static constexpr const char* kSetNameKey = "setName";
    static constexpr const char* kImageNameKey = "imageName";
    static constexpr const char* kSortOrderKey = "sortOrder";
    static constexpr const char* kImageTypeStringKey = "imageTypeString";
    static constexpr const char* kImageURLKey = "imageURL";
    static constexpr const char* kDateCreatedKey = "dateCreated";
    static constexpr const char* kStoredImageDataURLKey = "storedImageDataURL";

    // Set "None", name "Unknown", sort order 0, made now.
    CachedImage();

    const std::string& setName() const { return m_setName; }
    void setSetName(std::string setName) { m_setName = std::move(setName); }
    const std::optional<std::string>& imageTypeString() const { return m_imageTypeString; }
    void setImageTypeString(std::optional<std::string> type) { m_imageTypeString = std::move(type); }
    const std::string& imageName() const { return m_imageName; }
    void setImageName(std::string imageName) { m_imageName = std::move(imageName); }
    int64_t sortOrder() const { return m_sortOrder; }
    void setSortOrder(int64_t sortOrder) { m_sortOrder = sortOrder; }
    platform::Date dateCreated() const { return m_dateCreated; }
    void setDateCreated(platform::Date date) { m_dateCreated = date; }
    const std::optional<std::string>& imageURL() const { return m_imageURL; }
    void setImageURL(std::optional<std::string> url) { m_imageURL = std::move(url); }
    const std::optional<std::string>& storedImageDataURL() const { return m_storedImageDataURL; }
    void setStoredImageDataURL(std::optional<std::string> path) { m_storedImageDataURL = std::move(path); }

    // Seconds between the record's making and now, whichever comes first.
    double age() const;
    // The bytes of the data file; nothing when it cannot be read.
    std::optional<platform::Value::Data> imageData() const;

    // "set: <set>, name: <name>, sort: <order>".
    std::string description() const override;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::string m_setName { "None" };
    std::optional<std::string> m_imageTypeString;
    std::string m_imageName { "Unknown" };
    int64_t m_sortOrder { 0 };
    platform::Date m_dateCreated;
    std::optional<std::string> m_imageURL;
    std::optional<std::string> m_storedImageDataURL;
};
