#pragma once

#include "platform/base/Object.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Connectable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;
class View;

enum class BarButtonSystemItem {
    Done = 0,
    Cancel,
    Edit,
    Save,
    Add,
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo,
    PageCurl
};
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

// A button on a navigation bar or toolbar: a system item, a title, an image or a custom view,
// with a target and action. The target is not kept alive.
class BarButtonItem : public Object, public Connectable {
    PLATFORM_OBJECT(BarButtonItem, Object)
public:
    using ActionHandler = std::function<void(const std::shared_ptr<BarButtonItem>& sender)>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> createWithBarButtonSystemItem(BarButtonSystemItem,
        std::weak_ptr<Object> target = {}, std::string action = {}); // initWithBarButtonSystemItem:target:action:
    static std::shared_ptr<BarButtonItem> createWithTitle(std::string title, BarButtonItemStyle,
        std::weak_ptr<Object> target = {}, std::string action = {}); // initWithTitle:style:target:action:
    static std::shared_ptr<BarButtonItem> createWithImage(std::shared_ptr<Image>, BarButtonItemStyle,
        std::weak_ptr<Object> target = {}, std::string action = {}); // initWithImage:style:target:action:
    static std::shared_ptr<BarButtonItem> createWithCustomView(std::shared_ptr<View>); // initWithCustomView:

    static AppearanceStyle& appearance() { return Appearance::forClassName(staticClassName()); }
    AppearanceStyle& style() { return m_style; }
    AppearanceStyle resolvedStyle() const { return Appearance::resolve(className(), m_style); }

    std::optional<BarButtonSystemItem> systemItem() const { return m_systemItem; }
    // A system item's title is the platform's word for it ("Done", "Edit").
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    BarButtonItemStyle itemStyle() const { return m_itemStyle; }
    void setItemStyle(BarButtonItemStyle style) { m_itemStyle = style; }
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view) { m_customView = std::move(view); }
    bool isEnabled() const { return m_isEnabled; }
    // Shows at once on the button a bar made for the item.
    void setEnabled(bool);
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }

    std::shared_ptr<Object> target() const { return m_target.lock(); }
    const std::string& action() const { return m_action; }
    void setTargetAction(std::weak_ptr<Object> target, std::string action);
    // A callable that runs only while the target lives.
    void setTargetHandler(std::weak_ptr<Object> target, ActionHandler);

    // The button a bar shows for the item, which follows its enabled state; not kept alive.
    void setShownView(std::weak_ptr<View> view) { m_shownView = std::move(view); }

    // A finger on the item: sends its action when it is enabled.
    void tap();

    bool connectAction(
        const std::string& event, const std::weak_ptr<Object>& target, const std::string& selector) override;
    // title, style ("plain", "bordered", "done"), systemItem (every kind by its name: "done",
    // "flexibleSpace", "fastForward", ...), enabled, tag, width.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    void setSystemItem(BarButtonSystemItem);

    std::optional<BarButtonSystemItem> m_systemItem;
    std::string m_title;
    BarButtonItemStyle m_itemStyle { BarButtonItemStyle::Plain };
    std::shared_ptr<Image> m_image;
    std::shared_ptr<View> m_customView;
    std::weak_ptr<View> m_shownView;
    bool m_isEnabled { true };
    int64_t m_tag { 0 };
    double m_width { 0 };
    std::weak_ptr<Object> m_target;
    bool m_hasTarget { false };
    std::string m_action;
    ActionHandler m_handler;
    AppearanceStyle m_style;
};

} // namespace platform
