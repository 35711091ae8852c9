#pragma once

#include "app/shell/NRVContentViewController.h"

#include <memory>
#include <string>

namespace platform {
class Label;
}

// A tab whose own screen is not part of the program yet: a plain title over the shared weather
// background, so the root's tab switch runs with every tab in place.
class NRVPlaceholderTabViewController : public NRVContentViewController {
    PLATFORM_OBJECT(NRVPlaceholderTabViewController, NRVContentViewController)
public:
    NRVPlaceholderTabViewController();

    void viewDidLoad() override;
    std::string pageName() override { return {}; }
    // The string-table key of the title.
    virtual std::string titleKey() const { return {}; }

    std::shared_ptr<platform::Label> titleLabel;
};
