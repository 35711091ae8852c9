#pragma once

#include "platform/ui/Responder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ActionSheet;
class View;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int /*buttonIndex*/) {
    } // actionSheet:clickedButtonAtIndex:
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int) { } // actionSheet:didDismissWithButtonIndex:
};

// A list of choices that slides up over a view: the destructive button first, then the other
// buttons, then the cancel button last. Like an alert, it and its delegate are kept until answered.
class ActionSheet : public Responder {
    PLATFORM_OBJECT(ActionSheet, Responder)
public:
    ActionSheet() = default;
    static std::shared_ptr<ActionSheet> create(std::string title, std::weak_ptr<ActionSheetDelegate>,
        std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
        std::vector<std::string> otherButtonTitles
        = {}); // initWithTitle:delegate:cancelButtonTitle:destructiveButtonTitle:otherButtonTitles:

    const std::string& title() const { return m_title; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return m_delegate.lock(); }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }
    int numberOfButtons() const { return static_cast<int>(m_buttonTitles.size()); }
    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    int destructiveButtonIndex() const { return m_destructiveButtonIndex; }

    void showInView(const std::shared_ptr<View>&); // showInView:
    bool isVisible() const { return m_isVisible; }
    std::shared_ptr<View> shownInView() const { return m_view.lock(); }
    // The user's choice: the delegate hears the click, then the dismissal. Raises NSRangeException
    // for an index outside the buttons.
    void answerWithButtonIndex(int);

    // Sheets on screen, oldest first.
    static std::vector<std::shared_ptr<ActionSheet>> visibleActionSheets();

private:
    std::string m_title;
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    std::vector<std::string> m_buttonTitles;
    int m_cancelButtonIndex { -1 };
    int m_destructiveButtonIndex { -1 };
    int64_t m_tag { 0 };
    bool m_isVisible { false };
    std::weak_ptr<View> m_view;
};

} // namespace platform
