#pragma once

#include "app/shell/NRVPlaceholderTabViewController.h"

// The weather tab while the program has no weather screen: the root's hub, with a plain title.
class NRVWeatherTabStandIn : public NRVPlaceholderTabViewController {
    PLATFORM_OBJECT(NRVWeatherTabStandIn, NRVPlaceholderTabViewController)
public:
    std::string tabName() const override { return "weather"; }
    std::string titleKey() const override { return "placeholder.weather.title"; }
};
