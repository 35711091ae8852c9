/*
 * Takes an alert from creation to dismissal and tells its delegate about the steps. Showing hands
 * the alert and its delegate to a shared holder, which keeps them until dismissal. An answer
 * reports the click and then takes the same dismissal path as a call from the program. The visible
 * flag guards that path, so a second show or a late dismissal does nothing.
 */
#include "platform/ui/AlertView.h"

#include "platform/base/CallRecorder.h"
#include "platform/base/Exception.h"
#include "platform/ui/ShownUntilAnswered.h"

namespace platform {

using ShownAlerts = ShownUntilAnswered<AlertView, AlertViewDelegate>;

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
    std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    auto alert = std::make_shared<AlertView>();
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_delegate = std::move(delegate);
    if (cancelButtonTitle)
        alert->m_cancelButtonIndex = alert->addButtonWithTitle(std::move(*cancelButtonTitle));
    for (auto& buttonTitle : otherButtonTitles)
        alert->addButtonWithTitle(std::move(buttonTitle));
    return alert;
}

int AlertView::addButtonWithTitle(std::string title)
{
    m_buttonTitles.push_back(std::move(title));
    return numberOfButtons() - 1;
}

const std::string& AlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        Exception::raise(NSRangeException, "Button index %d beyond bounds [0 .. %d]", index, numberOfButtons() - 1);
    return m_buttonTitles[static_cast<size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const
{
    // With a cancel button and one other the answer is 1; with a cancel button alone, 1 is not
    // below the count of 1, so it is -1.
    int first = m_cancelButtonIndex == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

void AlertView::show()
{
    if (m_isVisible)
        return;
    m_isVisible = true;
    CallRecorder::record("alert: " + m_title);
    ShownAlerts::hold(sharedAs<AlertView>(), m_delegate.lock());
}

void AlertView::answerWithButtonIndex(int buttonIndex)
{
    PLATFORM_ASSERT(m_isVisible, "An alert that is not shown cannot be answered");
    // Called for its range check: a bad index raises before the delegate hears of a click.
    buttonTitleAtIndex(buttonIndex);
    auto keepAlive = sharedAs<AlertView>();
    if (auto delegate = m_delegate.lock())
        delegate->alertViewClickedButtonAtIndex(*this, buttonIndex);
    // If the delegate dismissed the alert while handling the click, the visible flag is already
    // off and this sends no second pair of notices.
    dismiss(buttonIndex);
}

void AlertView::dismissWithClickedButtonIndexAnimated(int buttonIndex, bool)
{
    if (m_isVisible)
        dismiss(buttonIndex);
}

void AlertView::dismiss(int buttonIndex)
{
    if (!m_isVisible)
        return;
    auto keepAlive = sharedAs<AlertView>();
    if (auto delegate = m_delegate.lock())
        delegate->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
    // Cleared between the two notices: the delegate finds the alert visible in the first and
    // hidden in the second.
    m_isVisible = false;
    // The delegate stays held until it has heard the end.
    auto heldDelegate = ShownAlerts::release(this);
    if (auto delegate = m_delegate.lock())
        delegate->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return ShownAlerts::shown(); }

} // namespace platform
