#include "platform/ui/PendingContent.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Scheduler.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

namespace {

    // A name is for one log line; an address in it may be long.
    constexpr size_t kNameLimit = 160;

    struct Item {
        std::weak_ptr<View> view;
        std::string what;
        // Tells a view's items apart without locking the view under the registry's lock, where the
        // last owner letting go would destroy it; only compared while `view` has not expired.
        const View* address { nullptr };
        // The item's own work, and the step that began it, heard while the item's loader runs none
        // of its work in the item's own activity.
        std::shared_ptr<Progress::Activity> work;
        Progress::ActivityId begunIn { Progress::kNone };
        bool hasWorkOfItsOwn { false };
        // An item is on its way for as long as it is begun, unless the work it is heard through
        // (its own, or the step's that began it) has all ended and the last of it failed: what is
        // not heard of it (the main thread's use of what came) may still come. An animation's end
        // is a task of the step that began it.
        Progress::Heard heard() const
        {
            auto own = Progress::heard(work ? work->identifier() : Progress::kNone);
            if (!hasWorkOfItsOwn) {
                auto step = Progress::heard(begunIn);
                Progress::Heard item;
                item.lastMovedAt = std::max(own.lastMovedAt, step.lastMovedAt);
                item.onItsWay = step.hasEndedInFailure() ? 0 : 1;
                return item;
            }
            if (!own.hasEndedInFailure())
                own.onItsWay = std::max<uint64_t>(own.onItsWay, 1);
            return own;
        }
    };

    struct Failed {
        Item item;
        std::string why;
    };

    struct Registry {
        std::mutex lock;
        uint64_t nextIdentifier { 1 };
        // Keyed by a counter, so in the order they began.
        std::map<uint64_t, Item> items;
        std::map<uint64_t, Failed> failed;
    };

    std::string capped(std::string text)
    {
        if (text.size() > kNameLimit) {
            text.resize(kNameLimit);
            text += "…";
        }
        return text;
    }

    bool isOf(const Item& item, const View* view) { return item.address == view && !item.view.expired(); }

    // Under the registry's lock: the content of the view named `what` came, or is asked for anew, so
    // what failed of it before is no longer what the view lacks.
    void forgetFailureLocked(Registry& shared, const View* view, const std::string& what)
    {
        std::erase_if(shared.failed,
            [&](const auto& entry) { return isOf(entry.second.item, view) && entry.second.item.what == what; });
    }

    Registry& registry()
    {
        static auto* shared = new Registry;
        return *shared;
    }

    // Below this a view shows nothing, as a touch passes through it.
    constexpr double kInvisibleAlpha = 0.01;
    // How far below a view drawn over an item a cover is looked for: a presented screen's or a
    // popup's background lies in its first levels.
    constexpr int kCoverDepth = 3;
    // Points lost to rounding where rectangles are taken through the views between.
    constexpr double kRounding = 1e-6;

    bool isVisibleItself(const View& view) { return !view.isHidden() && view.alpha() > kInvisibleAlpha; }

    bool encloses(const Rect& outer, const Rect& inner)
    {
        return outer.minX() <= inner.minX() + kRounding && outer.minY() <= inner.minY() + kRounding
            && outer.maxX() + kRounding >= inner.maxX() && outer.maxY() + kRounding >= inner.maxY();
    }

    Rect rectOnWindow(const View& view, const View& window) { return view.convertRectToView(view.bounds(), &window); }

    // Whether its whole bounds are painted over what lies below it: a background without
    // transparency, rounded corners, a mask or a turn, which would let parts of it through.
    bool isOpaque(const View& view)
    {
        auto colour = view.backgroundColor();
        auto& layer = view.layer();
        return colour && colour->alpha() >= 1 && view.alpha() >= 1 && layer && layer->cornerRadius() <= 0
            && !layer->mask() && view.transform().isIdentity();
    }

    // Whether the transform takes an upright rectangle to an upright one (a move, a scale, a quarter
    // turn), so that the rectangle taken through it is what it covers. A turned one covers less than
    // the box around it.
    bool keepsUpright(const AffineTransform& transform)
    {
        return (transform.b == 0 && transform.c == 0) || (transform.a == 0 && transform.d == 0);
    }

    // Whether `over`, drawn after the part of the window `shown`, or a view in its first levels
    // hides that part whole. `clip` is what the views between the window and `over` let show; they
    // keep it upright.
    bool covers(const View& over, const Rect& shown, const View& window, int depth, const std::optional<Rect>& clip)
    {
        if (!isVisibleItself(over) || over.alpha() < 1 || !keepsUpright(over.transform()))
            return false;
        auto area = rectOnWindow(over, window);
        if (clip)
            area = area.intersection(*clip);
        if (isOpaque(over) && encloses(area, shown))
            return true;
        if (!depth || (over.clipsToBounds() && !area.intersects(shown)))
            return false;
        auto inner = over.clipsToBounds() ? std::optional(area) : clip;
        for (auto& subview : over.subviews()) {
            if (subview && covers(*subview, shown, window, depth - 1, inner))
                return true;
        }
        return false;
    }

    // Whether the view shows on the window: on it, nothing between hidden or transparent, some of
    // it inside the window and the views between that clip, and not covered whole by a view drawn
    // after it.
    bool isShownOn(const std::shared_ptr<View>& view, const View& window)
    {
        // From the view up to the window's subview.
        std::vector<std::shared_ptr<View>> chain;
        bool isOnWindow = false;
        for (auto current = view; current; current = current->superview()) {
            // The window is drawn into a picture whether or not it is on screen.
            if (current.get() == &window) {
                isOnWindow = true;
                break;
            }
            if (!isVisibleItself(*current))
                return false;
            chain.push_back(current);
        }
        if (!isOnWindow)
            return false;
        // A view without an area may not be laid out yet, and what it waits for may give it one.
        if (view->bounds().isEmpty())
            return true;
        auto shown = rectOnWindow(*view, window).intersection(window.bounds());
        for (size_t index = 1; index < chain.size() && !shown.isEmpty(); ++index) {
            if (chain[index]->clipsToBounds())
                shown = shown.intersection(rectOnWindow(*chain[index], window));
        }
        if (shown.isEmpty())
            return false;
        // The views drawn after each view of the chain, in front of it: a popup added over a tab, a
        // screen presented over the window's content. Below a turned view of the chain nothing is
        // taken as covering, as its siblings' rectangles on the window are only boxes around them.
        std::optional<Rect> clip;
        for (size_t index = chain.size(); index-- > 0;) {
            const View& parent = index + 1 < chain.size() ? *chain[index + 1] : window;
            if (!keepsUpright(parent.transform()))
                break;
            if (&parent != &window && parent.clipsToBounds())
                clip = clip ? clip->intersection(rectOnWindow(parent, window)) : rectOnWindow(parent, window);
            auto siblings = inDrawingOrder(
                parent.subviews(), [](const auto& sibling) { return sibling ? sibling->layer().get() : nullptr; });
            auto at = std::find(siblings.begin(), siblings.end(), chain[index]);
            for (auto later = at == siblings.end() ? at : std::next(at); later != siblings.end(); ++later) {
                if (*later && covers(**later, shown, window, kCoverDepth, clip))
                    return false;
            }
        }
        return true;
    }

    const Item& itemOf(const Item& item) { return item; }
    const Item& itemOf(const Failed& failed) { return failed.item; }

    // Hands `take` each entry whose item's view shows on the window. Many items (a map's tiles)
    // share a view, which is looked at once.
    template <typename Entry, typename Take>
    void forEachShownOn(const View& window, std::vector<std::pair<uint64_t, Entry>>& entries, const Take& take)
    {
        std::map<const View*, bool> isShown;
        for (auto& [identifier, entry] : entries) {
            auto view = itemOf(entry).view.lock();
            if (!view)
                continue;
            auto found = isShown.find(view.get());
            if (found == isShown.end())
                found = isShown.emplace(view.get(), isShownOn(view, window)).first;
            if (found->second)
                take(identifier, entry);
        }
    }

} // namespace

PendingContent::Token& PendingContent::Token::operator=(Token&& other) noexcept
{
    if (this != &other) {
        reset();
        m_identifier = other.m_identifier;
        other.m_identifier = 0;
    }
    return *this;
}

void PendingContent::Token::reset() { end(std::nullopt); }

void PendingContent::Token::fail(std::string why) { end(std::move(why)); }

void PendingContent::Token::end(std::optional<std::string> failure)
{
    if (!m_identifier)
        return;
    {
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        if (auto found = shared.items.find(m_identifier); found != shared.items.end()) {
            auto ended = std::move(found->second);
            shared.items.erase(found);
            // Moved from one list to the other at once, so that nobody sees the item gone and its
            // failure not yet kept.
            if (!failure && !ended.view.expired())
                forgetFailureLocked(shared, ended.address, ended.what);
            if (failure && !ended.view.expired()) {
                std::erase_if(shared.failed, [](const auto& entry) { return entry.second.item.view.expired(); });
                shared.failed.emplace(m_identifier, Failed { std::move(ended), capped(std::move(*failure)) });
                while (shared.failed.size() > kFailedItemLimit)
                    shared.failed.erase(shared.failed.begin());
            }
        }
    }
    m_identifier = 0;
    // A main loop waiting for the window's content to arrive looks again; on the main thread it
    // looks at its next turn anyway.
    auto& scheduler = Scheduler::current();
    if (!scheduler.isMainThread())
        scheduler.signalChange();
}

PendingContent::Token PendingContent::begin(const std::weak_ptr<View>& view, std::string what)
{
    // Held until the registry's lock is let go: the view may go with it.
    auto shown = view.lock();
    if (!shown)
        return {};
    what = capped(std::move(what));
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    // The same content asked for again is waited for anew, not counted as failed meanwhile.
    forgetFailureLocked(shared, shown.get(), what);
    uint64_t identifier = shared.nextIdentifier++;
    shared.items.emplace(identifier,
        Item { view, std::move(what), shown.get(), std::make_shared<Progress::Activity>(), Progress::current() });
    return Token(identifier);
}

std::vector<PendingContent::ShownItem> PendingContent::shownItemsOn(const View& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::vector<std::pair<uint64_t, Item>> items;
    {
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        items.reserve(shared.items.size());
        for (auto& entry : shared.items)
            items.push_back(entry);
    }
    // The views are asked outside the lock: a token may end on another thread meanwhile.
    std::vector<ShownItem> shown;
    forEachShownOn(window, items, [&](uint64_t identifier, Item& item) {
        shown.push_back({ identifier, std::move(item.what), item.heard() });
    });
    return shown;
}

std::vector<std::string> PendingContent::itemsShownOn(const View& window)
{
    std::vector<std::string> names;
    for (auto& item : shownItemsOn(window))
        names.push_back(std::move(item.what));
    return names;
}

Progress::ActivityId PendingContent::Token::workActivity() const
{
    if (!m_identifier)
        return Progress::kNone;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    auto found = shared.items.find(m_identifier);
    if (found == shared.items.end() || !found->second.work)
        return Progress::kNone;
    found->second.hasWorkOfItsOwn = true;
    return found->second.work->identifier();
}

void PendingContent::Token::hearWorkOf(std::shared_ptr<Progress::Activity> work) const
{
    if (!m_identifier || !work)
        return;
    // The item's own activity is let go after the lock: nothing of the registry runs in its end.
    std::shared_ptr<Progress::Activity> replaced;
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    auto found = shared.items.find(m_identifier);
    if (found == shared.items.end())
        return;
    replaced = std::exchange(found->second.work, std::move(work));
    found->second.hasWorkOfItsOwn = true;
}

PendingContent::ShownMoves::ShownMoves(std::weak_ptr<View> window)
    : m_window(std::move(window))
{
}

Progress::Heard PendingContent::ShownMoves::operator()()
{
    std::vector<uint64_t> shown;
    Progress::Heard heard;
    if (auto window = m_window.lock()) {
        for (auto& item : shownItemsOn(*window)) {
            shown.push_back(item.identifier);
            heard += item.heard;
        }
    }
    // The items shown changed (one began, its content came, its view came into view or left it): a
    // move, unless all that changed is items that failed, as a failure is no move.
    auto isIn = [](const std::vector<uint64_t>& list, uint64_t identifier) {
        return std::find(list.begin(), list.end(), identifier) != list.end();
    };
    bool hasChanged = std::any_of(shown.begin(), shown.end(), [&](uint64_t identifier) { return !isIn(m_shown, identifier); });
    std::vector<uint64_t> left;
    for (auto identifier : m_shown) {
        if (!isIn(shown, identifier))
            left.push_back(identifier);
    }
    if (!hasChanged && !left.empty()) {
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        hasChanged = std::any_of(left.begin(), left.end(), [&](uint64_t identifier) { return !shared.failed.contains(identifier); });
    }
    if (hasChanged)
        m_changedAt = Clock::current().monotonicNow();
    m_shown = std::move(shown);
    heard.lastMovedAt = std::max(heard.lastMovedAt, m_changedAt);
    return heard;
}

std::vector<PendingContent::FailedItem> PendingContent::failedItemsShownOn(const View& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::vector<std::pair<uint64_t, Failed>> failed;
    {
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        failed.assign(shared.failed.begin(), shared.failed.end());
    }
    std::vector<FailedItem> shown;
    forEachShownOn(window, failed, [&](uint64_t identifier, Failed& entry) {
        shown.push_back({ identifier, std::move(entry.item.what), std::move(entry.why) });
    });
    return shown;
}

void PendingContent::contentCame(const View& view, std::string what)
{
    what = capped(std::move(what));
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    forgetFailureLocked(shared, &view, what);
}

void PendingContent::forgetFailuresOf(const View& view)
{
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    std::erase_if(shared.failed, [&](const auto& entry) { return isOf(entry.second.item, &view); });
}

size_t PendingContent::failedCountForTesting()
{
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    std::erase_if(shared.failed, [](const auto& entry) { return entry.second.item.view.expired(); });
    return shared.failed.size();
}

size_t PendingContent::countForTesting()
{
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    return shared.items.size();
}

} // namespace platform
