#include "platform/ui/ActivityViewController.h"

#include <algorithm>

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
    offered.insert(offered.end(), m_applicationActivities.begin(), m_applicationActivities.end());
    return offered;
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
    if (m_finished)
        return false;
    m_finished = true;
    auto handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    auto finished = [handler = std::move(handler), type = std::move(type), completed] {
        if (handler)
            handler(type, completed);
    };
    if (presentingViewController())
        dismissViewControllerAnimatedCompletion(true, std::move(finished));
    else
        finished();
    return true;
}

std::shared_ptr<ActivityViewController> ActivityViewController::presentedBy(const ViewController& controller)
{
    return std::dynamic_pointer_cast<ActivityViewController>(controller.presentedViewController());
}

} // namespace platform
