#pragma once

// The settings screen as the opener of its popups: told when a popup hands control back.
class SettingsViewControllerDelegate {
public:
    virtual ~SettingsViewControllerDelegate() = default;
    virtual void returnToSettings() = 0;
};
