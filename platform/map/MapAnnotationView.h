#pragma once

#include "platform/map/MapAnnotation.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {

class Image;

// The view that marks an annotation on the map: its picture is centred on the annotation's point,
// moved by `centerOffset`; its callout stands above it, moved by `calloutOffset`.
class MapAnnotationView : public View {
    PLATFORM_OBJECT(MapAnnotationView, View)
public:
    MapAnnotationView();
    MapAnnotationView(
        std::shared_ptr<MapAnnotation>, std::string reuseIdentifier); // initWithAnnotation:reuseIdentifier:

    const std::shared_ptr<MapAnnotation>& annotation() const { return m_annotation; }
    void setAnnotation(std::shared_ptr<MapAnnotation> annotation) { m_annotation = std::move(annotation); }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // The view takes the picture's size.
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image>);
    Point centerOffset() const { return m_centerOffset; }
    void setCenterOffset(Point offset) { m_centerOffset = offset; }
    Point calloutOffset() const { return m_calloutOffset; }
    void setCalloutOffset(Point offset) { m_calloutOffset = offset; }
    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool can) { m_canShowCallout = can; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected) { m_isSelected = selected; }

    // Called before the view is handed out again for another annotation.
    virtual void prepareForReuse() { }

    void drawRect(BitmapContext&, const Rect&) override;

private:
    friend class MapView;

    std::shared_ptr<MapAnnotation> m_annotation;
    std::string m_reuseIdentifier;
    std::shared_ptr<Image> m_image;
    Point m_centerOffset;
    Point m_calloutOffset;
    bool m_canShowCallout { false };
    bool m_isSelected { false };
    // The map view's tap recognizer is on the view (it stays when the view is reused).
    bool m_hasMapTapRecognizer { false };
};

enum class MapPinColor : int { Red = 0, Green = 1, Purple = 2 };

// The platform's pin: a round head on a needle whose tip marks the point.
class MapPinAnnotationView : public MapAnnotationView {
    PLATFORM_OBJECT(MapPinAnnotationView, MapAnnotationView)
public:
    static constexpr Size kPinSize { 18, 40 };

    MapPinAnnotationView();
    MapPinAnnotationView(
        std::shared_ptr<MapAnnotation>, std::string reuseIdentifier); // initWithAnnotation:reuseIdentifier:

    MapPinColor pinColor() const { return m_pinColor; }
    void setPinColor(MapPinColor color)
    {
        m_pinColor = color;
        setNeedsDisplay();
    }
    bool animatesDrop() const { return m_animatesDrop; }
    void setAnimatesDrop(bool animates) { m_animatesDrop = animates; }

    void drawRect(BitmapContext&, const Rect&) override;

private:
    MapPinColor m_pinColor { MapPinColor::Red };
    bool m_animatesDrop { false };
};

// The blue dot of the device's own position.
class MapUserLocationView : public MapAnnotationView {
    PLATFORM_OBJECT(MapUserLocationView, MapAnnotationView)
public:
    MapUserLocationView();
    explicit MapUserLocationView(std::shared_ptr<MapAnnotation>);

    void drawRect(BitmapContext&, const Rect&) override;
};

// The small box over a selected annotation with its title and subtitle.
class MapCalloutView : public View {
    PLATFORM_OBJECT(MapCalloutView, View)
public:
    static constexpr double kPointerHeight = 8;

    MapCalloutView();
    MapCalloutView(std::string title, std::string subtitle);

    const std::string& title() const { return m_title; }
    const std::string& subtitle() const { return m_subtitle; }

    Size sizeThatFits(Size) const override;
    void drawRect(BitmapContext&, const Rect&) override;

private:
    std::string m_title;
    std::string m_subtitle;
};

} // namespace platform
