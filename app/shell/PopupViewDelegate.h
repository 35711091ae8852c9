#pragma once

// The presenter of a popup: the popup asks it to close the popup.
class PopupViewDelegate {
public:
    virtual ~PopupViewDelegate() = default;
    virtual void dismissPopup() = 0;
};
