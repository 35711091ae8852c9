/*
 * Works out what an animation shows at a given time. The time becomes a number of passes, the
 * fraction of the current pass is turned round on the way back and eased, and the result mixes the
 * start and end values. Two thread-local holds, set and restored by scope objects, make
 * shownTimeAt answer a fixed point instead of the clock's time.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace platform {

TimeInterval Animation::endTime() const
{
    if (repeatsForever())
        return std::numeric_limits<TimeInterval>::infinity();
    // A 0.5 s animation repeated 3 times with autoreverse ends 0.5 * 3 * 2 = 3 s after it begins.
    return beginTime + duration * repeatCount * (autoreverses ? 2 : 1);
}

// A cubic Bezier timing curve from (0,0) to (1,1) with the platform's control points.
static double solveCurve(double x1, double y1, double x2, double y2, double x)
{
    auto sample = [](double a1, double a2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t;
    };
    double low = 0, high = 1, t = x;
    // Bisection: x rises with t for these control points, so 40 halvings pin t down to about
    // 1e-12.
    for (int i = 0; i < 40; ++i) {
        t = (low + high) / 2;
        if (sample(x1, x2, t) < x)
            low = t;
        else
            high = t;
    }
    return sample(y1, y2, t);
}

static double eased(AnimationCurve curve, double x)
{
    switch (curve) {
    case AnimationCurve::Linear:
        return x;
    case AnimationCurve::EaseIn:
        return solveCurve(0.42, 0, 1, 1, x);
    case AnimationCurve::EaseOut:
        return solveCurve(0, 0, 0.58, 1, x);
    case AnimationCurve::EaseInOut:
        return solveCurve(0.42, 0, 0.58, 1, x);
    }
    return x;
}

double Animation::progressAt(TimeInterval time) const
{
    // Keeps the division below from a zero duration; the value then jumps to its end at beginTime.
    if (duration <= 0)
        return time >= beginTime ? 1 : 0;
    double elapsed = (time - beginTime) / duration;
    if (elapsed <= 0)
        return 0;
    double passes = repeatCount * (autoreverses ? 2 : 1);
    if (elapsed >= passes)
        return autoreverses ? 0 : 1;
    double pass = std::floor(elapsed);
    double fraction = elapsed - pass;
    // Odd passes run backwards: 2.5 s into a 2 s animation, elapsed is 1.25, so the fraction 0.25
    // becomes 0.75.
    if (autoreverses && static_cast<long long>(pass) % 2 == 1)
        fraction = 1 - fraction;
    return eased(curve, fraction);
}

AnimatedValue Animation::valueAt(TimeInterval time) const { return interpolate(fromValue, toValue, progressAt(time)); }

static thread_local std::optional<TimeInterval> t_heldIntoPass;
static thread_local std::optional<AnimationGroupHeld::Hold> t_heldGroup;

TimeInterval Animation::shownTimeAt(TimeInterval time) const
{
    // Each animation of the held group by its own begin time: a block's animations may begin a
    // moment apart when the clock moved while the block ran.
    if (isHeld())
        return beginTime + std::max(0.0, t_heldGroup->intoIt);
    // One that has not begun yet (it waits out its delay) shows as it is.
    if (!repeatsForever() || !t_heldIntoPass || time < beginTime || duration <= 0)
        return time;
    double pass = duration * (autoreverses ? 2 : 1);
    // A hold beyond one pass wraps round: 23 s into a 20 s pass shows as 3 s.
    return beginTime + std::fmod(std::max(0.0, *t_heldIntoPass), pass);
}

bool Animation::isHeld() const { return t_heldGroup && group && group == t_heldGroup->group; }

RepeatingAnimationsHeld::RepeatingAnimationsHeld(TimeInterval intoPass)
    : m_outer(t_heldIntoPass)
{
    t_heldIntoPass = intoPass;
}

// Puts back what the constructor saved, so nested scopes must end in reverse order on the thread
// that opened them.
RepeatingAnimationsHeld::~RepeatingAnimationsHeld() { t_heldIntoPass = m_outer; }

AnimationGroupHeld::AnimationGroupHeld(const std::shared_ptr<const AnimationGroup>& group, TimeInterval intoIt)
    : m_outer(t_heldGroup)
{
    t_heldGroup = Hold { group, intoIt };
}

AnimationGroupHeld::~AnimationGroupHeld() { t_heldGroup = m_outer; }

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double f)
{
    // Values of different kinds cannot be mixed, so the start shows until f reaches 1. The
    // std::get calls below rely on this check.
    if (from.index() != to.index())
        return f < 1 ? from : to;
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    if (auto* a = std::get_if<double>(&from))
        return mix(*a, std::get<double>(to));
    if (auto* a = std::get_if<Point>(&from)) {
        auto& b = std::get<Point>(to);
        return Point { mix(a->x, b.x), mix(a->y, b.y) };
    }
    if (auto* a = std::get_if<Rect>(&from)) {
        auto& b = std::get<Rect>(to);
        return Rect(mix(a->x(), b.x()), mix(a->y(), b.y()), mix(a->width(), b.width()), mix(a->height(), b.height()));
    }
    auto& a = std::get<Color>(from);
    auto& b = std::get<Color>(to);
    return Color(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

} // namespace platform
