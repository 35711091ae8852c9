#include "platform/ui/PendingContent.h"

#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Scheduler.h"
#include "platform/ui/View.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

    // A name is for one log line; an address in it may be long.
    constexpr size_t kNameLimit = 160;

    struct Item {
        std::weak_ptr<View> view;
        std::string what;
    };

    struct Registry {
        std::mutex lock;
        uint64_t nextIdentifier { 1 };
        // Keyed by a counter, so in the order they began.
        std::map<uint64_t, Item> items;
    };

    Registry& registry()
    {
        static auto* shared = new Registry;
        return *shared;
    }

    bool isShownUpTo(const View& view, const View& window)
    {
        std::shared_ptr<View> parent;
        for (const View* current = &view; current; current = parent.get()) {
            // The window is drawn into a picture whether or not it is on screen.
            if (current == &window)
                return true;
            if (current->isHidden())
                return false;
            parent = current->superview();
        }
        return false;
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

void PendingContent::Token::reset()
{
    if (!m_identifier)
        return;
    Item ended;
    {
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        if (auto found = shared.items.find(m_identifier); found != shared.items.end()) {
            ended = std::move(found->second);
            shared.items.erase(found);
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
    if (view.expired())
        return {};
    if (what.size() > kNameLimit) {
        what.resize(kNameLimit);
        what += "…";
    }
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    uint64_t identifier = shared.nextIdentifier++;
    shared.items.emplace(identifier, Item { view, std::move(what) });
    return Token(identifier);
}

std::vector<std::string> PendingContent::itemsShownOn(const View& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::vector<Item> items;
    {
        auto& shared = registry();
        std::lock_guard lock(shared.lock);
        items.reserve(shared.items.size());
        for (auto& [identifier, item] : shared.items)
            items.push_back(item);
    }
    // The views are asked outside the lock: a token may end on another thread meanwhile.
    std::vector<std::string> shown;
    for (auto& item : items) {
        auto view = item.view.lock();
        if (view && isShownUpTo(*view, window))
            shown.push_back(std::move(item.what));
    }
    return shown;
}

size_t PendingContent::countForTesting()
{
    auto& shared = registry();
    std::lock_guard lock(shared.lock);
    return shared.items.size();
}

} // namespace platform
