/*
 * Presents the system share sheet and turns its outcome into beacons. The completion handler maps
 * the chosen activity to a service name and joins it with the subject: mail for "tropical-image"
 * sends "share:email-tropical-image".
 */
#include "app/features/storms/NRVShareSheet.h"

#include "app/beacons/NRVBeaconService.h"

#include <array>
#include <utility>

namespace NRVShareSheet {

const std::vector<std::string>& excludedActivityTypes()
{
    static const std::vector<std::string> types { platform::ActivityTypePostToWeibo,
        platform::ActivityTypeCopyToPasteboard, platform::ActivityTypeAssignToContact, platform::ActivityTypePrint,
        platform::ActivityTypeSaveToCameraRoll };
    return types;
}

std::optional<std::string> beaconForActivity(const std::string& activityType, const std::string& subject)
{
    static const std::array<std::pair<const char*, const char*>, 4> services { {
        { platform::ActivityTypePostToFacebook, "facebook" },
        { platform::ActivityTypePostToTwitter, "twitter" },
        { platform::ActivityTypeMail, "email" },
        { platform::ActivityTypeMessage, "sms" },
    } };
    // Activity types are compared by their text; one that is not in the table gives no beacon,
    // though it can still be completed.
    for (auto& [type, service] : services) {
        if (activityType == type)
            return std::string("share:") + service + "-" + subject;
    }
    return std::nullopt;
}

void present(platform::ViewController& presenter, std::vector<platform::ActivityViewController::Item> items,
    const std::string& subject)
{
    auto sheet = platform::ActivityViewController::create(std::move(items), {});
    sheet->setExcludedActivityTypes(excludedActivityTypes());
    // The subject is captured by copy because the handler runs after present has returned.
    sheet->setCompletionHandler([subject](const std::optional<std::string>& activityType, bool completed) {
        auto beacons = NRVBeaconService::sharedInstance();
        if (activityType) {
            if (auto beacon = beaconForActivity(*activityType, subject))
                beacons->emitBeacon(*beacon);
        }
        // This test is separate from the one above, so choosing mail and then abandoning it sends
        // the mail beacon first and the cancel beacon second.
        if (!completed)
            beacons->emitBeacon(kCancelBeacon);
    });
    presenter.presentViewControllerAnimatedCompletion(sheet, true);
}

} // namespace NRVShareSheet
