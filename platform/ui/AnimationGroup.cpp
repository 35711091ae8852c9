#include "platform/ui/AnimationGroup.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

namespace platform {

AnimationGroup::AnimationGroup(Completion completion)
    : m_completion(std::move(completion))
{
}

void AnimationGroup::add(Layer& layer, const std::string& key, const std::shared_ptr<Animation>& animation)
{
    m_members.push_back({ layer.weakAs<Layer>(), key, animation });
    ++m_running;
}

void AnimationGroup::commit()
{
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
    // An animation that repeats forever ends only when it is removed.
    if (!std::isfinite(end))
        return;
    TimeInterval delay = std::max(0.0, end - Clock::current().monotonicNow());
    DispatchQueue::main()->after(delay, [group = shared_from_this()] { group->endNow(); });
}

void AnimationGroup::endNow()
{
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

void AnimationGroup::animationStopped(bool finished)
{
    if (!finished)
        m_allFinished = false;
    if (--m_running > 0 || !m_isCommitted)
        return;
    complete(m_allFinished, finished);
}

void AnimationGroup::complete(bool finished, bool atOnce)
{
    if (m_isCompleted)
        return;
    m_isCompleted = true;
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (!completion)
        return;
    if (atOnce)
        completion(finished);
    else
        DispatchQueue::main()->async([completion = std::move(completion), finished] { completion(finished); });
}

} // namespace platform
