#pragma once

#include "app/shell/NRVPlaceholderTabViewController.h"

// The maps tab, for now a plain title under a header of its own in place of the root's.
class MapSectionViewController : public NRVPlaceholderTabViewController {
    PLATFORM_OBJECT(MapSectionViewController, NRVPlaceholderTabViewController)
public:
    static constexpr double kHeaderHeight = 44;

    void viewDidLoad() override;
    std::string tabName() const override { return "maps"; }
    std::string titleKey() const override { return "placeholder.maps.title"; }
};
