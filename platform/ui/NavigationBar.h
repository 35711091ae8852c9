#pragma once

#include "platform/ui/Appearance.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Button;
class Label;
class NavigationBar;
class NavigationItem;

class NavigationBarDelegate {
public:
    virtual ~NavigationBarDelegate() = default;
    virtual bool navigationBarShouldPushItem(NavigationBar&, NavigationItem&)
    {
        return true;
    } // navigationBar:shouldPushItem:
    virtual void navigationBarDidPushItem(NavigationBar&, NavigationItem&) { } // navigationBar:didPushItem:
    virtual bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&)
    {
        return true;
    } // navigationBar:shouldPopItem:
    virtual void navigationBarDidPopItem(NavigationBar&, NavigationItem&) { } // navigationBar:didPopItem:
};

// A bar over a stack of navigation items: the top item's title (or title view) in the middle, its
// bar button items at the sides, and a back button naming the item below it. The back button
// pops the top item when the delegate agrees. The title is centred on the bar when the buttons
// leave room for it there, moved aside when they do not, and shortened with an ellipsis when it is
// wider than the room between them; it never covers a button.
class NavigationBar : public View {
    PLATFORM_OBJECT(NavigationBar, View)
public:
    static constexpr double kHeight = 44;

    NavigationBar();
    explicit NavigationBar(const Rect& frame);

    static AppearanceStyle& appearance() { return Appearance::forClassName(staticClassName()); }
    AppearanceStyle& style() { return m_style; }
    AppearanceStyle resolvedStyle() const { return Appearance::resolve(className(), m_style); }

    std::shared_ptr<NavigationBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<NavigationBarDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items) { setItemsAnimated(std::move(items), false); }
    void setItemsAnimated(std::vector<std::shared_ptr<NavigationItem>>, bool animated); // setItems:animated:
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;
    void pushNavigationItemAnimated(
        const std::shared_ptr<NavigationItem>&, bool animated); // pushNavigationItem:animated:
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated); // popNavigationItemAnimated:

    std::optional<Color> tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color) { m_tintColor = color; }

    // An item on the bar changed its title, prompt or buttons.
    void navigationItemDidChange(NavigationItem&);

    // The back button as a finger taps it: asks the delegate, then pops.
    void tapBackButton();
    // The views the bar shows for its items, for the driver and tests.
    const std::shared_ptr<Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<Label>& promptLabel() const { return m_promptLabel; }

    Size sizeThatFits(Size size) const override { return { size.width, kHeight }; }
    void layoutSubviews() override;
    void drawRect(BitmapContext&, const Rect&) override;
    // tintColor; outlet delegate; the items come from the "items" outlet collection.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;
    void awakeFromNib() override;

private:
    void setUp();
    void rebuildItemViews();
    void adoptItems(const std::vector<std::shared_ptr<NavigationItem>>& previous);

    std::weak_ptr<NavigationBarDelegate> m_delegate;
    std::vector<std::shared_ptr<NavigationItem>> m_items;
    std::vector<std::shared_ptr<NavigationItem>> m_layoutItems;
    std::optional<Color> m_tintColor;
    AppearanceStyle m_style;
    std::shared_ptr<Button> m_backButton;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_promptLabel;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<View> m_leftView;
    std::shared_ptr<View> m_rightView;
};

} // namespace platform
