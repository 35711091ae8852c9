/*
 * Turns property changes made while an animation block is open into animations on the changed
 * layer. Constructing a block pushes it on a stack linked through m_outer, with s_current as its
 * top, and destroying it pops it. Changes come in through recordChange or recordTransition, which
 * fill in what makeAnimation prepares and hand the result to the layer. Blocks have to end in the
 * reverse order of their start, because the destructor simply puts back the block that was open
 * before.
 */
#include "platform/ui/AnimationTransaction.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/Layer.h"

namespace platform {

// Animation blocks run on the main thread only, so one stack serves.
static AnimationTransaction* s_current = nullptr;

// Bits 16 to 19 hold the curve as a number, not as separate flags: 2 << 16 shifts down to 2,
// EaseOut. Zero and unlisted numbers give EaseInOut.
AnimationCurve curveFromOptions(uint32_t options)
{
    switch ((options >> 16) & 0xf) {
    case 1:
        return AnimationCurve::EaseIn;
    case 2:
        return AnimationCurve::EaseOut;
    case 3:
        return AnimationCurve::Linear;
    default:
        return AnimationCurve::EaseInOut;
    }
}

// Bits 20 to 23 hold the transition number, so 5 << 20 gives CrossDissolve whatever the curve bits
// below it are.
TransitionType transitionFromOptions(uint32_t options)
{
    switch ((options >> 20) & 0xf) {
    case 1:
        return TransitionType::FlipFromLeft;
    case 2:
        return TransitionType::FlipFromRight;
    case 3:
        return TransitionType::CurlUp;
    case 4:
        return TransitionType::CurlDown;
    case 5:
        return TransitionType::CrossDissolve;
    case 6:
        return TransitionType::FlipFromTop;
    case 7:
        return TransitionType::FlipFromBottom;
    default:
        return TransitionType::None;
    }
}

AnimationTransaction::AnimationTransaction(
    TimeInterval duration, TimeInterval delay, uint32_t options, std::shared_ptr<AnimationGroup> group)
    : m_duration(duration)
    , m_delay(delay)
    , m_options(options)
    , m_curve(curveFromOptions(options))
    , m_group(std::move(group))
    , m_outer(s_current)
{
    // A block that disables animation has a duration of 0; inheriting that would make this block
    // record nothing. From other outer blocks, a 1 s ease-out block inside a 0.3 s linear one
    // becomes 0.3 s linear unless the override bits are set. Delay and the remaining options are
    // not inherited.
    if (m_outer && !m_outer->m_disablesAnimation) {
        if (!(options & ViewAnimationOptionOverrideInheritedDuration))
            m_duration = m_outer->m_duration;
        if (!(options & ViewAnimationOptionOverrideInheritedCurve))
            m_curve = m_outer->m_curve;
    }
    // The open blocks are one stack shared by every view, so only the main thread may open one.
    PLATFORM_ASSERT_MAIN_THREAD_FOR("AnimationTransaction", "begin");
    s_current = this;
}

AnimationTransaction::AnimationTransaction()
    : m_disablesAnimation(true)
    , m_outer(s_current)
{
    PLATFORM_ASSERT_MAIN_THREAD_FOR("AnimationTransaction", "begin");
    s_current = this;
}

// The object is built directly in the caller's storage. That matters because copying is deleted
// and the constructor has already stored `this` in s_current.
AnimationTransaction AnimationTransaction::withoutAnimation() { return AnimationTransaction(); }

AnimationTransaction::~AnimationTransaction() { s_current = m_outer; }

AnimationTransaction* AnimationTransaction::current() { return s_current; }

std::shared_ptr<Animation> AnimationTransaction::makeAnimation(const std::string& key) const
{
    auto animation = std::make_shared<Animation>();
    animation->keyPath = key;
    // The delay is folded into the start time, on the same monotonic clock that recordChange later
    // samples running animations with.
    animation->beginTime = Clock::current().monotonicNow() + m_delay;
    animation->duration = m_duration;
    animation->curve = m_curve;
    animation->repeatCount = (m_options & ViewAnimationOptionRepeat) ? Animation::kRepeatForever : 1;
    animation->autoreverses = m_options & ViewAnimationOptionAutoreverse;
    animation->allowsUserInteraction = m_options & ViewAnimationOptionAllowUserInteraction;
    animation->group = m_group;
    return animation;
}

void AnimationTransaction::recordChange(
    Layer& layer, const std::string& key, const AnimatedValue& oldValue, const AnimatedValue& newValue)
{
    if (m_disablesAnimation || m_duration <= 0)
        return;
    auto animation = makeAnimation(key);
    animation->fromValue = oldValue;
    // Starting from what is on screen keeps a running animation from jumping back to its model value.
    if (m_options & ViewAnimationOptionBeginFromCurrentState) {
        // A transition's value is progress from 0 to 1, not a value of the property, so it can't
        // serve as a starting point.
        if (auto running = layer.animationForKey(key); running && !running->isTransition())
            animation->fromValue = running->valueAt(Clock::current().monotonicNow());
    }
    animation->toValue = newValue;
    layer.addAnimation(animation, key);
}

void AnimationTransaction::recordTransition(Layer& layer, TransitionType type)
{
    if (m_disablesAnimation || m_duration <= 0)
        return;
    auto animation = makeAnimation("transition");
    // Asking for a transition without naming a type still animates, as a cross dissolve.
    animation->transition = type == TransitionType::None ? TransitionType::CrossDissolve : type;
    animation->fromValue = 0.0;
    animation->toValue = 1.0;
    layer.addAnimation(animation, "transition");
}

} // namespace platform
