/*
 * Keeps a stack of navigation items and turns the top two into subviews: title, prompt, side
 * buttons and back button. A change to the stack updates m_items, then runs adoptItems to correct
 * the items' links to their bar, then rebuildItemViews, which drops the old views, adds new ones
 * and lays them out. Pushes and pops ask the delegate first and tell it afterwards, while
 * setItemsAnimated does neither. When one of the two shown items changes, navigationItemDidChange
 * repeats the rebuild.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/base/Exception.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/NavigationItem.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
    constexpr double kSideMargin = 5;
    constexpr double kPromptHeight = 13;
}

NavigationBar::NavigationBar()
    : View(Rect { 0, 0, 320, kHeight })
{
    setUp();
}

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame)
{
    setUp();
}

// Both constructors end here. The two labels are made once and kept for the bar's life;
// rebuildItemViews only attaches and detaches them.
void NavigationBar::setUp()
{
    registerOutlet("delegate", m_delegate);
    // Items from a layout are collected apart from m_items, so that awakeFromNib can put them
    // through setItems, which links them and builds their views.
    registerOutlet("items", m_layoutItems);
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(Font::boldSystemFontOfSize(20));
    m_titleLabel->setTextColor(Color::whiteColor());
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncateTail);
    // A title a little wider than the room between the buttons is set smaller before it is cut.
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumScaleFactor(0.7);
    m_promptLabel = std::make_shared<Label>();
    m_promptLabel->setFont(Font::systemFontOfSize(11));
    m_promptLabel->setTextColor(Color::whiteColor());
    m_promptLabel->setTextAlignment(TextAlignment::Center);
    m_promptLabel->setBackgroundColor(Color::clearColor());
}

// Call this after m_items holds the new stack. Going from A, B to A, C unlinks B and links A and
// C. An item that already points to another bar keeps that link.
void NavigationBar::adoptItems(const std::vector<std::shared_ptr<NavigationItem>>& previous)
{
    for (auto& item : previous) {
        if (item->navigationBar().get() == this && std::find(m_items.begin(), m_items.end(), item) == m_items.end())
            item->setNavigationBar({});
    }
    std::weak_ptr<NavigationBar> weakThis = sharedAs<NavigationBar>();
    for (auto& item : m_items)
        item->setNavigationBar(weakThis);
}

void NavigationBar::navigationItemDidChange(NavigationItem& item)
{
    if (item.navigationBar().get() != this)
        return;
    // In a stack A, B, C a change to A shows nowhere, but one to B matters because B can name the
    // back button.
    if (topItem().get() == &item || backItem().get() == &item)
        rebuildItemViews();
}

void NavigationBar::awakeFromNib()
{
    // The exchange empties the collected list, so the items are handed over once. An empty list
    // leaves items set by code in place.
    if (!m_layoutItems.empty())
        setItems(std::exchange(m_layoutItems, {}));
}

void NavigationBar::setItemsAnimated(std::vector<std::shared_ptr<NavigationItem>> items, bool)
{
    // The old stack is kept aside because adoptItems has to find the items that are no longer in
    // the new one. The change takes effect at once, whatever the animated flag says.
    auto previous = std::exchange(m_items, std::move(items));
    adoptItems(previous);
    rebuildItemViews();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const { return m_items.empty() ? nullptr : m_items.back(); }

std::shared_ptr<NavigationItem> NavigationBar::backItem() const
{
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
}

void NavigationBar::pushNavigationItemAnimated(const std::shared_ptr<NavigationItem>& item, bool)
{
    PLATFORM_PARAMETER_ASSERT(item != nullptr);
    // Holds the bar alive in case a delegate call lets go of its last other owner.
    auto self = sharedAs<NavigationBar>();
    auto delegate = m_delegate.lock();
    // A refusal returns before anything has changed. The delegate is locked once, so the one that
    // was asked is also the one told afterwards.
    if (delegate && !delegate->navigationBarShouldPushItem(*this, *item))
        return;
    m_items.push_back(item);
    adoptItems({});
    rebuildItemViews();
    if (delegate)
        delegate->navigationBarDidPushItem(*this, *item);
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool)
{
    // This strong reference keeps the item alive after it leaves m_items, for the delegate call
    // and the return value.
    auto item = topItem();
    if (!item)
        return nullptr;
    auto self = sharedAs<NavigationBar>();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->navigationBarShouldPopItem(*this, *item))
        return nullptr;
    // Removes whichever item is last by now, so the delegate must not change the bar's items while
    // it is being asked. NavigationController puts its own update off for this reason.
    m_items.pop_back();
    adoptItems({ item });
    rebuildItemViews();
    if (delegate)
        delegate->navigationBarDidPopItem(*this, *item);
    return item;
}

void NavigationBar::tapBackButton()
{
    // A tap can't remove the last item, whereas popNavigationItemAnimated called directly can.
    if (m_items.size() < 2 || topItem()->hidesBackButton())
        return;
    popNavigationItemAnimated(true);
}

void NavigationBar::rebuildItemViews()
{
    // Title views and bar item views may belong to the items, so one that has meanwhile moved to
    // another superview is left there.
    for (auto view : { std::shared_ptr<View>(m_backButton), m_titleView, m_leftView, m_rightView }) {
        if (view && view->superview().get() == this)
            view->removeFromSuperview();
    }
    m_backButton.reset();
    m_titleView.reset();
    m_leftView.reset();
    m_rightView.reset();
    for (auto& label : { m_titleLabel, m_promptLabel }) {
        if (label->superview().get() == this)
            label->removeFromSuperview();
    }
    auto top = topItem();
    if (!top) {
        setNeedsDisplay();
        return;
    }
    if (top->titleView()) {
        m_titleView = top->titleView();
        addSubview(m_titleView);
    } else {
        m_titleLabel->setText(top->title());
        addSubview(m_titleLabel);
    }
    if (!top->prompt().empty()) {
        m_promptLabel->setText(top->prompt());
        addSubview(m_promptLabel);
    }
    m_leftView = makeViewForBarButtonItem(top->leftBarButtonItem());
    // A left bar button item takes the place of the back button, so at most one of m_leftView and
    // m_backButton is set.
    if (!m_leftView && !top->hidesBackButton()) {
        if (auto back = backItem()) {
            auto backBarItem = back->backBarButtonItem();
            // A back bar button item wins over the lower item's title even when its own title is
            // empty, and the button then reads "Back".
            std::string title = backBarItem ? backBarItem->title() : back->title();
            m_backButton = std::make_shared<Button>();
            m_backButton->setTitleForState(title.empty() ? std::string("Back") : title, ControlStateNormal);
            applyBarItemTitleLook(*m_backButton);
            // A fitted width of 24 gives 44 and is raised to 50; one of 60 gives 80.
            m_backButton->setFrame({ 0, 0, std::max(50.0, m_backButton->sizeThatFits({}).width + 20), 30 });
            if (auto image = Appearance::resolve(BarButtonItem::staticClassName(), {})
                                 .backButtonBackgroundImageForStateBarMetrics(ControlStateNormal, BarMetrics::Default))
                m_backButton->setBackgroundImageForState(image, ControlStateNormal);
            applyBorderedBarItemLook(*m_backButton, true, m_tintColor);
            // The bar owns the button, and the button's action would own the bar if it captured a
            // strong pointer, so neither would be freed.
            std::weak_ptr<NavigationBar> weakThis = sharedAs<NavigationBar>();
            m_backButton->addTargetActionForControlEvents(
                m_backButton,
                [weakThis](const std::shared_ptr<Control>&) {
                    if (auto self = weakThis.lock())
                        self->tapBackButton();
                },
                ControlEventTouchUpInside);
            addSubview(m_backButton);
        }
    } else if (m_leftView) {
        addSubview(m_leftView);
    }
    m_rightView = makeViewForBarButtonItem(top->rightBarButtonItem());
    if (m_rightView)
        addSubview(m_rightView);
    // Laid out right away, so the frames are correct as soon as a push, pop or setItems returns.
    layoutSubviews();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews()
{
    auto area = bounds();
    // A prompt takes a line at the top; the buttons and the title share what is left below it.
    double top = 0;
    // Having this bar as superview is the sign that the prompt is in use, since rebuildItemViews
    // detaches the label otherwise.
    if (m_promptLabel->superview().get() == this) {
        m_promptLabel->setFrame({ kSideMargin, 1, std::max(0.0, area.width() - 2 * kSideMargin), kPromptHeight });
        top = 1 + kPromptHeight;
    }
    // In a 44 high bar the middle is 22; with a prompt top is 14, and it moves down to (14 + 44) /
    // 2 = 29.
    double midY = (top + area.maxY()) / 2;
    double left = kSideMargin;
    double right = area.maxX() - kSideMargin;
    // Each placed view moves left or right inwards, so both sides must be placed before room is
    // worked out. In a 320 wide bar a 60 wide back button makes left 70, a 50 wide right button
    // makes right 260, and room is 190.
    auto place = [&](const std::shared_ptr<View>& view, bool atLeft) {
        if (!view)
            return;
        auto size = view->frame().size;
        double x = atLeft ? left : right - size.width;
        view->setFrame({ x, midY - size.height / 2, size.width, size.height });
        if (atLeft)
            left = x + size.width + kSideMargin;
        else
            right = x - kSideMargin;
    };
    place(m_backButton ? m_backButton : m_leftView, true);
    place(m_rightView, false);
    double room = std::max(0.0, right - left);
    // Centred on the bar while that leaves both buttons clear, else moved just clear of the one it
    // would cover; a title wider than the room is shortened to it.
    auto titleX
        = [&](double width) { return std::clamp(area.midX() - width / 2, left, std::max(left, right - width)); };
    // With left 70 and right 260, a 186 wide title would be centred at x = 160 - 93 = 67 and is
    // moved to 70. The inner max in titleX keeps the upper bound from falling below left, which
    // std::clamp requires.
    if (m_titleView) {
        // A title view wider than the room between the buttons is narrowed to it.
        auto size = m_titleView->frame().size;
        size.width = std::min(size.width, room);
        m_titleView->setFrame({ titleX(size.width), midY - size.height / 2, size.width, size.height });
    } else {
        // Rounding up keeps a fraction of a point from cutting the title short.
        double width = std::min(std::ceil(m_titleLabel->sizeThatFits({}).width), room);
        m_titleLabel->setFrame({ titleX(width), top, width, area.height() - top });
    }
}

void NavigationBar::drawRect(BitmapContext& context, const Rect&)
{
    // A background image replaces the drawn background altogether, so the tint colour has no
    // effect on it.
    if (auto image = resolvedStyle().backgroundImageForBarMetrics(BarMetrics::Default)) {
        context.drawImage(*image, bounds());
        return;
    }
    drawBarBackground(context, bounds(), m_tintColor);
}

bool NavigationBar::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key != "tintColor")
        return View::setLayoutProperty(key, value, coder);
    setTintColor(coder.colorValue(value));
    return true;
}

} // namespace platform
