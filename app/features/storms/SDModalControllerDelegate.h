#pragma once

class NRVViewController;

// The Storm Desk page as the owner of its popups. Every operation is optional.
class SDModalControllerDelegate {
public:
    virtual ~SDModalControllerDelegate() = default;

    virtual void dismissController(NRVViewController&) { } // dismissController:
    virtual void visibleOnBack(bool) { } // visibleOnBack:
};
