/*
 * Puts off the table's layout while it has no window, and asks for it again once it enters one.
 */
#include "app/screens/weather/WeatherSectionTable.h"

void WeatherSectionTable::layoutSubviews()
{
    if (!window()) {
        m_isLayoutWaitingForWindow = true;
        return;
    }
    m_isLayoutWaitingForWindow = false;
    TableView::layoutSubviews();
}

void WeatherSectionTable::didMoveToWindow()
{
    TableView::didMoveToWindow();
    if (m_isLayoutWaitingForWindow && window())
        setNeedsLayout();
}
