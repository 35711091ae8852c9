#pragma once

namespace platform {

// What an object implements when a cache may drop its content under memory pressure: access is
// bracketed by begin and end, and content that was discarded is not handed out again.
class DiscardableContent {
public:
    virtual ~DiscardableContent() = default;
    // False when the content is gone; the cache then forgets the object.
    virtual bool beginContentAccess() = 0;
    virtual void endContentAccess() = 0;
    virtual void discardContentIfPossible() = 0;
    virtual bool isContentDiscarded() const = 0;
};

} // namespace platform
