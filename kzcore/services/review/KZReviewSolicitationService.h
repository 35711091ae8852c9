#pragma once

#include "kzcore/services/KZService.h"
#include "kzcore/services/review/KZReviewSolicitationServiceStringProvider.h"
#include "platform/ui/AlertView.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Decides when to ask the user to review the application and asks with a three-answer alert:
// decline, rate, remind me later. Every start of the service (launch, return to the foreground)
// counts one use and makes one decision. The throttle "rateApp" rolls the question out, it is asked
// only while the network is reachable, and a decline or a rating ends it until the next upgrade.
class KZReviewSolicitationService : public KZService, public platform::AlertViewDelegate {
    PLATFORM_OBJECT(KZReviewSolicitationService, KZService)
public:
    static constexpr const char* kKZReviewSolicitationServiceUsageCountPropertyKey
        = "kKZReviewSolicitationServiceUsageCountPropertyKey";
    static constexpr const char* kKZReviewSolicitationServiceFirstUsePropertyKey
        = "kKZReviewSolicitationServiceFirstUsePropertyKey";
    static constexpr const char* kKZReviewSolicitationServiceRemindDatePropertyKey
        = "kKZReviewSolicitationServiceRemindDatePropertyKey";
    static constexpr const char* kKZReviewSolicitationServiceDeclinedPropertyKey
        = "kKZReviewSolicitationServiceDeclinedPropertyKey";
    // Present once the user chose to rate this version.
    static constexpr const char* kKZReviewSolicitationServiceRatedPropertyKey
        = "kKZReviewSolicitationServiceRatedPropertyKey";
    static constexpr const char* kMissingDelegate
        = "Attempt to use the Review Solicitation Service without setting a delegate.";
    static constexpr const char* kRateAppThrottle = "rateApp";

    enum Answer : int { AnswerDecline = 0, AnswerRate = 1, AnswerRemindMeLater = 2 };

    static std::shared_ptr<KZReviewSolicitationService> sharedInstance();

    KZReviewSolicitationService();
    ~KZReviewSolicitationService() override;

    std::string name() const override { return "KZ Review Solicitation Service"; }

    bool declinedToRate() const;
    void setDeclinedToRate(bool); // setDeclinedToRate:
    bool hasRated() const;
    void serviceDidStart() override;
    // Makes the decision on the low-priority global queue and returns at once; the alert, when
    // due, is shown on the main queue.
    void promptForSolicitationIfNeeded();
    void loadFromUserDefaults();
    void saveToUserDefaults();
    void showAlertView();
    void dismissAlertView();
    void alertViewClickedButtonAtIndex(
        platform::AlertView&, int buttonIndex) override; // alertView:clickedButtonAtIndex:
    // The platform's reachability answer.
    bool connectedToNetwork() const;

    std::shared_ptr<platform::AlertView> alertView() const;
    std::optional<platform::Date> firstUse() const;
    uint32_t usageCount() const;
    std::optional<platform::Date> remindDate() const;
    virtual uint32_t usesBeforeSolicitation() const { return 0; }
    virtual uint32_t daysBeforeSolicitation() const { return 0; }
    virtual uint32_t remindAfterDays() const { return 0; }
    std::shared_ptr<KZReviewSolicitationServiceStringProvider> delegate() const;
    void setDelegate(std::weak_ptr<KZReviewSolicitationServiceStringProvider>); // setDelegate:

private:
    bool shouldSolicit() const;
    static platform::Date dateByAddingDays(platform::Date, uint32_t days);

    // The decision runs on a global queue while starts and answers write on other threads.
    mutable std::mutex m_lock;
    bool m_declinedToRate { false };
    bool m_hasRated { false };
    std::shared_ptr<platform::AlertView> m_alertView;
    std::optional<platform::Date> m_firstUse;
    uint32_t m_usageCount { 0 };
    std::optional<platform::Date> m_remindDate;
    std::weak_ptr<KZReviewSolicitationServiceStringProvider> m_delegate;
};
