#pragma once

#include "app/shell/NRVPlaceholderTabViewController.h"

// The in-season tab, for now a plain title.
class InSeasonViewController : public NRVPlaceholderTabViewController {
    PLATFORM_OBJECT(InSeasonViewController, NRVPlaceholderTabViewController)
public:
    std::string tabName() const override { return "inseason"; }
    std::string titleKey() const override { return "placeholder.inseason.title"; }
};
