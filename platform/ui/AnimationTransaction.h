#pragma once

#include "platform/base/Clock.h"
#include "platform/ui/Animation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AnimationGroup;
class Layer;

// The options of the platform's view animations, with the platform's values.
enum ViewAnimationOptions : uint32_t {
    ViewAnimationOptionLayoutSubviews = 1 << 0,
    ViewAnimationOptionAllowUserInteraction = 1 << 1,
    ViewAnimationOptionBeginFromCurrentState = 1 << 2,
    ViewAnimationOptionRepeat = 1 << 3,
    ViewAnimationOptionAutoreverse = 1 << 4,
    ViewAnimationOptionOverrideInheritedDuration = 1 << 5,
    ViewAnimationOptionOverrideInheritedCurve = 1 << 6,
    ViewAnimationOptionAllowAnimatedContent = 1 << 7,
    ViewAnimationOptionShowHideTransitionViews = 1 << 8,
    ViewAnimationOptionCurveEaseInOut = 0 << 16,
    ViewAnimationOptionCurveEaseIn = 1 << 16,
    ViewAnimationOptionCurveEaseOut = 2 << 16,
    ViewAnimationOptionCurveLinear = 3 << 16,
    ViewAnimationOptionTransitionNone = 0 << 20,
    ViewAnimationOptionTransitionFlipFromLeft = 1 << 20,
    ViewAnimationOptionTransitionFlipFromRight = 2 << 20,
    ViewAnimationOptionTransitionCurlUp = 3 << 20,
    ViewAnimationOptionTransitionCurlDown = 4 << 20,
    ViewAnimationOptionTransitionCrossDissolve = 5 << 20,
    ViewAnimationOptionTransitionFlipFromTop = 6 << 20,
    ViewAnimationOptionTransitionFlipFromBottom = 7 << 20,
};

AnimationCurve curveFromOptions(uint32_t options);
TransitionType transitionFromOptions(uint32_t options);

// An animation block in progress. While one is open, changes to the animatable properties of a
// view's layer become animations of the block; blocks nest, and an inner block takes the outer
// one's duration and curve unless its options override them. A block can also switch animation
// off for what happens inside it.
class AnimationTransaction {
public:
    AnimationTransaction(TimeInterval duration, TimeInterval delay, uint32_t options, std::shared_ptr<AnimationGroup>);
    // A block in which nothing animates.
    static AnimationTransaction withoutAnimation();
    ~AnimationTransaction();
    AnimationTransaction(const AnimationTransaction&) = delete;
    AnimationTransaction& operator=(const AnimationTransaction&) = delete;

    static AnimationTransaction* current();

    // Records a change of `key` on the layer from `oldValue` to `newValue`.
    void recordChange(Layer&, const std::string& key, const AnimatedValue& oldValue, const AnimatedValue& newValue);
    // Records a transition of the layer's content.
    void recordTransition(Layer&, TransitionType);

    bool disablesAnimation() const { return m_disablesAnimation; }

private:
    AnimationTransaction();
    std::shared_ptr<Animation> makeAnimation(const std::string& key) const;

    TimeInterval m_duration { 0 };
    TimeInterval m_delay { 0 };
    uint32_t m_options { 0 };
    AnimationCurve m_curve { AnimationCurve::EaseInOut };
    bool m_disablesAnimation { false };
    std::shared_ptr<AnimationGroup> m_group;
    AnimationTransaction* m_outer { nullptr };
};

} // namespace platform
