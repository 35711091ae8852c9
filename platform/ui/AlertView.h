#pragma once

#include "platform/ui/Responder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int /*buttonIndex*/) { } // alertView:clickedButtonAtIndex:
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int) { } // alertView:willDismissWithButtonIndex:
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int) { } // alertView:didDismissWithButtonIndex:
};

// A modal alert with a title, a message and buttons: the cancel button first (index 0) when it
// has one, then the other buttons in order. Once shown, the platform keeps the alert and its
// delegate alive until it is answered or dismissed, so a screen that closed meanwhile still hears
// the answer.
class AlertView : public Responder {
    PLATFORM_OBJECT(AlertView, Responder)
public:
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
        std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
        std::vector<std::string> otherButtonTitles = {});
    // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
    AlertView() = default;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Answers the new button's index.
    int addButtonWithTitle(std::string);
    int numberOfButtons() const { return static_cast<int>(m_buttonTitles.size()); }
    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }
    // Raises NSRangeException for an index outside the buttons.
    const std::string& buttonTitleAtIndex(int) const;
    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    // -1 when there are only a cancel button or none.
    int firstOtherButtonIndex() const;

    void show();
    bool isVisible() const { return m_isVisible; }

    // The user taps a button: the delegate hears the click, then the dismissal.
    void answerWithButtonIndex(int buttonIndex);
    // The program dismisses the alert: the delegate hears only the dismissal.
    void dismissWithClickedButtonIndexAnimated(
        int buttonIndex, bool animated); // dismissWithClickedButtonIndex:animated:

    // Alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

private:
    void dismiss(int buttonIndex);

    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttonTitles;
    int m_cancelButtonIndex { -1 };
    int m_tag { 0 };
    bool m_isVisible { false };
};

} // namespace platform
