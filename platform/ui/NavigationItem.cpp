/*
 * Holds what one level shows on a navigation bar and passes changes on: each setter stores its
 * value, then didChange() tells the bar which item changed. Layout properties go through the same
 * setters, so they reach the bar the same way.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"

namespace platform {

NavigationItem::NavigationItem()
{
    registerOutlet("titleView", m_titleView);
    registerOutlet("leftBarButtonItem", m_leftBarButtonItem);
    registerOutlet("rightBarButtonItem", m_rightBarButtonItem);
    registerOutlet("backBarButtonItem", m_backBarButtonItem);
}

// Delegates first so that the outlets are registered here too; the title is stored directly, as no
// bar can hold the item yet.
NavigationItem::NavigationItem(std::string title)
    : NavigationItem()
{
    m_title = std::move(title);
}

void NavigationItem::didChange()
{
    // The bar is held weakly: with none, or one already destroyed, the change is just stored.
    if (auto bar = m_navigationBar.lock())
        bar->navigationItemDidChange(*this);
}

void NavigationItem::setTitle(std::string title)
{
    m_title = std::move(title);
    didChange();
}

void NavigationItem::setPrompt(std::string prompt)
{
    m_prompt = std::move(prompt);
    didChange();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view)
{
    m_titleView = std::move(view);
    didChange();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    m_leftBarButtonItem = std::move(item);
    didChange();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    m_rightBarButtonItem = std::move(item);
    didChange();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    m_backBarButtonItem = std::move(item);
    didChange();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    didChange();
}

// False reports a key not handled here, which includes the outlets: those go by the names
// registered in the constructor.
bool NavigationItem::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "title")
        setTitle(coder.stringValue(value));
    else if (key == "prompt")
        setPrompt(coder.stringValue(value));
    else if (key == "hidesBackButton")
        setHidesBackButton(coder.boolValue(value));
    else
        return false;
    return true;
}

} // namespace platform
