#pragma once

#include "app/shell/NRVView.h"

#include <memory>

namespace platform {
class ImageView;
class Label;
}

// One entry of the rolling credits: a portrait beside a name and a role. Mode 1 puts the portrait
// on the left, any other mode on the right.
class IndividualCreditView : public NRVView {
    PLATFORM_OBJECT(IndividualCreditView, NRVView)
public:
    IndividualCreditView();

    int mode() const { return m_mode; }
    void setMode(int); // setMode:

    // Outlets.
    std::shared_ptr<platform::ImageView> picture;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> titleLabel;

private:
    int m_mode { 0 };
};
