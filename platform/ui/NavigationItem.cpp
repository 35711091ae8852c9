#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/View.h"

namespace platform {

NavigationItem::NavigationItem()
{
    registerOutlet("titleView", m_titleView);
    registerOutlet("leftBarButtonItem", m_leftBarButtonItem);
    registerOutlet("rightBarButtonItem", m_rightBarButtonItem);
    registerOutlet("backBarButtonItem", m_backBarButtonItem);
}

NavigationItem::NavigationItem(std::string title)
    : NavigationItem()
{
    m_title = std::move(title);
}

bool NavigationItem::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "title")
        setTitle(coder.stringValue(value));
    else if (key == "hidesBackButton")
        setHidesBackButton(coder.boolValue(value));
    else
        return false;
    return true;
}

} // namespace platform
