#pragma once

#include "platform/ui/AdError.h"
#include "platform/ui/AdSize.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AdBannerViewDelegate;
class AdCustomEventBanner;
class AdCustomEventBannerDelegate;
class AdRequest;
class ViewController;

// The ad-network kit's banner view. This build talks to no ad network: a load is only recorded, so
// tests can see every banner the program asked for (and that none is asked for while ads are off),
// and a test answers for the network through `receiveAd` and `failToReceiveAd`.
class AdBannerView : public View {
    PLATFORM_OBJECT(AdBannerView, View)
public:
    struct RecordedLoad {
        std::weak_ptr<AdBannerView> banner;
        std::string adUnitID;
        std::shared_ptr<AdRequest> request;
    };

    AdBannerView();
    explicit AdBannerView(AdSize); // initWithAdSize:

    AdSize adSize() const { return m_adSize; }
    std::string adUnitID() const;
    void setAdUnitID(std::string); // setAdUnitID:
    std::shared_ptr<AdBannerViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<AdBannerViewDelegate>); // setDelegate:
    std::shared_ptr<ViewController> rootViewController() const;
    void setRootViewController(std::weak_ptr<ViewController>); // setRootViewController:

    void loadRequest(std::shared_ptr<AdRequest>); // loadRequest:
    std::shared_ptr<AdRequest> lastRequest() const;

    // The network's answers, for tests: the delegate hears them as the kit would report them.
    void receiveAd();
    void failToReceiveAd(const Error&);

    // Every load since the last reset of the singletons, oldest first.
    static std::vector<RecordedLoad> recordedLoads();

    // How the ad server answers the next load of an ad unit, as a test or a script says. The answer
    // arrives on a later turn of the main queue, never inside the load call; a load with no answer
    // set hears nothing.
    struct ServerAnswer {
        enum class Kind { CustomEvent, Failure };
        Kind kind { Kind::Failure };
        std::string className;
        std::optional<std::string> serverParameter;
        std::optional<std::string> label;
        Error error;

        static ServerAnswer customEvent(
            std::string className, std::optional<std::string> serverParameter, std::optional<std::string> label);
        static ServerAnswer failure(Error);
    };
    static void setAnswerForNextLoadOfAdUnit(const std::string& adUnitID, ServerAnswer);

    // The custom-event classes the kit may create, by the name the ad server gives; a name not on
    // this list fails that ad. Nothing is ever made through the class registry by a served name.
    using CustomEventFactory = std::function<std::shared_ptr<AdCustomEventBanner>()>;
    static void allowCustomEventClass(const std::string& className, CustomEventFactory);
    // Clicks that custom events reported since the last reset of the singletons.
    static size_t customEventClickCount();
    // The custom event that answered this banner's last load, kept while the banner lives.
    std::shared_ptr<AdCustomEventBanner> customEvent() const;

private:
    AdSize m_adSize { kAdSizeBanner };
    mutable std::mutex m_lock;
    std::string m_adUnitID;
    std::weak_ptr<AdBannerViewDelegate> m_delegate;
    std::weak_ptr<ViewController> m_rootViewController;
    std::shared_ptr<AdRequest> m_lastRequest;
    std::shared_ptr<AdCustomEventBanner> m_customEvent;
    std::shared_ptr<AdCustomEventBannerDelegate> m_customEventRelay;

    void answer(const ServerAnswer&);
};

} // namespace platform
