#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ActionSheet;
class AlertView;
class Label;

// How a shown alert or action sheet looks on screen: a dimmed backdrop over the whole screen and
// the panel with its title, message and buttons. It is made afresh from the panel whenever the
// screen is drawn or touched, so it always shows the panel as it stands; while a panel is shown it
// takes every touch of the screen.
class ModalPanelView : public View {
    PLATFORM_OBJECT(ModalPanelView, View)
public:
    static std::shared_ptr<ModalPanelView> createForAlert(const std::shared_ptr<AlertView>&, Size screen);
    static std::shared_ptr<ModalPanelView> createForActionSheet(const std::shared_ptr<ActionSheet>&, Size screen);
    // Every shown panel laid over a screen of the size, bottom first: action sheets under alerts,
    // each kind oldest first.
    static std::vector<std::shared_ptr<ModalPanelView>> shownPanels(Size screen);
    // The panel that takes the touches now; nothing when none is shown.
    static std::shared_ptr<ModalPanelView> topmostPanel(Size screen);

    // "alert \"Title\"" or "action sheet \"Title\"", for messages.
    const std::string& panelDescription() const { return m_description; }
    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }
    // The panel's box, and each button's, in the screen's coordinates.
    Rect panelFrame() const;
    Rect buttonFrame(int index) const;
    // -1 when the point falls on no button.
    int buttonIndexAtPoint(Point) const;
    // The first button with the title; -1 when none has it.
    int buttonIndexWithTitle(const std::string&) const;
    // Answers the panel as the user's tap on the button would. Raises NSRangeException for an
    // index outside the buttons.
    void answerWithButtonIndex(int);

    ModalPanelView(const Rect& frame);

private:
    void addTitleAndMessage(const std::string& title, const std::string& message, double width, double& y, bool dark);
    void addButton(const std::string& title, const Rect&, const Color& fill, const Color& text, bool bold);

    std::shared_ptr<AlertView> m_alert;
    std::shared_ptr<ActionSheet> m_sheet;
    std::shared_ptr<View> m_panel;
    std::vector<std::shared_ptr<View>> m_buttons;
    std::vector<std::string> m_buttonTitles;
    std::string m_description;
};

} // namespace platform
