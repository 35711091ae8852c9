#pragma once

#include "platform/base/SingletonRegistry.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

// What the platform holds while a modal panel (an alert, an action sheet) is on screen: the panel
// and, strongly, its delegate, so both outlive whoever showed them until the panel is answered.
// One list per panel class; it starts empty in every test.
template <typename Panel, typename Delegate> class ShownUntilAnswered {
public:
    static void hold(const std::shared_ptr<Panel>& panel, std::shared_ptr<Delegate> delegate)
    {
        entries().push_back({ panel, std::move(delegate) });
    }

    // Lets the panel go; answers its delegate, for the caller to keep while it tells it the end.
    static std::shared_ptr<Delegate> release(const Panel* panel)
    {
        auto& list = entries();
        auto found
            = std::find_if(list.begin(), list.end(), [panel](auto& entry) { return entry.panel.get() == panel; });
        if (found == list.end())
            return nullptr;
        auto delegate = std::move(found->delegate);
        list.erase(found);
        return delegate;
    }

    // Oldest first.
    static std::vector<std::shared_ptr<Panel>> shown()
    {
        std::vector<std::shared_ptr<Panel>> panels;
        for (auto& entry : entries())
            panels.push_back(entry.panel);
        return panels;
    }

private:
    struct Entry {
        std::shared_ptr<Panel> panel;
        std::shared_ptr<Delegate> delegate;
    };
    struct List {
        std::vector<Entry> entries;
    };
    static std::vector<Entry>& entries()
    {
        return singletonMadeOnce<List, ShownUntilAnswered>([] { return std::make_shared<List>(); })->entries;
    }
};

} // namespace platform
