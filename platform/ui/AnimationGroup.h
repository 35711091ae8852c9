#pragma once

#include "platform/base/Clock.h"
#include "platform/ui/Animation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Layer;

// The animations that one animation block made, and the completion that waits for all of them.
// The completion runs once: at the end time when every animation ran to its end (finished), or at
// the next turn of the main queue after the last one was removed early (not finished). A block
// that animated nothing completes, finished, at the next turn.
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

private:
    void endNow();
    void complete(bool finished, bool atOnce);

    struct Member {
        std::weak_ptr<Layer> layer;
        std::string key;
        std::weak_ptr<Animation> animation;
    };
    Completion m_completion;
    std::vector<Member> m_members;
    int m_running { 0 };
    bool m_allFinished { true };
    bool m_isCommitted { false };
    bool m_isCompleted { false };
};

} // namespace platform
