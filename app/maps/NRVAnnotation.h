/*
 * Answers the map's questions about one annotation from three stored values; the coordinate is set
 * at construction and has no setter, while both texts can be replaced later.
 */
#pragma once

#include "platform/base/Object.h"
#include "platform/map/MapAnnotation.h"

#include <string>

// The pin of the current place on the map.
class NRVAnnotation : public platform::Object, public platform::MapAnnotation {
    PLATFORM_OBJECT(NRVAnnotation, platform::Object)
public:
    NRVAnnotation() = default;
    NRVAnnotation(platform::LocationCoordinate2D coordinate, std::string title)
        : m_coordinate(coordinate)
        , m_title(std::move(title))
    {
    }

    platform::LocationCoordinate2D coordinate() const override { return m_coordinate; }
    // Returns a copy, so text already handed out does not follow a later setTitle.
    std::string title() const override { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::string subtitle() const override { return m_subtitle; }
    void setSubtitle(std::string subtitle) { m_subtitle = std::move(subtitle); }

private:
    platform::LocationCoordinate2D m_coordinate;
    std::string m_title;
    // Empty until setSubtitle is called.
    std::string m_subtitle;
};
