/*
 * Declares the stored asset, whose fields are not C++ members but values held by the managed
 * object under text keys. The accessors only pass values through, so checking and converting are
 * up to the caller. The getter and setter of a field must name the same key, or a value written by
 * one is not found by the other. Pictures are separate stored objects tied to the asset by the
 * "images" relationship.
 */
#pragma once

#include "platform/net/URL.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/StoreError.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A forward declaration is enough, as only pointers to pictures appear here; code that looks into
// one needs LMImage.h.
class LMImage;

// A stored photo or video of the community-media feature, with one stored picture per size.
class LMAsset : public platform::ManagedObject {
    PLATFORM_OBJECT(LMAsset, platform::ManagedObject)
public:
    // Used both to insert assets and to fetch them, so the two stay in step.
    static constexpr const char* kEntityName = "LMAsset";

    // A new asset inserted into the context; nothing without one.
    static std::shared_ptr<LMAsset> assetWithManagedObjectContext(
        const std::shared_ptr<platform::ManagedObjectContext>&); // assetWithManagedObjectContext:
    // The same in the application's context.
    static std::shared_ptr<LMAsset> asset();

    // Always the application's context.
    std::shared_ptr<platform::ManagedObjectContext> managedObjectContext() const;

    // Held as text, even where the service sends the id as a number.
    std::optional<std::string> mediaID() const { return stringForKey("mediaID"); }
    void setMediaID(const std::optional<std::string>& value) { setStringForKey(value, "mediaID"); }
    std::optional<std::string> key() const { return stringForKey("key"); }
    void setKey(const std::optional<std::string>& value) { setStringForKey(value, "key"); }
    // Assets made from a media list have this in lower case, "photo" or "video". The setter does
    // not convert, so the caller has to.
    std::optional<std::string> type() const { return stringForKey("type"); }
    void setType(const std::optional<std::string>& value) { setStringForKey(value, "type"); }
    std::optional<std::string> link() const { return stringForKey("link"); }
    void setLink(const std::optional<std::string>& value) { setStringForKey(value, "link"); }
    std::optional<std::string> title() const { return stringForKey("title"); }
    void setTitle(const std::optional<std::string>& value) { setStringForKey(value, "title"); }
    // Empty when the service's date could not be read, so callers must be ready for an asset
    // without a time.
    std::optional<platform::Date> uploadTime() const { return dateForKey("uploadTime"); }
    void setUploadTime(const std::optional<platform::Date>& value) { setDateForKey(value, "uploadTime"); }
    std::optional<std::string> category() const { return stringForKey("category"); }
    void setCategory(const std::optional<std::string>& value) { setStringForKey(value, "category"); }
    std::optional<std::string> createdBy() const { return stringForKey("createdBy"); }
    void setCreatedBy(const std::optional<std::string>& value) { setStringForKey(value, "createdBy"); }
    std::optional<std::string> userID() const { return stringForKey("userID"); }
    void setUserID(const std::optional<std::string>& value) { setStringForKey(value, "userID"); }
    std::optional<std::string> locID() const { return stringForKey("locID"); }
    void setLocID(const std::optional<std::string>& value) { setStringForKey(value, "locID"); }
    std::optional<std::string> locType() const { return stringForKey("locType"); }
    void setLocType(const std::optional<std::string>& value) { setStringForKey(value, "locType"); }
    std::optional<std::string> country() const { return stringForKey("country"); }
    void setCountry(const std::optional<std::string>& value) { setStringForKey(value, "country"); }
    std::optional<std::string> state() const { return stringForKey("state"); }
    void setState(const std::optional<std::string>& value) { setStringForKey(value, "state"); }
    std::optional<std::string> city() const { return stringForKey("city"); }
    void setCity(const std::optional<std::string>& value) { setStringForKey(value, "city"); }
    std::optional<std::string> dma() const { return stringForKey("dma"); }
    void setDma(const std::optional<std::string>& value) { setStringForKey(value, "dma"); }
    std::optional<std::string> userDescription() const { return stringForKey("userDescription"); }
    void setUserDescription(const std::optional<std::string>& value) { setStringForKey(value, "userDescription"); }
    // Separate from uploadTime: an asset made from a media list can have an upload time and no
    // value here.
    std::optional<platform::Date> dateAdded() const { return dateForKey("dateAdded"); }
    void setDateAdded(const std::optional<platform::Date>& value) { setDateForKey(value, "dateAdded"); }

    // Builds a new vector on each call. Adding to that vector does not change the asset;
    // addImagesObject does.
    std::vector<std::shared_ptr<LMImage>> images() const;
    void addImagesObject(const std::shared_ptr<LMImage>&); // addImagesObject:

    // The stored picture of one size ("thumb320X240"): the first the store yields, or nothing
    // (with the error filled when the fetch failed).
    std::shared_ptr<LMImage> imageForAssetSizeError(
        const std::string& size, platform::StoreError* = nullptr) const; // imageForAssetSize:error:
    // Nothing comes back for a missing picture, a picture without an address or an address that is
    // not a valid URL. The error is filled only by the picture lookup, so an empty result alone
    // does not mean that the store failed.
    std::optional<platform::URL> urlForAssetSizeError(
        const std::string& size, platform::StoreError* = nullptr) const; // urlForAssetSize:error:
};

// Adds a type but no fields. It inherits kEntityName and the factory methods, so calling asset()
// through this class still inserts the "LMAsset" entity and returns an LMAsset pointer.
class LMPhotoAsset : public LMAsset {
    PLATFORM_OBJECT(LMPhotoAsset, LMAsset)
};

// Like LMPhotoAsset, it differs from its base by type alone. Assets from a media list are told
// apart by the text in type(), so that text, not the class, is what to test.
class LMVideoAsset : public LMAsset {
    PLATFORM_OBJECT(LMVideoAsset, LMAsset)
};
