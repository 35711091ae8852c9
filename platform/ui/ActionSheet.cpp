/*
 * Lays out the buttons of a choice sheet, keeps the sheet held while it is shown, and passes the
 * answer to its delegate. Showing puts sheet and delegate into ShownSheets, and answering takes
 * them out again, so an answer is accepted only between the two.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/base/Exception.h"
#include "platform/ui/ShownUntilAnswered.h"
#include "platform/ui/View.h"

namespace platform {

using ShownSheets = ShownUntilAnswered<ActionSheet, ActionSheetDelegate>;

std::shared_ptr<ActionSheet> ActionSheet::create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    auto sheet = std::make_shared<ActionSheet>();
    sheet->m_title = std::move(title);
    sheet->m_delegate = std::move(delegate);
    if (destructiveButtonTitle) {
        sheet->m_destructiveButtonIndex = 0;
        sheet->m_buttonTitles.push_back(std::move(*destructiveButtonTitle));
    }
    for (auto& other : otherButtonTitles)
        sheet->m_buttonTitles.push_back(std::move(other));
    if (cancelButtonTitle) {
        // The count before the push is the index the cancel button gets: a destructive button and
        // two others take 0 to 2, so cancel is 3. Without a title the index stays -1.
        sheet->m_cancelButtonIndex = sheet->numberOfButtons();
        sheet->m_buttonTitles.push_back(std::move(*cancelButtonTitle));
    }
    return sheet;
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    PLATFORM_PARAMETER_ASSERT(view != nullptr);
    m_view = view;
    // Showing a visible sheet again changes its view but does not hold it twice.
    if (m_isVisible)
        return;
    m_isVisible = true;
    ShownSheets::hold(sharedAs<ActionSheet>(), m_delegate.lock());
}

void ActionSheet::answerWithButtonIndex(int index)
{
    PLATFORM_ASSERT(m_isVisible, "An action sheet that is not shown cannot be answered");
    if (index < 0 || index >= numberOfButtons())
        Exception::raise(NSRangeException, "Button index %d beyond bounds [0 .. %d]", index, numberOfButtons() - 1);
    // Releasing the sheet below may drop its last other owner, while the dismissal call still
    // needs it.
    auto keepAlive = sharedAs<ActionSheet>();
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetClickedButtonAtIndex(*this, index);
    m_isVisible = false;
    // The delegate stays held until it has heard the end.
    auto heldDelegate = ShownSheets::release(this);
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleActionSheets() { return ShownSheets::shown(); }

} // namespace platform
