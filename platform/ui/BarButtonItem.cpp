/*
 * Makes bar button items from a system kind, a title, a picture or a caller's own view, and turns
 * a tap into a call on a handler or a named action of the target. A system kind passes through
 * setSystemItem() whether it comes from code or from a layout, so its word and style have one
 * source. Target, action and handler are shared state: setting a named action drops the handler
 * and setting a handler clears the action, and tap() runs whichever is left. The target and the
 * view shown for the item are held weakly.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/base/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/View.h"

#include <array>

namespace platform {

namespace {

    struct SystemItemName {
        const char* name;
        // An empty title makes makeViewForBarButtonItem() ask for a glyph; a word put here for a
        // pictured kind would take the picture's place.
        const char* title;
        BarButtonSystemItem item;
    };

    // Every system item by its layout name, with the platform's word for those shown as a word;
    // the others show a picture of their own (BarItemGlyphs) and the spaces show nothing.
    constexpr std::array<SystemItemName, 24> kSystemItems { {
        { "done", "Done", BarButtonSystemItem::Done },
        { "cancel", "Cancel", BarButtonSystemItem::Cancel },
        { "edit", "Edit", BarButtonSystemItem::Edit },
        { "save", "Save", BarButtonSystemItem::Save },
        { "add", "", BarButtonSystemItem::Add },
        { "flexibleSpace", "", BarButtonSystemItem::FlexibleSpace },
        { "fixedSpace", "", BarButtonSystemItem::FixedSpace },
        { "compose", "", BarButtonSystemItem::Compose },
        { "reply", "", BarButtonSystemItem::Reply },
        { "action", "", BarButtonSystemItem::Action },
        { "organize", "", BarButtonSystemItem::Organize },
        { "bookmarks", "", BarButtonSystemItem::Bookmarks },
        { "search", "", BarButtonSystemItem::Search },
        { "refresh", "", BarButtonSystemItem::Refresh },
        { "stop", "", BarButtonSystemItem::Stop },
        { "camera", "", BarButtonSystemItem::Camera },
        { "trash", "", BarButtonSystemItem::Trash },
        { "play", "", BarButtonSystemItem::Play },
        { "pause", "", BarButtonSystemItem::Pause },
        { "rewind", "", BarButtonSystemItem::Rewind },
        { "fastForward", "", BarButtonSystemItem::FastForward },
        { "undo", "Undo", BarButtonSystemItem::Undo },
        { "redo", "Redo", BarButtonSystemItem::Redo },
        { "pageCurl", "", BarButtonSystemItem::PageCurl },
    } };

} // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::createWithBarButtonSystemItem(
    BarButtonSystemItem item, std::weak_ptr<Object> target, std::string action)
{
    auto made = std::make_shared<BarButtonItem>();
    made->setSystemItem(item);
    made->setTargetAction(std::move(target), std::move(action));
    return made;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithTitle(
    std::string title, BarButtonItemStyle style, std::weak_ptr<Object> target, std::string action)
{
    auto made = std::make_shared<BarButtonItem>();
    made->m_title = std::move(title);
    made->m_itemStyle = style;
    made->setTargetAction(std::move(target), std::move(action));
    return made;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithImage(
    std::shared_ptr<Image> image, BarButtonItemStyle style, std::weak_ptr<Object> target, std::string action)
{
    auto made = std::make_shared<BarButtonItem>();
    made->m_image = std::move(image);
    made->m_itemStyle = style;
    made->setTargetAction(std::move(target), std::move(action));
    return made;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithCustomView(std::shared_ptr<View> view)
{
    auto made = std::make_shared<BarButtonItem>();
    made->m_customView = std::move(view);
    return made;
}

void BarButtonItem::setSystemItem(BarButtonSystemItem item)
{
    m_systemItem = item;
    // Replaces any style set earlier, so the order of layout keys matters: "style" plain followed
    // by "systemItem" add ends as Bordered, the other way round as Plain.
    m_itemStyle = item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    for (auto& entry : kSystemItems) {
        // For a pictured kind this empties the title, dropping one set before.
        if (entry.item == item)
            m_title = entry.title;
    }
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_isEnabled = enabled;
    // Without a live shown view, or with one that is not a Control, the cast gives null and just
    // the flag changes; makeViewForBarButtonItem() copies the flag to a button made later.
    if (auto control = std::dynamic_pointer_cast<Control>(m_shownView.lock()))
        control->setEnabled(enabled);
}

void BarButtonItem::setTargetAction(std::weak_ptr<Object> target, std::string action)
{
    // A weak pointer cannot tell "no target given" from "target gone", so the difference is noted
    // here for tap(). It has to be read before the pointer is moved away.
    m_hasTarget = target.lock() != nullptr;
    m_target = std::move(target);
    m_action = std::move(action);
    m_handler = nullptr;
}

void BarButtonItem::setTargetHandler(std::weak_ptr<Object> target, ActionHandler handler)
{
    m_hasTarget = target.lock() != nullptr;
    m_target = std::move(target);
    m_action.clear();
    m_handler = std::move(handler);
}

void BarButtonItem::tap()
{
    if (!m_isEnabled)
        return;
    // Strong references for the length of the call, so a handler that lets go of the item or the
    // target does not destroy it halfway.
    auto self = sharedAs<BarButtonItem>();
    auto target = m_target.lock();
    // The target was there and has since died: the tap is dropped silently, for handlers and named
    // actions alike.
    if (m_hasTarget && !target)
        return;
    if (m_handler) {
        m_handler(self);
        return;
    }
    if (m_action.empty())
        return;
    // Reached only by an item given no live target in the first place, since one whose target died
    // has returned above. A handler can run without a target, a named action cannot.
    if (!target) {
        logFormat("The bar button item's action %@ has no target", m_action);
        return;
    }
    sendAction(m_action, target, self);
}

bool BarButtonItem::connectAction(const std::string&, const std::weak_ptr<Object>& target, const std::string& selector)
{
    // The event name is ignored: an item has a single action, so a second connection replaces the
    // first.
    setTargetAction(target, selector);
    return true;
}

bool BarButtonItem::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "title")
        setTitle(coder.stringValue(value));
    else if (key == "style") {
        auto name = coder.stringValue(value);
        if (name == "plain")
            m_itemStyle = BarButtonItemStyle::Plain;
        else if (name == "bordered")
            m_itemStyle = BarButtonItemStyle::Bordered;
        else if (name == "done")
            m_itemStyle = BarButtonItemStyle::Done;
        else
            coder.fail("unknown bar button item style \"" + name + "\"");
    } else if (key == "systemItem") {
        // Names are compared letter by letter, so "fastForward" is found and "fastforward" is not.
        auto name = coder.stringValue(value);
        auto found
            = std::find_if(kSystemItems.begin(), kSystemItems.end(), [&](auto& entry) { return name == entry.name; });
        if (found == kSystemItems.end())
            coder.fail("unknown system item \"" + name + "\"");
        setSystemItem(found->item);
    } else if (key == "enabled")
        setEnabled(coder.boolValue(value));
    else if (key == "tag")
        setTag(coder.integerValue(value));
    else if (key == "width")
        setWidth(coder.doubleValue(value));
    else if (key == "image")
        setImage(coder.imageValue(value));
    else
        return false;
    // Every recognised key ends here; false is kept for keys the item does not know, which change
    // nothing.
    return true;
}

} // namespace platform
