#pragma once

#include "app/features/lumo/LumoDataSource.h"
#include "platform/net/FormRequest.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The client of the community-media service: members sign in and register through its SOAP
// endpoint, list their media and upload photos and videos through its REST interface. Listed
// media become stored assets; every result goes to the data-source delegate.
//
// Credentials (passwords, the member's token, the developer key) travel only to https addresses,
// and never reach the log.
class KickAppsDataSource : public LumoDataSource, public platform::FormRequestDelegate {
    PLATFORM_OBJECT(KickAppsDataSource, LumoDataSource)
public:
    // The deployment values, one Info.plist setting each.
    struct Configuration {
        std::string soapEndpoint;
        std::string servicesNamespace;
        std::string schemaNamespace;
        std::string restBaseURL;
        std::string mediaImageBaseURL;
        std::string photoSiteURL;
        std::string affiliateKey;
        std::string affiliateUserName;
        std::string affiliateEmail;
        std::string affiliateSiteName;
        std::string siteID;
        std::string developerKey;

        static Configuration fromInfoPlist();
    };

    static constexpr const char* kSOAPEndpointKey = "NRVKickappsSOAPEndpoint";
    static constexpr const char* kServicesNamespaceKey = "NRVKickappsServicesNamespace";
    static constexpr const char* kSchemaNamespaceKey = "NRVKickappsSchemaNamespace";
    static constexpr const char* kRESTBaseURLKey = "NRVKickappsRESTBaseURL";
    static constexpr const char* kMediaImageBaseURLKey = "NRVKickappsMediaImageBaseURL";
    static constexpr const char* kPhotoSiteURLKey = "NRVKickappsPhotoSiteURL";
    static constexpr const char* kAffiliateKeyKey = "NRVKickappsAffiliateKey";
    static constexpr const char* kAffiliateUserNameKey = "NRVKickappsAffiliateUserName";
    static constexpr const char* kAffiliateEmailKey = "NRVKickappsAffiliateEmail";
    static constexpr const char* kAffiliateSiteNameKey = "NRVKickappsAffiliateSiteName";
    static constexpr const char* kSiteIDKey = "NRVKickappsSiteID";
    static constexpr const char* kDeveloperKeyKey = "NRVKickappsDeveloperKey";

    static constexpr double kSOAPTimeout = 1;
    static constexpr double kMediaListTimeout = 1;
    static constexpr int kDefaultAmount = 20;
    static constexpr const char* kUserAssetQueueLabel = "com.norvane.userassetqueue";
    static constexpr const char* kSOAPContentType = "text/xml; charset=utf-8";
    static constexpr const char* kHandlerSelectorKey = "handlerSelector";
    static constexpr const char* kHandleUploadMediaSelector = "handleUploadMedia:";
    static constexpr const char* kCreatedAtFormat = "dd MMM yyyy HH:mm:ss zzz";

    static std::shared_ptr<KickAppsDataSource> sharedInstance();

    // Reads its configuration from the Info.plist when it first needs it: the service's addresses
    // may be values that are made only when they are first read.
    KickAppsDataSource();

    const Configuration& configuration() const;
    void setConfiguration(Configuration);

    // The SOAP request of sign-in ("signInRegisterUser") or registration ("registerNewUser") with
    // the member's parameters in order. Every inserted value is escaped for where it lands.
    std::string soapRequest(
        const std::string& requestName, const std::vector<std::pair<std::string, std::string>>& memberParameters) const;
    // The value of one parameter of a sign-in reply; nothing when it is missing or unterminated.
    static std::optional<std::string> replyParameter(std::string_view reply, std::string_view name);

    // Refused (reported as a failed sign-in, nothing sent) without a password.
    void loginWithUsernameAndPassword(const std::optional<std::string>& username,
        const std::optional<std::string>& password) override; // loginWithUsername:andPassword:
    void registerUser(const platform::Value::Dictionary&) override; // registerUser:
    void getUserProfile(const std::string&) override { } // getUserProfile:
    void getAssetsForUserWithStartAndAmountAssetTypeToken(const std::string& member, int start, int amount,
        const std::string& assetType,
        const std::optional<std::string>& token) override; // getAssetsForUser:withStart:andAmount:assetType:token:
    void getAssetsForUserAssetTypeToken(const std::string& member, const std::string& assetType,
        const std::optional<std::string>& token) override; // getAssetsForUser:assetType:token:
    void uploadMedia(const platform::Value::Dictionary&) override; // uploadMedia:
    void uploadMediaWithFormRequest(const platform::Value::Dictionary&); // uploadMediaWithFormRequest:
    void uploadMediaWithClient(const platform::Value::Dictionary&); // uploadMediaWithClient:

    void handleLoginXML(const std::string& reply); // handleLoginXML:
    void handleUploadMedia(const std::string& reply); // handleUploadMedia:
    // Stores the media of a list and reports them; nothing for anything but a list.
    std::optional<LumoAssetList> handleAssetData(const platform::Value&); // handleAssetData:
    std::shared_ptr<LMAsset> parseLumoDictionary(const platform::Value& item); // parseLumoDictionary:
    void handleLoginData(const platform::Value::Dictionary&); // handleLoginData:
    void handleProfileData(const platform::Value::Dictionary&); // handleProfileData:

    void requestFinished(platform::FormRequest&) override; // requestFinished:
    void requestFailed(platform::FormRequest&) override; // requestFailed:

private:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // The upload's form fields in their order.
    static Parameters uploadFields(const platform::Value::Dictionary&);
    // An address that may carry credentials: https only, else nothing (logged without values).
    std::optional<platform::URL> credentialURL(const std::string& address, const char* what) const;
    void sendSOAP(const std::string& requestName, const Parameters& memberParameters,
        std::function<void(const std::string& reply)> success);
    // The failure of a request whose failure the delegate hears as a failed sign-in.
    platform::HTTPRequestOperation::Failure loginFailure();
    // Reported on the next turn of the main queue, as an answer would be.
    void reportLoginFailedLater();
    void reportUploadFailedLater();
    std::weak_ptr<KickAppsDataSource> weakSelf();

    mutable std::mutex m_configurationLock;
    mutable std::optional<Configuration> m_configuration;
};
