#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Image;

// The kinds of activity the share sheet offers.
inline constexpr const char* ActivityTypePostToFacebook = "activity.post-to-facebook";
inline constexpr const char* ActivityTypePostToTwitter = "activity.post-to-twitter";
inline constexpr const char* ActivityTypePostToWeibo = "activity.post-to-weibo";
inline constexpr const char* ActivityTypeMessage = "activity.message";
inline constexpr const char* ActivityTypeMail = "activity.mail";
inline constexpr const char* ActivityTypePrint = "activity.print";
inline constexpr const char* ActivityTypeCopyToPasteboard = "activity.copy-to-pasteboard";
inline constexpr const char* ActivityTypeAssignToContact = "activity.assign-to-contact";
inline constexpr const char* ActivityTypeSaveToCameraRoll = "activity.save-to-camera-roll";

// The share sheet: what to share (texts and pictures), the activities it offers and, when the user
// is done with it, a completion told which activity was chosen (nothing when none was) and whether
// it completed. The user's side is played by `chooseActivity` and `cancel`.
class ActivityViewController : public ViewController {
    PLATFORM_OBJECT(ActivityViewController, ViewController)
public:
    using Item = std::variant<std::string, std::shared_ptr<Image>>;
    using CompletionHandler = std::function<void(const std::optional<std::string>& activityType, bool completed)>;

    ActivityViewController() = default;
    static std::shared_ptr<ActivityViewController> create(std::vector<Item> activityItems,
        std::vector<std::string> applicationActivities); // initWithActivityItems:applicationActivities:

    const std::vector<Item>& activityItems() const { return m_activityItems; }
    const std::vector<std::string>& applicationActivities() const { return m_applicationActivities; }
    const std::vector<std::string>& excludedActivityTypes() const { return m_excludedActivityTypes; }
    void setExcludedActivityTypes(std::vector<std::string> types) { m_excludedActivityTypes = std::move(types); }
    void setCompletionHandler(CompletionHandler handler) { m_completionHandler = std::move(handler); }

    // Every built-in activity, in the order the sheet lists them.
    static const std::vector<std::string>& builtInActivityTypes();
    // The built-in activities less the excluded ones, then the application's own.
    std::vector<std::string> offeredActivityTypes() const;

    // The user picks an offered activity, which then completes or is cancelled; the sheet closes
    // and its completion runs once. False (nothing happens) for an activity the sheet does not
    // offer or a sheet that already finished.
    bool chooseActivity(const std::string& type, bool completed);
    // The user closes the sheet without choosing.
    bool cancel();

    // The title the sheet shows for an activity: a built-in one's name, or the type itself for the
    // application's own.
    static std::string titleForActivityType(const std::string&);
    // The sheet as the phone shows it: the screen dimmed, and from the bottom a panel with one
    // button for each offered activity and a Cancel button. Each button is named for tests by
    // "activity:<type>", the last by "activity:cancel".
    void loadView() override;
    // The panel at the bottom of the screen, once the view is loaded.
    std::shared_ptr<View> sheetView() const { return m_sheetView; }

    // The share sheet the controller presents now, if any.
    static std::shared_ptr<ActivityViewController> presentedBy(const ViewController&);

private:
    bool finish(std::optional<std::string> type, bool completed);

    std::vector<Item> m_activityItems;
    std::vector<std::string> m_applicationActivities;
    std::vector<std::string> m_excludedActivityTypes;
    CompletionHandler m_completionHandler;
    bool m_finished { false };
    std::shared_ptr<View> m_sheetView;
};

} // namespace platform
