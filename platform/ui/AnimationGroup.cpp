/*
 * Counts the animations that one block started and runs the block's completion after the last of
 * them. Members join while the block runs; commit then posts a timer for the latest finite end.
 * When the timer fires, endNow tells the layers to end their animations, and their reports count
 * the group down to its completion. Early removal uses the same countdown, but its completion
 * waits for a turn of the main queue.
 */
#include "platform/ui/AnimationGroup.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

AnimationGroup::AnimationGroup(Completion completion)
    : m_completion(std::move(completion))
{
}

void AnimationGroup::add(Layer& layer, const std::string& key, const std::shared_ptr<Animation>& animation)
{
    // Animations own their group, so the group refers to them weakly; strong references both ways
    // would never be freed.
    m_members.push_back({ layer.weakAs<Layer>(), key, animation });
    ++m_running;
    // Views are their layers' delegates.
    if (auto* view = dynamic_cast<View*>(layer.delegate()); view && m_view.expired())
        m_view = std::static_pointer_cast<View>(view->weak_from_this().lock());
}

void AnimationGroup::commit()
{
    // Until this is set, a count that falls to zero does not complete the group, since the block
    // may still add animations.
    m_isCommitted = true;
    if (m_running == 0) {
        complete(m_allFinished, false);
        return;
    }
    TimeInterval end = 0;
    for (auto& member : m_members) {
        if (auto animation = member.animation.lock())
            end = std::max(end, animation->endTime());
    }
    // An animation that repeats forever ends only when it is removed; nothing waits for it.
    if (!std::isfinite(end))
        return;
    if (m_completion)
        m_pending = PendingContent::begin(m_view, pendingName());
    TimeInterval delay = std::max(0.0, end - Clock::current().monotonicNow());
    DispatchQueue::main()->after(delay, [group = shared_from_this()] { group->endNow(); });
}

void AnimationGroup::endNow()
{
    if (m_endDeferrals > 0) {
        m_isEndDue = true;
        return;
    }
    // Walks a copy, because ending the last animation can run the completion inside this loop.
    auto members = m_members;
    for (auto& member : members) {
        auto layer = member.layer.lock();
        auto animation = member.animation.lock();
        if (layer && animation)
            layer->animationDidEnd(member.key, animation.get());
    }
    // Layers that went away took their animations with them; what remains has run its course.
    if (!m_isCompleted)
        complete(m_allFinished, true);
}

AnimationGroup::EndDeferral::EndDeferral(std::shared_ptr<AnimationGroup> group)
    : m_group(std::move(group))
{
    if (m_group)
        ++m_group->m_endDeferrals;
}

AnimationGroup::EndDeferral::~EndDeferral()
{
    if (m_group)
        m_group->endDeferralEnded();
}

void AnimationGroup::endDeferralEnded()
{
    if (--m_endDeferrals > 0 || !m_isEndDue)
        return;
    m_isEndDue = false;
    // Posted rather than called, so the completion does not run inside the destructor of the
    // deferral.
    DispatchQueue::main()->async([group = shared_from_this()] { group->endNow(); });
}

void AnimationGroup::animationStopped(bool finished)
{
    if (!finished)
        m_allFinished = false;
    if (--m_running > 0 || !m_isCommitted)
        return;
    // The flag of the last stop also picks the timing: a natural end runs the completion at once,
    // a removal posts it.
    complete(m_allFinished, finished);
}

void AnimationGroup::complete(bool finished, bool atOnce)
{
    if (m_isCompleted)
        return;
    // Set before the completion runs, so a call that comes back here from it returns early.
    m_isCompleted = true;
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (!completion)
        return;
    if (atOnce) {
        runCompletion(completion, finished);
        return;
    }
    // An empty or endless group got no token in commit, so one is taken here to cover the wait for
    // the next turn.
    if (!m_pending)
        m_pending = PendingContent::begin(m_view, pendingName());
    DispatchQueue::main()->async([group = shared_from_this(), completion = std::move(completion), finished] {
        group->runCompletion(completion, finished);
    });
}

std::string AnimationGroup::pendingName() const
{
    auto view = m_view.lock();
    return std::string("the completion of an animation of ") + (view ? view->className() : "a view");
}

void AnimationGroup::runCompletion(const Completion& completion, bool finished)
{
    completion(finished);
    // Only now: whatever the completion started (the next step of a chain) is on the window.
    m_pending.reset();
}

} // namespace platform
