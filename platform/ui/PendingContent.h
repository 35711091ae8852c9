#pragma once

#include "platform/base/Progress.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class View;

// What views are still waiting for before they show their content: a picture being fetched or
// decoded, map tiles on their way, a player reading its media, the next step of an animation chain.
// The piece of the platform that starts such work holds a token for as long as it runs, tied to
// the view that will show its result; whoever wants a screen as it will stay (a screenshot) asks
// which of them belong to views on the window. The view is held weakly, so a token never keeps a
// screen alive, and a view that went away takes its items out of every answer.
//
// An item can also end as content that did not come: its request failed, was refused, ran past its
// time-out or brought nothing usable. The platform then keeps it, tied as weakly to its view, so
// that whoever photographs the view can name what the picture lacks; a few hundred at most, the
// oldest let go first.
//
// Tokens are begun and ended on any thread; the answers are read on the main thread.
class PendingContent {
public:
    // One item of pending work; it ends when the token is destroyed, reset, or moved over. An item
    // that ends without failing is content that came (or is no longer wanted): what failed of the
    // same content of its view before is no longer what the view lacks.
    class Token {
    public:
        Token() = default;
        ~Token() { reset(); }
        Token(Token&& other) noexcept
            : m_identifier(other.m_identifier)
        {
            other.m_identifier = 0;
        }
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

        explicit operator bool() const { return m_identifier; }
        void reset();
        // The activity that the item's own work (its request, its decoding) is to run in, so that a
        // wait for the item hears that work and nothing else: a loader starts the work in a
        // Progress::Scope of it. An item whose loader does not is heard through the work of the
        // step that began it.
        Progress::ActivityId workActivity() const;
        // The item's own work runs in an activity kept by whoever started it (a request that
        // several screens wait for, started before this item began): the item is heard through
        // that one instead. Nothing changes for none.
        void hearWorkOf(std::shared_ptr<Progress::Activity>) const;
        // Ends the item as content that did not come, `why` saying how ("status 404", "timed out"):
        // it is kept as failed, under the same identifier, until its view goes away, an item of the
        // same view and name begins (it is asked for again) or ends without failing, that content
        // comes (contentCame), or the view's failures are forgotten.
        void fail(std::string why);

    private:
        friend class PendingContent;
        void end(std::optional<std::string> failure);
        explicit Token(uint64_t identifier)
            : m_identifier(identifier)
        {
        }
        uint64_t m_identifier { 0 };
    };

    // Begins an item for the view, named for a log line ("the picture from http://…"). Without a
    // view nothing is begun: there is nothing it could show.
    static Token begin(const std::weak_ptr<View>&, std::string what);

    // An item as a caller sees it: its identifier, the same for as long as it is begun and never
    // given to another, and its name.
    struct ShownItem {
        uint64_t identifier { 0 };
        std::string what;
        // What is heard of the work it waits for: its own work's, or while it runs none the last
        // move of the step that began it. It is on its way unless its own work has ended in failure.
        Progress::Heard heard {};
    };
    // The items whose view is on `window` and shows there, oldest first. A view shows nothing when
    // it or a view between it and the window is hidden or wholly transparent, when it lies outside
    // the window or is clipped away by a view between, or when a view drawn over it (in the order
    // the window is drawn, by z position) surely covers it whole: a screen presented or a popup laid
    // over it, upright, since a turned one may leave parts of it open. Main thread only.
    static std::vector<ShownItem> shownItemsOn(const View& window);
    // Their names.
    static std::vector<std::string> itemsShownOn(const View& window);

    // An item that ended as failed, named with how it failed.
    struct FailedItem {
        uint64_t identifier { 0 };
        std::string what;
        std::string why;
    };
    // The failed items whose view shows on `window` (as for shownItemsOn), oldest first. Main
    // thread only.
    static std::vector<FailedItem> failedItemsShownOn(const View& window);
    // The content of the view named `what` came after all, with no item of it begun (a later
    // delivery, another request's answer): what failed of it is no longer what the view lacks. An
    // item ending without failing says the same for its own content; every loader reports arrival
    // through one of the two.
    static void contentCame(const View&, std::string what);
    // For a view whose content was replaced by other content (a new picture asked for, a load
    // cancelled): what failed before is no longer what it lacks.
    static void forgetFailuresOf(const View&);
    static constexpr size_t kFailedItemLimit = 256;
    // Every item still begun, and every failed one kept whose view lives, for tests.
    static size_t countForTesting();
    static size_t failedCountForTesting();

    // What a wait for the content shown on a window watches: what is heard of the items shown there,
    // added together, with a move whenever an item was first seen shown.
    class ShownMoves {
    public:
        explicit ShownMoves(std::weak_ptr<View> window);
        Progress::Heard operator()();

    private:
        std::weak_ptr<View> m_window;
        std::vector<uint64_t> m_shown;
        TimeInterval m_changedAt { Progress::kNever };
    };
};

} // namespace platform
