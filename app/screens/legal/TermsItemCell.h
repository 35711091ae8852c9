#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>

namespace platform {
class Label;
}

// A row of the legal card: the title of a legal page.
class TermsItemCell : public NRVTableViewCell {
    PLATFORM_OBJECT(TermsItemCell, NRVTableViewCell)
public:
    TermsItemCell();

    // Outlets.
    std::shared_ptr<platform::Label> titleText;
    // Never filled.
    std::shared_ptr<platform::Label> status;
};
