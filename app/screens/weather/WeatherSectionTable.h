#pragma once

#include "platform/ui/TableView.h"

// The list of a weather section. The sections that are not shown are kept out of the window (only
// the shown one is in the pager), so their rows are made and laid out when the section is first put
// in a window rather than at every reload while it waits out of sight.
class WeatherSectionTable : public platform::TableView {
    PLATFORM_OBJECT(WeatherSectionTable, platform::TableView)
public:
    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    bool m_isLayoutWaitingForWindow { false };
};
