#pragma once

#include "platform/base/Clock.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

class AnimationGroup;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

enum class TransitionType {
    None,
    FlipFromLeft,
    FlipFromRight,
    CurlUp,
    CurlDown,
    CrossDissolve,
    FlipFromTop,
    FlipFromBottom
};

using AnimatedValue = std::variant<double, Point, Rect, Color>;

// One animation running on a layer: a property moving from one value to another over a time on
// the platform clock, or a transition of the layer's content. The model value is already the end
// value; the animation only says what is shown in between.
class Animation {
public:
    static constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

    std::string keyPath;
    AnimatedValue fromValue;
    AnimatedValue toValue;
    // Monotonic clock seconds when it starts (after any delay).
    TimeInterval beginTime { 0 };
    TimeInterval duration { 0 };
    AnimationCurve curve { AnimationCurve::EaseInOut };
    // How many passes; kRepeatForever never ends by itself.
    double repeatCount { 1 };
    bool autoreverses { false };
    bool allowsUserInteraction { false };
    TransitionType transition { TransitionType::None };

    bool isTransition() const { return transition != TransitionType::None; }
    bool repeatsForever() const { return repeatCount == kRepeatForever; }
    // When it ends on the monotonic clock; infinity when it repeats forever.
    TimeInterval endTime() const;
    // The eased fraction from 0 to 1 at a monotonic time.
    double progressAt(TimeInterval) const;
    AnimatedValue valueAt(TimeInterval) const;
    // The time whose value shows at a monotonic time: the time itself; for an animation of a group
    // held by an `AnimationGroupHeld` alive on this thread, its held point; or, for an animation
    // that repeats forever while a `RepeatingAnimationsHeld` is alive on this thread, its held point
    // in the current pass.
    TimeInterval shownTimeAt(TimeInterval) const;
    // Whether its group is held by an `AnimationGroupHeld` alive on this thread: a held animation
    // shows at its held point even once the clock has passed its end, until its group ends it.
    bool isHeld() const;

    // The group whose completion waits for this animation.
    std::shared_ptr<AnimationGroup> group;
};

// While one is alive on a thread, the layers there show every animation that repeats forever (a
// marquee, a spinner) as it stands a set time into its pass, whenever they are looked at. A picture
// of an endless animation then shows the same moment of it however late the picture is taken;
// animations that end are not touched. Scopes nest; the innermost holds.
class RepeatingAnimationsHeld {
public:
    explicit RepeatingAnimationsHeld(TimeInterval intoPass);
    ~RepeatingAnimationsHeld();
    RepeatingAnimationsHeld(const RepeatingAnimationsHeld&) = delete;
    RepeatingAnimationsHeld& operator=(const RepeatingAnimationsHeld&) = delete;

private:
    std::optional<TimeInterval> m_outer;
};

// While one is alive on a thread, the layers there show the animations of one group (what one
// animation block set moving, as a credits roll) as they stand a set time after each began, whenever
// they are looked at. Something that moves on its own for a long while is then photographed at the
// same moment of it however late the picture is taken, even past its end while the group has not
// ended it (see `AnimationGroup::EndDeferral`); other animations are not touched. Scopes nest; the
// innermost holds.
class AnimationGroupHeld {
public:
    AnimationGroupHeld(const std::shared_ptr<const AnimationGroup>&, TimeInterval intoIt);
    ~AnimationGroupHeld();
    AnimationGroupHeld(const AnimationGroupHeld&) = delete;
    AnimationGroupHeld& operator=(const AnimationGroupHeld&) = delete;

    struct Hold {
        // Kept alive with the hold, so that no later group is taken for it.
        std::shared_ptr<const AnimationGroup> group;
        TimeInterval intoIt { 0 };
    };

private:
    std::optional<Hold> m_outer;
};

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double fraction);

} // namespace platform
