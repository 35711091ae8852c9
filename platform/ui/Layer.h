#pragma once

#include "platform/base/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class BitmapContext;
class Image;
class Layer;

// Draws a layer's content; views are the delegates of their layers.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    virtual void drawLayerInContext(Layer&, BitmapContext&) = 0;
    // Where the delegate's drawing may reach, in the layer's bounds coordinates. Most drawing stays
    // inside the bounds; a label's text may not, and only a layer that masks to its bounds cuts it.
    virtual Rect drawingRectForLayer(const Layer&, const Rect& bounds) const { return bounds; }
};

// What is drawn on screen: a rectangle with a background, a border, rounded corners, a shadow,
// an optional mask and content, holding sublayers in drawing order (last on top). The anchor is
// the centre: `position` is where the centre of `bounds` sits in the superlayer.
class Layer : public Object {
    PLATFORM_OBJECT(Layer, Object)
public:
    Layer() = default;
    ~Layer() override;
    static std::shared_ptr<Layer> layer() { return std::make_shared<Layer>(); }

    Rect frame() const;
    void setFrame(const Rect&);
    const Rect& bounds() const { return m_bounds; }
    void setBounds(const Rect&);
    Point position() const { return m_position; }
    void setPosition(Point);
    // Turns, scales and moves the layer about its position; the frame is the smallest rectangle
    // that holds the transformed bounds.
    const AffineTransform& affineTransform() const { return m_transform; }
    void setAffineTransform(const AffineTransform&);
    // Sublayers are drawn in order of their z position, then in their order as sublayers.
    double zPosition() const { return m_zPosition; }
    void setZPosition(double);
    // Maps a point of this layer's bounds into its superlayer's coordinates, and back.
    Point convertPointToSuperlayer(Point) const;
    Point convertPointFromSuperlayer(Point) const;

    float opacity() const { return m_opacity; }
    void setOpacity(float);
    bool isHidden() const { return m_isHidden; }
    void setHidden(bool);
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color>);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color) { m_borderColor = color; }

    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset) { m_shadowOffset = offset; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    float shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(float opacity) { m_shadowOpacity = opacity; }

    // A layer whose alpha cuts this one (in this layer's coordinates); nothing for none.
    const std::shared_ptr<Layer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<Layer>);

    // A picture stretched over the bounds, under the delegate's drawing.
    const std::shared_ptr<Image>& contents() const { return m_contents; }
    void setContents(std::shared_ptr<Image> image) { m_contents = std::move(image); }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Hierarchy.
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(const std::shared_ptr<Layer>&);
    void insertSublayerAtIndex(const std::shared_ptr<Layer>&, size_t index);
    void insertSublayerBelow(const std::shared_ptr<Layer>&, const Layer* sibling);
    void insertSublayerAbove(const std::shared_ptr<Layer>&, const Layer* sibling);
    void removeFromSuperlayer();

    LayerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LayerDelegate* delegate) { m_delegate = delegate; }

    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay() { m_needsDisplay = true; }
    // Draws the layer's own content (not its background, border or sublayers).
    virtual void drawInContext(BitmapContext&);
    // Draws the layer and everything in it, at its own bounds' origin.
    void renderInContext(BitmapContext&);

    // Animations, by key ("opacity", "position", "bounds", "backgroundColor", "transition").
    void addAnimation(const std::shared_ptr<Animation>&, const std::string& key);
    // The animation running under the key: one whose end has passed is no longer running, unless an
    // `AnimationGroupHeld` on this thread holds its group.
    std::shared_ptr<const Animation> animationForKey(const std::string& key) const;
    // The animation under the key for as long as the layer keeps it, its end passed or not: it stays
    // until its group ends it, a turn after its end time or later.
    std::shared_ptr<const Animation> keptAnimationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animationKeys().empty(); }
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    // Removes the animation if it is still the one under the key; used when it reaches its end.
    void animationDidEnd(const std::string& key, const Animation*);
    // True while an animation that does not allow touches runs.
    bool blocksUserInteraction() const;

    // What is shown now, animations included.
    float presentationOpacity() const;
    Rect presentationFrame() const;
    std::optional<Color> presentationBackgroundColor() const;

    std::string description() const override;

protected:
    // Setters of animatable properties call this with the value before and after the change.
    void didChangeAnimatable(const std::string& key, const AnimatedValue& oldValue, const AnimatedValue& newValue);

private:
    void detachSublayer(const std::shared_ptr<Layer>&);
    void stopAnimation(const std::shared_ptr<Animation>&, bool finished);
    std::optional<AnimatedValue> presentationValue(const std::string& key) const;

    Rect m_bounds;
    Point m_position;
    AffineTransform m_transform;
    double m_zPosition { 0 };
    float m_opacity { 1 };
    bool m_isHidden { false };
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius { 0 };
    bool m_masksToBounds { false };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::blackColor() };
    Color m_shadowColor { Color::blackColor() };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    float m_shadowOpacity { 0 };
    std::shared_ptr<Layer> m_mask;
    std::shared_ptr<Image> m_contents;
    std::string m_name;
    std::weak_ptr<Layer> m_superlayer;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    LayerDelegate* m_delegate { nullptr };
    bool m_needsDisplay { true };
    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> m_animations;
};

// Siblings from the first drawn to the last, which shows on top: by their layers' z position, those
// with equal ones in their order as siblings. `layerOf` gives a sibling's layer, or null for none,
// which is drawn at z position 0.
template <typename Sibling, typename LayerOf>
std::vector<Sibling> inDrawingOrder(std::vector<Sibling> siblings, LayerOf layerOf)
{
    auto zPosition = [&](const Sibling& sibling) {
        const Layer* layer = layerOf(sibling);
        return layer ? layer->zPosition() : 0.0;
    };
    std::stable_sort(siblings.begin(), siblings.end(),
        [&](const Sibling& first, const Sibling& second) { return zPosition(first) < zPosition(second); });
    return siblings;
}

} // namespace platform
