/*
 * Creates assets in a store context and finds their pictures. New assets go through
 * assetWithManagedObjectContext, and a picture's address is looked up by way of the picture
 * itself. The lookup fetches in the asset's own context(), whereas managedObjectContext() gives
 * the application's.
 */
#include "app/features/lumo/LMAsset.h"

#include "app/features/lumo/LMImage.h"
#include "app/features/lumo/LumoStore.h"
#include "platform/store/ManagedObjectContext.h"

std::shared_ptr<LMAsset> LMAsset::assetWithManagedObjectContext(
    const std::shared_ptr<platform::ManagedObjectContext>& context)
{
    if (!context)
        return nullptr;
    // The result is also null when the inserted object is not an LMAsset.
    return std::dynamic_pointer_cast<LMAsset>(context->insertNewObjectForEntityForName(kEntityName));
}

std::shared_ptr<LMAsset> LMAsset::asset() { return assetWithManagedObjectContext(LumoStore::applicationContext()); }

std::shared_ptr<platform::ManagedObjectContext> LMAsset::managedObjectContext() const
{
    return LumoStore::applicationContext();
}

std::vector<std::shared_ptr<LMImage>> LMAsset::images() const
{
    std::vector<std::shared_ptr<LMImage>> images;
    for (auto& object : toManyForKey("images")) {
        // Related objects of another class are left out.
        if (auto image = std::dynamic_pointer_cast<LMImage>(object))
            images.push_back(image);
    }
    return images;
}

void LMAsset::addImagesObject(const std::shared_ptr<LMImage>& image) { addToManyForKey(image, "images"); }

std::shared_ptr<LMImage> LMAsset::imageForAssetSizeError(const std::string& size, platform::StoreError* error) const
{
    auto store = context();
    if (!store) {
        if (error)
            *error = { platform::StoreError::NoStore, "The asset has no context." };
        return nullptr;
    }
    // The predicate is given a non-const pointer, hence the cast; the lookup does not change the
    // asset.
    auto self = std::const_pointer_cast<LMAsset>(sharedAs<LMAsset>());
    auto found = store->executeFetchRequest(
        { LMImage::kEntityName,
            platform::Predicate::andPredicate({ platform::Predicate::equalObject("asset", self),
                platform::Predicate::equal("resolutionString", platform::Value(size)) }) },
        error);
    if (!found || found->empty())
        return nullptr;
    return std::dynamic_pointer_cast<LMImage>(found->front());
}

std::optional<platform::URL> LMAsset::urlForAssetSizeError(const std::string& size, platform::StoreError* error) const
{
    // A picture without an address, or with one that URL::create turns down, gives nothing and
    // leaves the error as it was.
    auto image = imageForAssetSizeError(size, error);
    auto url = image ? image->url() : std::nullopt;
    return url ? platform::URL::create(*url) : std::nullopt;
}
