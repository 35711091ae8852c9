#pragma once

#include "platform/ui/TableView.h"

// The application's table view; the platform's behaviour.
class NRVTableView : public platform::TableView {
    PLATFORM_OBJECT(NRVTableView, platform::TableView)
public:
    using platform::TableView::TableView;
};
