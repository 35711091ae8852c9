/*
 * Decides whether to ask for a review, shows the alert and stores the answer in the service
 * defaults. A start of the service records one use, saves it and calls
 * promptForSolicitationIfNeeded, which runs shouldSolicit on a background queue and goes on to
 * showAlertView on the main queue; the tapped button returns through
 * alertViewClickedButtonAtIndex. m_lock guards the state these threads share and is not recursive,
 * so it must be released before calling saveToUserDefaults or a getter that locks it. A delegate
 * has to be set before the alert is due, since it supplies the texts.
 */
#include "kzcore/services/review/KZReviewSolicitationService.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/intl/Calendar.h"
#include "platform/net/Reachability.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

std::shared_ptr<KZReviewSolicitationService> KZReviewSolicitationService::sharedInstance()
{
    return registeredSharedInstance<KZReviewSolicitationService>();
}

// On an upgrade the members still hold their initial values, so saving them clears the stored
// answers, dates and count instead of reading them back.
KZReviewSolicitationService::KZReviewSolicitationService()
{
    KZThrottleService::sharedInstance();
    if (KZApplicationVersionService::sharedInstance()->applicationUpgraded()) {
        // A new version earns a new question, whatever the user answered for the last one.
        saveToUserDefaults();
    } else
        loadFromUserDefaults();
    // The callback holds a plain this, so the registration must not outlive the object; the
    // destructor removes it under the same key.
    platform::NotificationCenter::defaultCenter()->addObserver(
        this, platform::UIApplicationWillResignActiveNotification, [this](auto&) { dismissAlertView(); });
}

KZReviewSolicitationService::~KZReviewSolicitationService()
{
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

bool KZReviewSolicitationService::declinedToRate() const
{
    std::lock_guard lock(m_lock);
    return m_declinedToRate;
}

// The early return keeps an unchanged value from causing a save and another decision. Setting
// false can bring the question back at once if the other conditions hold, while setting true makes
// the decision that follows end in shouldSolicit.
void KZReviewSolicitationService::setDeclinedToRate(bool declined)
{
    {
        std::lock_guard lock(m_lock);
        if (m_declinedToRate == declined)
            return;
        m_declinedToRate = declined;
    }
    saveToUserDefaults();
    promptForSolicitationIfNeeded();
}

bool KZReviewSolicitationService::hasRated() const
{
    std::lock_guard lock(m_lock);
    return m_hasRated;
}

void KZReviewSolicitationService::serviceDidStart()
{
    KZService::serviceDidStart();
    {
        std::lock_guard lock(m_lock);
        ++m_usageCount;
        // Set once and then kept, because the waiting days are counted from the first use and not
        // from the latest start.
        if (!m_firstUse)
            m_firstUse = platform::Date::now();
    }
    // Saving comes after the locked block since saveToUserDefaults takes m_lock itself and would
    // deadlock inside it.
    saveToUserDefaults();
    promptForSolicitationIfNeeded();
}

void KZReviewSolicitationService::promptForSolicitationIfNeeded()
{
    // The strong reference travels through both queued blocks and keeps the service alive until
    // the decision and a possible alert are done.
    auto self = sharedAs<KZReviewSolicitationService>();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Low)->async([self] {
        if (!self->shouldSolicit())
            return;
        platform::DispatchQueue::main()->async([self] { self->showAlertView(); });
    });
}

// Answers true when the throttle allows the question, no final answer is stored, both dates have
// been reached and the network is reachable. It changes nothing, so a refusal costs nothing and
// the next start decides afresh.
bool KZReviewSolicitationService::shouldSolicit() const
{
    if (!KZThrottleService::sharedInstance()->shouldTakeActionWithName(std::string(kRateAppThrottle)))
        return false;
    auto now = platform::Date::now();
    {
        std::lock_guard lock(m_lock);
        if (m_declinedToRate || m_hasRated)
            return false;
        // With no waiting days the first start may already ask, in the same instant as the first use.
        if (!m_firstUse || now < dateByAddingDays(*m_firstUse, daysBeforeSolicitation()))
            return false;
        if (m_remindDate && now < *m_remindDate)
            return false;
    }
    return connectedToNetwork();
}

// If the calendar cannot work out the sum, the unchanged date comes back, which makes the wait
// zero days long.
platform::Date KZReviewSolicitationService::dateByAddingDays(platform::Date date, uint32_t days)
{
    platform::DateComponents components;
    components.day = static_cast<int>(days);
    return platform::Calendar::gregorian().dateByAddingComponents(components, date).value_or(date);
}

// A missing key, or a value of another type, reads as no date or as false, which matches the way
// saveToUserDefaults removes keys for unset values.
void KZReviewSolicitationService::loadFromUserDefaults()
{
    auto date = [](const char* key) -> std::optional<platform::Date> {
        auto value = KZServiceDefaults::objectForKey(key);
        return value ? value->dateValue() : std::nullopt;
    };
    auto flag = [](const char* key) {
        auto value = KZServiceDefaults::objectForKey(key);
        return value && value->boolValue().value_or(false);
    };
    auto count = KZServiceDefaults::integerForKey(kKZReviewSolicitationServiceUsageCountPropertyKey);
    std::lock_guard lock(m_lock);
    // A negative stored number becomes 0 rather than wrapping to a huge unsigned count.
    m_usageCount = count > 0 ? static_cast<uint32_t>(count) : 0;
    m_firstUse = date(kKZReviewSolicitationServiceFirstUsePropertyKey);
    m_remindDate = date(kKZReviewSolicitationServiceRemindDatePropertyKey);
    m_declinedToRate = flag(kKZReviewSolicitationServiceDeclinedPropertyKey);
    m_hasRated = flag(kKZReviewSolicitationServiceRatedPropertyKey);
}

// Writes what is set and removes the key of what is not: a count of 0, an absent date or a false
// flag leaves no entry behind. The lock is held across the writes so that the five keys describe
// one state.
void KZReviewSolicitationService::saveToUserDefaults()
{
    auto setOrRemove = [](bool isPresent, const platform::Value& value, const char* key) {
        if (isPresent)
            KZServiceDefaults::setObjectForKey(value, key);
        else
            KZServiceDefaults::removeObjectForKey(key);
    };
    {
        std::lock_guard lock(m_lock);
        setOrRemove(
            m_usageCount, platform::Value(int64_t { m_usageCount }), kKZReviewSolicitationServiceUsageCountPropertyKey);
        // Arguments are evaluated even when the key will be removed, so an absent date passes an
        // empty value here instead of being dereferenced.
        setOrRemove(m_firstUse.has_value(), m_firstUse ? platform::Value(*m_firstUse) : platform::Value(),
            kKZReviewSolicitationServiceFirstUsePropertyKey);
        setOrRemove(m_remindDate.has_value(), m_remindDate ? platform::Value(*m_remindDate) : platform::Value(),
            kKZReviewSolicitationServiceRemindDatePropertyKey);
        setOrRemove(m_declinedToRate, platform::Value(true), kKZReviewSolicitationServiceDeclinedPropertyKey);
        setOrRemove(m_hasRated, platform::Value(true), kKZReviewSolicitationServiceRatedPropertyKey);
    }
    KZServiceDefaults::synchronize();
}

void KZReviewSolicitationService::showAlertView()
{
    // The service holds its delegate weakly; this strong copy keeps it alive while the texts are
    // fetched.
    auto provider = delegate();
    PLATFORM_ASSERT(provider, kMissingDelegate);
    auto name = NSBundleKZ::applicationDisplayName().value_or("");
    // Button order carries meaning: the cancel title is button 0, followed by rate as 1 and remind
    // me later as 2, and these must stay equal to the Answer values.
    auto alert = platform::AlertView::create(platform::format(provider->appReviewTitleFormat(), name),
        platform::format(provider->appReviewMessageFormat(), name), weakAs<KZReviewSolicitationService>(),
        platform::format(provider->appReviewCancelButtonFormat(), name),
        { platform::format(provider->appReviewRateButtonFormat(), name),
            platform::format(provider->appReviewRemindMeLaterButtonFormat(), name) });
    {
        // Stored before it is shown, so that dismissAlertView can find it as soon as it is on
        // screen.
        std::lock_guard lock(m_lock);
        m_alertView = alert;
    }
    alert->show();
}

void KZReviewSolicitationService::dismissAlertView()
{
    std::shared_ptr<platform::AlertView> alert;
    {
        std::lock_guard lock(m_lock);
        // Taking the alert out under the lock and dismissing it afterwards lets a callback into
        // alertViewClickedButtonAtIndex acquire m_lock. A second call finds null and does nothing.
        alert.swap(m_alertView);
    }
    if (alert)
        alert->dismissWithClickedButtonIndexAnimated(-1, true);
}

void KZReviewSolicitationService::alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex)
{
    {
        std::lock_guard lock(m_lock);
        switch (buttonIndex) {
        case AnswerDecline:
            m_declinedToRate = true;
            break;
        case AnswerRate:
            m_hasRated = true;
            break;
        case AnswerRemindMeLater:
            // Counted from the moment of the tap: an override of 7 allows the question again a
            // week later, while the default of 0 allows it at the next start.
            m_remindDate = dateByAddingDays(platform::Date::now(), remindAfterDays());
            break;
        default:
            // Leaves before the save, since no answer was given and nothing changed.
            return;
        }
    }
    saveToUserDefaults();
}

bool KZReviewSolicitationService::connectedToNetwork() const
{
    return platform::Reachability::shared()->isInternetReachable();
}

std::shared_ptr<platform::AlertView> KZReviewSolicitationService::alertView() const
{
    std::lock_guard lock(m_lock);
    return m_alertView;
}

std::optional<platform::Date> KZReviewSolicitationService::firstUse() const
{
    std::lock_guard lock(m_lock);
    return m_firstUse;
}

uint32_t KZReviewSolicitationService::usageCount() const
{
    std::lock_guard lock(m_lock);
    return m_usageCount;
}

std::optional<platform::Date> KZReviewSolicitationService::remindDate() const
{
    std::lock_guard lock(m_lock);
    return m_remindDate;
}

std::shared_ptr<KZReviewSolicitationServiceStringProvider> KZReviewSolicitationService::delegate() const
{
    std::lock_guard lock(m_lock);
    // Null when no delegate was set or when it has since been destroyed.
    return m_delegate.lock();
}

void KZReviewSolicitationService::setDelegate(std::weak_ptr<KZReviewSolicitationServiceStringProvider> delegate)
{
    std::lock_guard lock(m_lock);
    m_delegate = std::move(delegate);
}
