/*
 * Holds a layer's geometry, its place in the layer tree and its animations by key. Setters store
 * the new value at once; those for bounds, position, opacity and background colour also report the
 * change, and for a layer with a delegate the current AnimationTransaction records it. A running
 * animation never alters the stored values: the presentation getters put its value in place of the
 * stored one while it runs. A superlayer owns its sublayers and they point back weakly, so each
 * insertion first goes through detachSublayer to keep both directions in step.
 */
#include "platform/ui/Layer.h"

#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/LayerRenderer.h"

#include <algorithm>

namespace platform {

// Sublayers that someone else still holds live on without a superlayer.
Layer::~Layer()
{
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer.reset();
}

#define ASSERT_MAIN_THREAD_FOR(operation) PLATFORM_ASSERT_MAIN_THREAD_FOR(className(), operation)

Rect Layer::frame() const
{
    Rect untransformed { m_position.x - m_bounds.width() / 2, m_position.y - m_bounds.height() / 2, m_bounds.width(),
        m_bounds.height() };
    if (m_transform.isIdentity())
        return untransformed;
    Point center = m_position;
    // Moves the centre to the origin, transforms, and moves back, so the layer turns about its
    // position. Bounds of 100 by 50 at position (50, 25), turned a quarter, give the frame (25,
    // -25, 50, 100).
    auto aboutCenter = AffineTransform::translation(-center.x, -center.y)
                           .concatenating(m_transform)
                           .concatenating(AffineTransform::translation(center.x, center.y));
    return aboutCenter.applyToRect(untransformed);
}

// Splits the frame into a position and a size, which are reported as two separate changes. The
// origin of the bounds is kept, so an offset of the content survives a new frame.
void Layer::setFrame(const Rect& frame)
{
    ASSERT_MAIN_THREAD_FOR("setFrame:");
    setPosition(frame.center());
    // Under a transform the frame only places the layer; its size stays that of the bounds.
    if (m_transform.isIdentity())
        setBounds(Rect(m_bounds.origin, frame.size));
}

// Stored without didChangeAnimatable, as are the z position and the hidden flag, so a change
// inside an animation block is not recorded and simply takes effect.
void Layer::setAffineTransform(const AffineTransform& transform)
{
    ASSERT_MAIN_THREAD_FOR("setAffineTransform:");
    m_transform = transform;
}

void Layer::setZPosition(double zPosition)
{
    ASSERT_MAIN_THREAD_FOR("setZPosition:");
    m_zPosition = zPosition;
}

void Layer::setHidden(bool hidden)
{
    ASSERT_MAIN_THREAD_FOR("setHidden:");
    m_isHidden = hidden;
}

// Measures from the centre of the bounds, since that is the point that sits at the position. With
// bounds (0, 0, 100, 50) at position (200, 100) and no transform, the point (0, 0) maps to (150,
// 75).
Point Layer::convertPointToSuperlayer(Point point) const
{
    Point fromCenter { point.x - m_bounds.midX(), point.y - m_bounds.midY() };
    Point turned = m_transform.apply(fromCenter);
    return { m_position.x + turned.x, m_position.y + turned.y };
}

// Undoes the steps in reverse order, which only has a meaning for a transform that can be
// inverted; a scale of zero cannot.
Point Layer::convertPointFromSuperlayer(Point point) const
{
    Point turned = m_transform.inverted().apply({ point.x - m_position.x, point.y - m_position.y });
    return { m_bounds.midX() + turned.x, m_bounds.midY() + turned.y };
}

void Layer::setBounds(const Rect& bounds)
{
    ASSERT_MAIN_THREAD_FOR("setBounds:");
    Rect old = m_bounds;
    m_bounds = bounds;
    if (old != bounds)
        didChangeAnimatable("bounds", old, bounds);
}

void Layer::setPosition(Point position)
{
    ASSERT_MAIN_THREAD_FOR("setPosition:");
    Point old = m_position;
    m_position = position;
    if (old != position)
        didChangeAnimatable("position", old, position);
}

void Layer::setOpacity(float opacity)
{
    ASSERT_MAIN_THREAD_FOR("setOpacity:");
    float old = m_opacity;
    m_opacity = std::clamp(opacity, 0.0f, 1.0f);
    // Compares the clamped value, so setting 1.5 on a layer that is already opaque counts as no
    // change.
    if (old != m_opacity)
        didChangeAnimatable("opacity", static_cast<double>(old), static_cast<double>(m_opacity));
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    ASSERT_MAIN_THREAD_FOR("setBackgroundColor:");
    // No colour and clear colour count as equal here, so swapping one for the other reports
    // nothing, though the stored value still changes.
    Color old = m_backgroundColor.value_or(Color::clearColor());
    m_backgroundColor = color;
    Color now = color.value_or(Color::clearColor());
    if (old != now)
        didChangeAnimatable("backgroundColor", old, now);
}

void Layer::setMask(std::shared_ptr<Layer> mask)
{
    ASSERT_MAIN_THREAD_FOR("setMask:");
    if (mask.get() == this)
        Exception::raise(NSInvalidArgumentException, "A layer cannot be its own mask");
    m_mask = std::move(mask);
}

// Prepares a layer for insertion: rejects a cycle, takes the layer out of its present superlayer
// and links it to this one. The caller must then put it into m_sublayers, or the link has no
// counterpart.
void Layer::detachSublayer(const std::shared_ptr<Layer>& layer)
{
    ASSERT_MAIN_THREAD_FOR("addSublayer:");
    PLATFORM_PARAMETER_ASSERT(layer != nullptr);
    // Runs before anything is changed, so a rejected layer stays where it was. A cycle would make
    // layers own each other and never be freed.
    for (auto* ancestor = this; ancestor; ancestor = ancestor->m_superlayer.lock().get()) {
        if (ancestor == layer.get())
            Exception::raise(NSInvalidArgumentException, "A layer cannot hold itself or one of its superlayers");
    }
    layer->removeFromSuperlayer();
    layer->m_superlayer = sharedAs<Layer>();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayerAtIndex(layer, m_sublayers.size()); }

void Layer::insertSublayerAtIndex(const std::shared_ptr<Layer>& layer, size_t index)
{
    detachSublayer(layer);
    // The index is clamped after detaching, because the layer may have come out of this very list.
    // Adding A again to [A, B] passes index 2; with A removed one entry is left, so A goes in at 1
    // and the result is [B, A].
    m_sublayers.insert(m_sublayers.begin() + static_cast<long>(std::min(index, m_sublayers.size())), layer);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    detachSublayer(layer);
    // Looked up only after detaching, since removal from this same list would invalidate an
    // iterator found earlier. An unknown or null sibling puts the layer at the bottom.
    auto found = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    m_sublayers.insert(found == m_sublayers.end() ? m_sublayers.begin() : found, layer);
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    detachSublayer(layer);
    auto found = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    // An unknown sibling puts the layer on top, the opposite end from insertSublayerBelow.
    m_sublayers.insert(found == m_sublayers.end() ? m_sublayers.end() : found + 1, layer);
}

void Layer::removeFromSuperlayer()
{
    ASSERT_MAIN_THREAD_FOR("removeFromSuperlayer");
    auto superlayer = m_superlayer.lock();
    m_superlayer.reset();
    if (!superlayer)
        return;
    // The superlayer's list may hold the last reference to this layer, so nothing after this line
    // may use its members, and a caller that still needs the layer must hold its own reference.
    std::erase_if(superlayer->m_sublayers, [this](auto& l) { return l.get() == this; });
}

void Layer::drawInContext(BitmapContext& context)
{
    if (m_delegate)
        m_delegate->drawLayerInContext(*this, context);
}

void Layer::renderInContext(BitmapContext& context) { LayerRenderer::renderContents(*this, context); }

void Layer::didChangeAnimatable(const std::string& key, const AnimatedValue& oldValue, const AnimatedValue& newValue)
{
    // Only a view's layer follows the view animation blocks.
    if (!m_delegate)
        return;
    // Outside a transaction nothing is recorded, and the value just stored shows at once.
    if (auto* transaction = AnimationTransaction::current())
        transaction->recordChange(*this, key, oldValue, newValue);
}

// Keeps at most one animation per key; a new one takes over the place of the old.
void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key)
{
    PLATFORM_PARAMETER_ASSERT(animation != nullptr);
    std::shared_ptr<Animation> replaced;
    auto found
        = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& entry) { return entry.first == key; });
    if (found != m_animations.end()) {
        replaced = found->second;
        found->second = animation;
    } else {
        m_animations.emplace_back(key, animation);
    }
    if (animation->group)
        animation->group->add(*this, key, animation);
    // Stopped last, when the list and the new group are already up to date, so whatever the old
    // group does in response finds the new animation in place.
    if (replaced)
        stopAnimation(replaced, false);
}

std::shared_ptr<const Animation> Layer::animationForKey(const std::string& key) const
{
    TimeInterval now = Clock::current().monotonicNow();
    for (auto& [name, animation] : m_animations) {
        if (name == key && (now < animation->endTime() || animation->isHeld()))
            return animation;
    }
    return nullptr;
}

std::shared_ptr<const Animation> Layer::keptAnimationForKey(const std::string& key) const
{
    for (auto& [name, animation] : m_animations) {
        if (name == key)
            return animation;
    }
    return nullptr;
}

// Goes by the end time alone, so an animation that is held past its end is not listed, although
// animationForKey still returns it.
std::vector<std::string> Layer::animationKeys() const
{
    TimeInterval now = Clock::current().monotonicNow();
    std::vector<std::string> keys;
    for (auto& [name, animation] : m_animations) {
        if (now < animation->endTime())
            keys.push_back(name);
    }
    return keys;
}

void Layer::removeAnimationForKey(const std::string& key)
{
    auto found
        = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& entry) { return entry.first == key; });
    if (found == m_animations.end())
        return;
    // This copy keeps the animation alive after the erase until its group has been told.
    auto animation = found->second;
    m_animations.erase(found);
    stopAnimation(animation, false);
}

void Layer::removeAllAnimations()
{
    // Taken out of the member first, so code that runs while groups are told may add animations
    // here without disturbing the loop.
    auto removed = std::move(m_animations);
    m_animations.clear();
    for (auto& [key, animation] : removed)
        stopAnimation(animation, false);
}

void Layer::animationDidEnd(const std::string& key, const Animation* animation)
{
    // Both key and pointer must match. If a new animation has replaced this one under the key, the
    // late end of the old one is ignored and the new one keeps running.
    auto found = std::find_if(m_animations.begin(), m_animations.end(),
        [&](auto& entry) { return entry.first == key && entry.second.get() == animation; });
    if (found == m_animations.end())
        return;
    auto ended = found->second;
    m_animations.erase(found);
    stopAnimation(ended, true);
}

// The group hears true only from animationDidEnd; replaced or removed animations report false.
// Callers take the entry out of the list first, so one animation is not reported twice.
void Layer::stopAnimation(const std::shared_ptr<Animation>& animation, bool finished)
{
    if (animation->group)
        animation->group->animationStopped(finished);
}

bool Layer::blocksUserInteraction() const
{
    TimeInterval now = Clock::current().monotonicNow();
    return std::any_of(m_animations.begin(), m_animations.end(),
        [&](auto& entry) { return !entry.second->allowsUserInteraction && now < entry.second->endTime(); });
}

std::optional<AnimatedValue> Layer::presentationValue(const std::string& key) const
{
    auto animation = animationForKey(key);
    // A transition has no single value to show, so the getters fall back to the stored one.
    if (!animation || animation->isTransition())
        return std::nullopt;
    return animation->valueAt(animation->shownTimeAt(Clock::current().monotonicNow()));
}

float Layer::presentationOpacity() const
{
    // setOpacity reports its values as double, so an animation under this key has to carry a
    // double too; std::get throws for any other type.
    if (auto value = presentationValue("opacity"))
        return static_cast<float>(std::get<double>(*value));
    return m_opacity;
}

// Position and bounds can be animated independently, and each falls back to its stored value.
// Unlike frame(), this leaves the transform out.
Rect Layer::presentationFrame() const
{
    Point position = m_position;
    Rect bounds = m_bounds;
    if (auto value = presentationValue("position"))
        position = std::get<Point>(*value);
    if (auto value = presentationValue("bounds"))
        bounds = std::get<Rect>(*value);
    return { position.x - bounds.width() / 2, position.y - bounds.height() / 2, bounds.width(), bounds.height() };
}

std::optional<Color> Layer::presentationBackgroundColor() const
{
    if (auto value = presentationValue("backgroundColor"))
        return std::get<Color>(*value);
    return m_backgroundColor;
}

std::string Layer::description() const { return format("<%@: frame = %@>", className(), frame()); }

} // namespace platform
