#pragma once

#include "platform/base/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PendingContent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Layer;
class View;

// The animations that one animation block made, and the completion that waits for all of them.
// The completion runs once: at the end time when every animation ran to its end (finished), or at
// the next turn of the main queue after the last one was removed early (not finished). A block
// that animated nothing completes, finished, at the next turn. Until its completion has run, the
// first animated view counts the group as pending content: the completion may start the next step
// of a chain (a panel that grows, then fills), which a screen that looks still must not miss.
class AnimationGroup : public std::enable_shared_from_this<AnimationGroup> {
public:
    using Completion = std::function<void(bool finished)>;

    explicit AnimationGroup(Completion);

    void add(Layer&, const std::string& key, const std::shared_ptr<Animation>&);
    // Called by the layer when one of the group's animations leaves it.
    void animationStopped(bool finished);
    // Called when the block that made the group returns: arms the end.
    void commit();

    bool isCompleted() const { return m_isCompleted; }

    // While one is alive, the group does not end: its animations stay on their layers past their end
    // time and its completion waits. A picture of a long animation held at a point of its own
    // (`AnimationGroupHeld`) then finds it there however far the clock leapt before the picture. When
    // the last one goes, a group whose end time has passed ends at the next turn of the main queue.
    class EndDeferral {
    public:
        explicit EndDeferral(std::shared_ptr<AnimationGroup>);
        ~EndDeferral();
        EndDeferral(const EndDeferral&) = delete;
        EndDeferral& operator=(const EndDeferral&) = delete;

    private:
        std::shared_ptr<AnimationGroup> m_group;
    };

private:
    void endNow();
    void endDeferralEnded();
    void complete(bool finished, bool atOnce);
    void runCompletion(const Completion&, bool finished);
    std::string pendingName() const;

    struct Member {
        std::weak_ptr<Layer> layer;
        std::string key;
        std::weak_ptr<Animation> animation;
    };
    Completion m_completion;
    std::vector<Member> m_members;
    std::weak_ptr<View> m_view;
    PendingContent::Token m_pending;
    int m_running { 0 };
    int m_endDeferrals { 0 };
    bool m_isEndDue { false };
    bool m_allFinished { true };
    bool m_isCommitted { false };
    bool m_isCompleted { false };
};

} // namespace platform
