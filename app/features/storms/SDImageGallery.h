/*
 * Ties a gallery view to the storm it shows. The factories load the view, give it its placeholder
 * pages and store the storm's details; afterwards the accessors read and replace these values
 * without touching the view. Callers reach the pages through the view itself.
 */
#pragma once

#include "platform/base/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NRVImageGallery;

// The gallery of one active storm: its four map pages, the storm's id, name and category.
class SDImageGallery : public platform::Object {
    PLATFORM_OBJECT(SDImageGallery, platform::Object)
public:
    // Sets the number of placeholders, so the page indexes of a new gallery run from 0 to 3.
    static constexpr size_t kMapPageCount = 4;
    static constexpr const char* kSwipeLeftBeacon = "inseason:tropical:storm-swipe-left";
    static constexpr const char* kSwipeRightBeacon = "inseason:tropical:storm-swipe-right";

    // An object made this way has no view, and its id, name and category are unset; the factories
    // fill them in.
    SDImageGallery() = default;
    // A gallery from the "NRVImageGallery" layout with four placeholder pages and the storm swipe
    // beacons.
    static std::shared_ptr<SDImageGallery> createWithStormIdStormNameAndCategory(std::optional<std::string> stormId,
        std::optional<std::string> stormName,
        std::optional<std::string> category); // initWithStormId:stormName:andCategory:
    // The same with empty name and category and no swipe beacons.
    static std::shared_ptr<SDImageGallery> createWithStormId(std::optional<std::string> stormId); // initWithStormId:

    // Null when the layout held no gallery view, so check it before use.
    const std::shared_ptr<NRVImageGallery>& stormGallery() const { return m_stormGallery; }
    void setStormGallery(std::shared_ptr<NRVImageGallery> gallery) { m_stormGallery = std::move(gallery); }
    const std::optional<std::string>& stormId() const { return m_stormId; }
    void setStormId(std::optional<std::string> id) { m_stormId = std::move(id); }
    const std::optional<std::string>& stormName() const { return m_stormName; }
    void setStormName(std::optional<std::string> name) { m_stormName = std::move(name); }
    const std::optional<std::string>& category() const { return m_category; }
    void setCategory(std::optional<std::string> category) { m_category = std::move(category); }
    // Starts as false and changes only through the setter; the factories do not set it.
    bool isActiveStorm() const { return m_isActiveStorm; }
    void setIsActiveStorm(bool active) { m_isActiveStorm = active; }
    // A number, despite its name; it stays 0 until the setter is called.
    int32_t galleryName() const { return m_galleryName; }
    void setGalleryName(int32_t name) { m_galleryName = name; }

private:
    // The common path of both factories; withBeacons decides only whether the view gets its swipe
    // beacons.
    static std::shared_ptr<SDImageGallery> make(std::optional<std::string> stormId,
        std::optional<std::string> stormName, std::optional<std::string> category, bool withBeacons);

    std::shared_ptr<NRVImageGallery> m_stormGallery;
    std::optional<std::string> m_stormId;
    std::optional<std::string> m_stormName;
    std::optional<std::string> m_category;
    bool m_isActiveStorm { false };
    int32_t m_galleryName { 0 };
};
