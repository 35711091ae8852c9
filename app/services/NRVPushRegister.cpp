/*
 * Turns a device token and a place into request addresses for the push-alert server and sends
 * them. The public calls record the token where needed, have an address built by
 * registrationAddress or deviceRemovalAddress, and hand it to send, which refuses an address with
 * an empty id. The answer comes back later in answerArrived, which needs no instance. m_lock
 * guards just the in-memory device token; the copy that outlasts the object is kept by
 * NRVSettingsService.
 */
#include "app/services/NRVPushRegister.h"

#include "app/data/NRVLocationIdentity.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/Device.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPResponse.h"
#include "platform/net/SecretMasking.h"
#include "platform/net/TransportError.h"
#include "platform/ui/AlertView.h"

namespace {

constexpr const char* kDeviceIdParameter = "id=";

// The device token is a secret of this device: the log shows the address with it masked, and
// with the platform's secret parameters masked as well.
std::string addressForLog(const std::string& address)
{
    std::string masked = address;
    // Matches the id only as the first parameter, right after the question mark, which is where
    // both address builders put it. In "write?id=01ab&locations=" the start moves four characters
    // on from the "?" to the "0", and "01ab" becomes "***". Moving the id elsewhere in an address
    // would leave the token readable in the log.
    auto start = masked.find(std::string("?") + kDeviceIdParameter);
    if (start != std::string::npos) {
        start += 1 + std::char_traits<char>::length(kDeviceIdParameter);
        // With no further parameter the mask runs to the end of the address.
        auto end = masked.find('&', start);
        masked.replace(start, (end == std::string::npos ? masked.size() : end) - start, "***");
    }
    return platform::maskSecretsInAddress(masked);
}

void showAlert(const std::string& message)
{
    if (!NRVMasterService::sharedInstance()->diagnosticModeEnabled())
        return;
    platform::AlertView::create(NRVPushRegister::kPushNotificationsAlertTitle, message, {}, std::string("OK"))->show();
}

} // namespace

std::shared_ptr<NRVPushRegister> NRVPushRegister::sharedInstance()
{
    return platform::singletonMadeOnce<NRVPushRegister>([] { return std::make_shared<NRVPushRegister>(); });
}

// Each byte gives its high four bits first, so 0x01 0xab becomes "01ab" and a leading zero is
// kept. Empty data gives an empty string, which is not the same answer as no token.
std::optional<std::string> NRVPushRegister::transformDeviceId(const std::optional<platform::Value::Data>& token)
{
    if (!token)
        return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(token->size() * 2);
    for (uint8_t byte : *token) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

// Answers a copy made under the lock, so the caller can use it while another thread sets a new
// token.
std::optional<platform::Value::Data> NRVPushRegister::deviceID() const
{
    std::lock_guard lock(m_lock);
    return m_deviceID;
}

void NRVPushRegister::setDeviceID(std::optional<platform::Value::Data> token)
{
    std::lock_guard lock(m_lock);
    m_deviceID = std::move(token);
}

bool NRVPushRegister::enterpriseBuild() const { return !NRVSettingsService::sharedInstance()->productionApplication(); }

// Nothing comes back when the Info.plist entry is missing, is not an array or is empty, and the
// address builders then answer nothing as well.
std::optional<std::string> NRVPushRegister::serverAddress() const
{
    auto servers = NRVMainBundle::objectForInfoDictionaryKey(className());
    if (!servers || !servers->isArray() || !servers->size())
        return std::nullopt;
    // Diagnostic mode points the registrations at the staging server when there is one.
    size_t index = NRVMasterService::sharedInstance()->diagnosticModeEnabled() && servers->size() > 1 ? 1 : 0;
    auto address = servers->at(index).stringValue();
    // The request paths start with their own slash, so one at the end of the configured address is
    // dropped to avoid a double one.
    if (address && !address->empty() && address->back() == '/')
        address->pop_back();
    return address;
}

// A tablet has a name of its own only for removals, and there the enterprise mark is ignored. Its
// registrations use the phone names: kind 1 on a tablet with a production build gives
// IPHONE-POLLEN to register and IPAD-POLLEN to remove.
std::string NRVPushRegister::platformParameter(int kind, bool isRemoval) const
{
    bool isPollen = kind != 0;
    if (isRemoval && platform::Device::userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        return isPollen ? "&platform=IPAD-POLLEN" : "&platform=IPAD";
    std::string name = enterpriseBuild() ? "IPHONEENT" : "IPHONE";
    return "&platform=" + name + (isPollen ? "-POLLEN" : "");
}

std::optional<std::string> NRVPushRegister::registrationAddress(
    const std::optional<platform::Value::Data>& token, const NRVLocationIdentity& place, int kind, bool isRemoval) const
{
    auto server = serverAddress();
    auto deviceId = transformDeviceId(token);
    if (!server)
        return std::nullopt;
    auto version = NRVMainBundle::stringForInfoDictionaryKey(kNRVPushRegistrationVersionKey).value_or("");
    // Registering and removing a place share the same path; the "!" before the key is what marks a
    // registration. Key USGA0028 of type 1 gives "locations=!USGA0028:1:US" to register and the
    // same without "!" to remove. A missing token leaves "id=" empty, which send looks for.
    return *server
        + platform::format("/tolk/xml/push/write?id=%@", platform::percentEscapeURIComponent(deviceId.value_or("")))
        + platform::format(isRemoval ? "&locations=%@:%d:US" : "&locations=!%@:%d:US",
            platform::percentEscapeURIComponent(place.key().value_or("")), place.type())
        + "&alerts=*&locale=en_US" + platform::format("&version=%@", platform::percentEscapeURIComponent(version))
        + platformParameter(kind, isRemoval);
}

std::optional<std::string> NRVPushRegister::deviceRemovalAddress(
    const std::optional<platform::Value::Data>& token) const
{
    auto server = serverAddress();
    if (!server)
        return std::nullopt;
    auto deviceId = transformDeviceId(token);
    auto version = NRVMainBundle::stringForInfoDictionaryKey(kNRVPushRegistrationVersionKey).value_or("");
    bool isTablet = platform::Device::userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    // Names no place and no kind, and takes the platform from the idiom alone, without the
    // enterprise or pollen variants.
    return *server
        + platform::format("/tolk/xml/push/delete?id=%@", platform::percentEscapeURIComponent(deviceId.value_or("")))
        + platform::format("&version=%@", platform::percentEscapeURIComponent(version))
        + (isTablet ? "&platform=IPAD" : "&platform=IPHONE");
}

void NRVPushRegister::registerDeviceForLocationType(
    const std::optional<platform::Value::Data>& token, const std::shared_ptr<NRVLocationIdentity>& place, int kind)
{
    // Both copies of the token are updated before the place is checked, so a call without a usable
    // place still records it. A call without a token clears both.
    setDeviceID(token);
    NRVSettingsService::sharedInstance()->setApnDeviceToken(token);
    if (!place || place->type() == NRVLocationIdentity::kTypeEmpty)
        return;
    if (auto address = registrationAddress(token, *place, kind, false))
        send(*address);
}

void NRVPushRegister::removeLocationForDeviceType(
    const std::shared_ptr<NRVLocationIdentity>& place, const std::optional<platform::Value::Data>& token, int kind)
{
    // Only the stored setting follows the token here; deviceID keeps what the last registration or
    // setDeviceID gave it.
    NRVSettingsService::sharedInstance()->setApnDeviceToken(token);
    if (!place || place->type() == NRVLocationIdentity::kTypeEmpty)
        return;
    if (auto address = registrationAddress(token, *place, kind, true))
        send(*address);
}

void NRVPushRegister::removeDevice(const std::optional<platform::Value::Data>& token)
{
    if (auto address = deviceRemovalAddress(token))
        send(*address);
}

void NRVPushRegister::send(const std::string& address)
{
    // Relies on the id being followed by another parameter. It catches a missing token and one of
    // zero bytes alike, since both leave nothing between "=" and "&".
    if (address.find("?id=&") != std::string::npos) {
        // Without a token the server would file the place under an empty device.
        platform::log("---[ Push Notification ]--- no device token; nothing sent");
        return;
    }
    auto url = platform::URL::create(address);
    if (!url) {
        platform::logFormat("---[ Push Notification ]--- not a valid address: %@", addressForLog(address));
        return;
    }
    platform::logFormat("---[ Push Notification ]--- %@", addressForLog(address));
    // Each exchange keeps its own body, so answers that overlap are logged whole.
    platform::HTTPClient::shared()->send(platform::HTTPRequest(*url), &NRVPushRegister::answerArrived);
}

void NRVPushRegister::answerArrived(const platform::HTTPResult& result)
{
    // Only a transport error counts as a failure. The HTTP status is not looked at, so an answer
    // with status 500 is logged as succeeded together with its body.
    if (result.error) {
        platform::logFormat(
            "Connection failed! Error - %@ %@", result.error->localizedDescription(),
            addressForLog(result.error->failingURL()));
        showAlert(platform::format("Failed:\n%@", result.error->localizedDescription()));
        return;
    }
    platform::logFormat("Succeeded! Received %d bytes of data", static_cast<int>(result.body.size()));
    platform::logFormat("Response:\n%@", result.body);
    showAlert(platform::format("Succeeded:\n%@", result.body));
}
