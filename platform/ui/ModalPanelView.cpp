/*
 * Builds short-lived view trees that draw a shown alert or action sheet, and maps points and
 * titles back to its buttons. Each factory fills m_panel from top to bottom while a running y adds
 * up the height, and sets the panel's real frame last, once that height is known. Button i in
 * m_buttons and m_buttonTitles has to be the alert's or sheet's own button i, because answers are
 * passed on by that index.
 */
#include "platform/ui/ModalPanelView.h"

#include "platform/base/Exception.h"
#include "platform/graphics/Text.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace platform {

namespace {
    constexpr double kAlertWidth = 284;
    constexpr double kMargin = 12;
    constexpr double kButtonHeight = 43;
    constexpr double kButtonGap = 8;
    constexpr double kCornerRadius = 8;

    Color panelBlue() { return Color::fromBytes(4, 20, 66, 0.9); }
} // namespace

// Leaves m_panel null and the button lists empty; the two factories fill them, so panelFrame needs
// a view made by one of those.
ModalPanelView::ModalPanelView(const Rect& frame)
    : View(frame)
{
    // The dimmed screen under the panel.
    setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.4));
}

void ModalPanelView::addTitleAndMessage(
    const std::string& title, const std::string& message, double width, double& y, bool dark)
{
    // Empty text adds no label and leaves y alone, so an alert without a message has no gap where
    // it would be.
    auto addText = [&](const std::string& text, const Font& font, const Color& color) {
        if (text.empty())
            return;
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->setFont(font);
        label->setTextColor(color);
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        Size size = label->sizeThatFits({ width - 2 * kMargin, 0 });
        label->setFrame({ kMargin, y, width - 2 * kMargin, std::ceil(size.height) });
        m_panel->addSubview(label);
        // The height is rounded up so that the next item starts a whole number of points further
        // down: a text 17.3 high moves y by 18 + 6 = 24.
        y += std::ceil(size.height) + 6;
    };
    addText(title, Font::boldSystemFontOfSize(dark ? 17 : 14), dark ? Color::whiteColor() : Color::grayColor());
    addText(message, Font::systemFontOfSize(dark ? 16 : 13), dark ? Color::whiteColor() : Color::grayColor());
}

void ModalPanelView::addButton(const std::string& title, const Rect& frame, const Color& fill, const Color& text, bool bold)
{
    // The button is a plain View with no action of its own; a touch is matched to it by
    // buttonIndexAtPoint.
    auto button = std::make_shared<View>(frame);
    button->setBackgroundColor(fill);
    button->layer()->setCornerRadius(6);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(Color::whiteColor().colorWithAlphaComponent(0.35));
    auto label = std::make_shared<Label>(Rect { 4, 0, frame.width() - 8, frame.height() });
    label->setText(title);
    label->setFont(bold ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17));
    label->setTextColor(text);
    label->setTextAlignment(TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.6);
    button->addSubview(label);
    m_panel->addSubview(button);
    // Both lists grow together, so the order of addButton calls decides each button's index.
    m_buttons.push_back(button);
    m_buttonTitles.push_back(title);
}

std::shared_ptr<ModalPanelView> ModalPanelView::createForAlert(const std::shared_ptr<AlertView>& alert, Size screen)
{
    auto view = std::make_shared<ModalPanelView>(Rect { 0, 0, screen.width, screen.height });
    view->m_alert = alert;
    view->m_description = "alert \"" + alert->title() + "\"";
    // A 320 wide screen leaves 320 - 24 = 296, so the panel keeps its 284; a 300 wide one narrows
    // it to 276.
    double width = std::min(kAlertWidth, screen.width - 2 * kMargin);
    view->m_panel = std::make_shared<View>(Rect { 0, 0, width, 0 });
    view->m_panel->setBackgroundColor(panelBlue());
    view->m_panel->layer()->setCornerRadius(kCornerRadius);
    view->m_panel->layer()->setBorderWidth(2);
    view->m_panel->layer()->setBorderColor(Color::whiteColor().colorWithAlphaComponent(0.8));
    view->m_panel->layer()->setShadowOpacity(0.6);
    view->m_panel->layer()->setShadowOffset({ 0, 3 });
    view->m_panel->layer()->setShadowRadius(6);

    double y = 16;
    view->addTitleAndMessage(alert->title(), alert->message(), width, y, true);
    y += 6;
    // Two buttons sit side by side, the cancel button on the left; more stand one above the other
    // with the cancel button last.
    int count = alert->numberOfButtons();
    // Holds the buttons other than the cancel button, in index order; only the stacked layout
    // reads it.
    std::vector<int> order;
    for (int index = 0; index < count; ++index) {
        if (index != alert->cancelButtonIndex())
            order.push_back(index);
    }
    Color fill = Color::fromBytes(70, 90, 140);
    Color cancelFill = Color::fromBytes(40, 55, 100);
    auto add = [&](int index, const Rect& frame) {
        bool isCancel = index == alert->cancelButtonIndex();
        view->addButton(alert->buttonTitleAtIndex(index), frame, isCancel ? cancelFill : fill, Color::whiteColor(),
            isCancel);
    };
    std::vector<std::pair<int, Rect>> placed;
    if (count == 2) {
        // For a 284 wide panel this is (284 - 24 - 8) / 2 = 126 for each button.
        double half = (width - 2 * kMargin - kButtonGap) / 2;
        // Without a cancel button, button 0 goes left. With cancel index 1, button 1 goes left and
        // 1 - 1 = 0 goes right.
        int left = alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : 0;
        placed.push_back({ left, { kMargin, y, half, kButtonHeight } });
        placed.push_back({ 1 - left, { kMargin + half + kButtonGap, y, half, kButtonHeight } });
        y += kButtonHeight + kMargin;
    } else {
        if (alert->cancelButtonIndex() >= 0)
            order.push_back(alert->cancelButtonIndex());
        for (int index : order) {
            placed.push_back({ index, { kMargin, y, width - 2 * kMargin, kButtonHeight } });
            y += kButtonHeight + kButtonGap;
        }
        // The loop leaves a gap of 8 under the last button; adding 12 - 8 = 4 makes it the full
        // margin.
        y += kMargin - kButtonGap;
    }
    // Buttons are kept by index, so hit-testing answers the alert's own indexes.
    std::sort(placed.begin(), placed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // With three buttons and cancel index 0 the rows were placed as 1, 2, 0. Sorting changes only
    // the order in which they are added, so button 0 gets index 0 and still sits at the bottom.
    for (auto& [index, frame] : placed)
        add(index, frame);
    // By now y is the full height of the contents. Rounding keeps the origin on whole points; a
    // 284 wide panel on a 320 wide screen starts at x = 18.
    view->m_panel->setFrame({ std::round((screen.width - width) / 2), std::round((screen.height - y) / 2), width, y });
    view->addSubview(view->m_panel);
    return view;
}

std::shared_ptr<ModalPanelView> ModalPanelView::createForActionSheet(
    const std::shared_ptr<ActionSheet>& sheet, Size screen)
{
    auto view = std::make_shared<ModalPanelView>(Rect { 0, 0, screen.width, screen.height });
    view->m_sheet = sheet;
    view->m_description = "action sheet \"" + sheet->title() + "\"";
    double width = screen.width;
    view->m_panel = std::make_shared<View>(Rect { 0, 0, width, 0 });
    view->m_panel->setBackgroundColor(Color::fromBytes(30, 30, 36, 0.92));
    double y = 12;
    view->addTitleAndMessage(sheet->title(), {}, width, y, false);
    y += 4;
    // Sheet buttons are stacked in the sheet's own order, so loop index, list index and answer
    // index agree without sorting.
    for (int index = 0; index < sheet->numberOfButtons(); ++index) {
        bool isCancel = index == sheet->cancelButtonIndex();
        bool isDestructive = index == sheet->destructiveButtonIndex();
        // The cancel button is set apart from the one above it by 8 + 6 = 14 instead of 8.
        if (isCancel)
            y += 6;
        // Destructive is tested first, so a button that is both destructive and cancel is drawn
        // red.
        Color fill = isDestructive ? Color::fromBytes(200, 30, 30)
                                   : (isCancel ? Color::fromBytes(60, 60, 66) : Color::fromBytes(235, 235, 240));
        view->addButton(sheet->buttonTitles()[static_cast<size_t>(index)],
            { 20, y, width - 40, kButtonHeight }, fill, isDestructive || isCancel ? Color::whiteColor() : Color::blackColor(),
            true);
        y += kButtonHeight + kButtonGap;
    }
    y += kMargin;
    // The panel is y high, so starting it at screen height minus y rests its lower edge on the
    // bottom of the screen.
    view->m_panel->setFrame({ 0, screen.height - y, width, y });
    view->addSubview(view->m_panel);
    return view;
}

std::vector<std::shared_ptr<ModalPanelView>> ModalPanelView::shownPanels(Size screen)
{
    std::vector<std::shared_ptr<ModalPanelView>> panels;
    // The views are built anew on each call, so panels from two calls can't be matched by pointer.
    for (auto& sheet : ActionSheet::visibleActionSheets())
        panels.push_back(createForActionSheet(sheet, screen));
    for (auto& alert : AlertView::visibleAlerts())
        panels.push_back(createForAlert(alert, screen));
    return panels;
}

std::shared_ptr<ModalPanelView> ModalPanelView::topmostPanel(Size screen)
{
    // Alerts are asked before sheets to agree with shownPanels: the result stands for the last
    // entry of that list. Change the two together, or touches go to a panel that is not drawn on
    // top.
    if (auto alerts = AlertView::visibleAlerts(); !alerts.empty())
        return createForAlert(alerts.back(), screen);
    if (auto sheets = ActionSheet::visibleActionSheets(); !sheets.empty())
        return createForActionSheet(sheets.back(), screen);
    return nullptr;
}

Rect ModalPanelView::panelFrame() const { return m_panel->frame(); }

Rect ModalPanelView::buttonFrame(int index) const
{
    // A bad index gives an empty rectangle here, while answerWithButtonIndex raises for the same
    // index.
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return {};
    // Button frames are relative to m_panel. This view starts at 0, 0 and has the screen's size,
    // so converting to it gives screen coordinates.
    return m_buttons[static_cast<size_t>(index)]->convertRectToView(
        m_buttons[static_cast<size_t>(index)]->bounds(), this);
}

int ModalPanelView::buttonIndexAtPoint(Point point) const
{
    for (int index = 0; index < static_cast<int>(m_buttons.size()); ++index) {
        if (buttonFrame(index).contains(point))
            return index;
    }
    return -1;
}

int ModalPanelView::buttonIndexWithTitle(const std::string& title) const
{
    auto found = std::find(m_buttonTitles.begin(), m_buttonTitles.end(), title);
    return found == m_buttonTitles.end() ? -1 : static_cast<int>(found - m_buttonTitles.begin());
}

void ModalPanelView::answerWithButtonIndex(int index)
{
    // The -1 that both lookups return for no match raises here too, so check it before passing it
    // on.
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        Exception::raise(NSRangeException, "The %@ has no button %d", m_description, index);
    // A factory sets exactly one of m_alert and m_sheet. A view made by the constructor alone has
    // neither, but it has no buttons either and has already raised above.
    if (m_alert)
        m_alert->answerWithButtonIndex(index);
    else
        m_sheet->answerWithButtonIndex(index);
}

} // namespace platform
