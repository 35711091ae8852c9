/*
 * Offers a list of activities in a panel of buttons and reports the outcome to a completion
 * handler. loadView builds a button for each offered type; a tap leads to chooseActivity or
 * cancel, and both end in finish, which lets one outcome through. Exclusions and the handler
 * should be set before the sheet is shown, since the buttons are made once from the list of that
 * moment.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/intl/Screen.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<ActivityViewController> ActivityViewController::create(
    std::vector<Item> activityItems, std::vector<std::string> applicationActivities)
{
    auto sheet = std::make_shared<ActivityViewController>();
    sheet->m_activityItems = std::move(activityItems);
    sheet->m_applicationActivities = std::move(applicationActivities);
    return sheet;
}

const std::vector<std::string>& ActivityViewController::builtInActivityTypes()
{
    static const std::vector<std::string> types { ActivityTypeMessage, ActivityTypeMail, ActivityTypePostToFacebook,
        ActivityTypePostToTwitter, ActivityTypePostToWeibo, ActivityTypePrint, ActivityTypeCopyToPasteboard,
        ActivityTypeAssignToContact, ActivityTypeSaveToCameraRoll };
    return types;
}

std::vector<std::string> ActivityViewController::offeredActivityTypes() const
{
    std::vector<std::string> offered;
    for (const auto& type : builtInActivityTypes()) {
        if (std::find(m_excludedActivityTypes.begin(), m_excludedActivityTypes.end(), type)
            == m_excludedActivityTypes.end())
            offered.push_back(type);
    }
    // Exclusions apply to the built-in types alone. With mail excluded and one application
    // activity, the list has eight built-in types followed by that one, even if its name is also
    // among the exclusions.
    offered.insert(offered.end(), m_applicationActivities.begin(), m_applicationActivities.end());
    return offered;
}

std::string ActivityViewController::titleForActivityType(const std::string& type)
{
    static const std::vector<std::pair<std::string, std::string>> titles { { ActivityTypeMessage, "Message" },
        { ActivityTypeMail, "Mail" }, { ActivityTypePostToFacebook, "Facebook" },
        { ActivityTypePostToTwitter, "Twitter" }, { ActivityTypePostToWeibo, "Weibo" }, { ActivityTypePrint, "Print" },
        { ActivityTypeCopyToPasteboard, "Copy" }, { ActivityTypeAssignToContact, "Assign to Contact" },
        { ActivityTypeSaveToCameraRoll, "Save to Camera Roll" } };
    for (const auto& [known, title] : titles) {
        if (known == type)
            return title;
    }
    return type;
}

void ActivityViewController::loadView()
{
    constexpr double kMargin = 20;
    constexpr double kButtonHeight = 40;
    constexpr double kButtonGap = 6;
    constexpr double kCancelGap = 14;

    // The sheet covers the whole screen: the dimmed part above the panel keeps the touches from
    // the screen under it, as the phone's does.
    setWantsFullScreenLayout(true);
    auto screen = Screen::bounds();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    root->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.4));
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    // The panel has its final width before buttons go in, so the later change of frame alters its
    // height and position but does not stretch the flexible-width buttons.
    auto panel = std::make_shared<View>(Rect { 0, 0, screen.width, 0 });
    panel->setBackgroundColor(Color::fromBytes(30, 30, 36));
    panel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    // The sheet owns the panel, which holds the buttons and their actions. A strong reference to
    // the sheet in those actions would form a cycle and keep it alive for good.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    double y = kMargin;
    // This helper captures y and the panel by reference, so it is usable only during loadView. The
    // action it installs outlives the call and therefore captures by value.
    auto addButton = [&](const std::string& title, const std::string& identifier, bool isCancel,
                         std::function<void(ActivityViewController&)> action) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({ kMargin, y, screen.width - 2 * kMargin, kButtonHeight });
        button->setTitleForState(title, ControlStateNormal);
        button->setTitleColorForState(isCancel ? Color::whiteColor() : Color::blackColor(), ControlStateNormal);
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(17));
        button->setBackgroundColor(isCancel ? Color::fromBytes(60, 60, 66) : Color::fromBytes(235, 235, 240));
        button->layer()->setCornerRadius(6);
        button->setAccessibilityIdentifier(identifier);
        button->setAutoresizingMask(AutoresizingFlexibleWidth);
        button->addTargetActionForControlEvents(weakSelf,
            [weakSelf, action = std::move(action)](const std::shared_ptr<Control>&) {
                if (auto self = std::dynamic_pointer_cast<ActivityViewController>(weakSelf.lock()))
                    action(*self);
            },
            ControlEventTouchUpInside);
        panel->addSubview(button);
        y += kButtonHeight + kButtonGap;
    };
    for (const auto& type : offeredActivityTypes()) {
        // The tap goes through chooseActivity, which checks the offer again, so a type excluded
        // after the view was loaded is refused although its button is still there.
        addButton(titleForActivityType(type), "activity:" + type, false,
            [type](ActivityViewController& sheet) { sheet.chooseActivity(type, true); });
    }
    // addButton leaves y one button gap below the last button, and this swaps that gap for the
    // wider one before Cancel. With two activities y goes 20, 66, 112, then 120 for Cancel; after
    // it 166, and the bottom margin makes 180.
    y += kCancelGap - kButtonGap;
    addButton("Cancel", "activity:cancel", true, [](ActivityViewController& sheet) { sheet.cancel(); });
    y += kMargin - kButtonGap;
    // A sheet with more activities than the screen holds keeps its Cancel button on screen.
    double height = std::min(y, screen.height);
    panel->setFrame({ 0, screen.height - height, screen.width, std::round(height) });
    root->addSubview(panel);
    m_sheetView = panel;
    setView(root);
}

bool ActivityViewController::chooseActivity(const std::string& type, bool completed)
{
    auto offered = offeredActivityTypes();
    if (std::find(offered.begin(), offered.end(), type) == offered.end())
        return false;
    return finish(type, completed);
}

bool ActivityViewController::cancel() { return finish(std::nullopt, false); }

bool ActivityViewController::finish(std::optional<std::string> type, bool completed)
{
    // A second tap while the sheet is still closing ends here, so the handler cannot run twice.
    if (m_finished)
        return false;
    m_finished = true;
    auto handler = std::move(m_completionHandler);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly. The sheet
    // then no longer holds what the handler captured, which may include the sheet itself.
    m_completionHandler = nullptr;
    auto finished = [handler = std::move(handler), type = std::move(type), completed] {
        if (handler)
            handler(type, completed);
    };
    // A presented sheet hands the handler to the dismissal as its completion; one that is not
    // presented has nothing to dismiss and runs it before finish returns.
    if (presentingViewController())
        dismissViewControllerAnimatedCompletion(true, std::move(finished));
    else
        finished();
    return true;
}

std::shared_ptr<ActivityViewController> ActivityViewController::presentedBy(const ViewController& controller)
{
    // The result is null both when nothing is presented and when the presented controller is of
    // another kind.
    return std::dynamic_pointer_cast<ActivityViewController>(controller.presentedViewController());
}

} // namespace platform
