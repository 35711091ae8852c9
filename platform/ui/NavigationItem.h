#pragma once

#include "platform/base/Object.h"
#include "platform/ui/Connectable.h"

#include <memory>
#include <string>

namespace platform {

class BarButtonItem;
class NavigationBar;
class View;

// What a navigation bar shows for one level: a title or title view and the bar button items. A
// change made while the item is on a bar shows on that bar at once, as screens retitle themselves
// after their data arrives.
class NavigationItem : public Object, public Connectable {
    PLATFORM_OBJECT(NavigationItem, Object)
public:
    NavigationItem();
    explicit NavigationItem(std::string title); // initWithTitle:

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(std::string);
    const std::shared_ptr<View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View>);
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return m_leftBarButtonItem; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem>);
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return m_rightBarButtonItem; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem>);
    // What the level above this one shows as its back button.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return m_backBarButtonItem; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem>);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool);

    // The bar that holds the item, kept by the bar itself (an item sits on one bar at a time).
    std::shared_ptr<NavigationBar> navigationBar() const { return m_navigationBar.lock(); }
    void setNavigationBar(std::weak_ptr<NavigationBar> bar) { m_navigationBar = std::move(bar); }

    // title, prompt, hidesBackButton; outlets titleView, leftBarButtonItem, rightBarButtonItem, backBarButtonItem.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    void didChange();

    std::weak_ptr<NavigationBar> m_navigationBar;
    std::string m_title;
    std::string m_prompt;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<BarButtonItem> m_leftBarButtonItem;
    std::shared_ptr<BarButtonItem> m_rightBarButtonItem;
    std::shared_ptr<BarButtonItem> m_backBarButtonItem;
    bool m_hidesBackButton { false };
};

} // namespace platform
