/*
 * Feeds the campaign store from JSON documents and passes image look-ups on to it. A document's
 * stamp is compared with the one taken last, its campaigns are parsed, and only a successful load
 * moves the remembered stamp. That stamp and the raw bytes of the file it came from share one
 * mutex, which is never held while the store is called.
 */
#include "kzcore/ads/KZSponsoredBackgroundService.h"

#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "platform/base/Exception.h"

std::shared_ptr<KZSponsoredBackgroundService> KZSponsoredBackgroundService::sharedInstance()
{
    return registeredSharedInstance<KZSponsoredBackgroundService>();
}

KZSponsoredBackgroundService::KZSponsoredBackgroundService()
    : m_database(std::make_shared<KZSponsoredBackgroundDatabase>())
{
    // Set in the constructor, so an instance made directly has the hourly rule too, not just the
    // shared one.
    setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h"));
}

std::optional<std::string> KZSponsoredBackgroundService::currentLoadSet() const
{
    // The stamp is copied out under the lock, so a caller can compare it while another thread
    // replaces the member.
    std::lock_guard lock(m_jsonLoadSyncObj);
    return m_currentLoadSet;
}

bool KZSponsoredBackgroundService::updateServiceWithJSON(const platform::Value& dictionary)
{
    if (dictionary.isNull())
        throw platform::AssertionFailure("Invalid parameter not satisfying: dictionary != nil");
    auto stamp = stringNamedFromDictionary("moddatetime", dictionary);
    // A repeated stamp counts as success even if the campaigns differ: after "s1" with one
    // campaign, "s1" with an empty list leaves the store as it was. A document without a stamp
    // never matches and is loaded each time. currentLoadSet() locks the non-recursive mutex
    // itself, so it must not be called with the lock held.
    if (stamp && stamp == currentLoadSet())
        return true;
    auto campaigns = processSponsoredBackgroundsFromJSON(dictionary);
    // Only a missing result is refused. An empty list goes on to the store and clears its rows.
    if (!campaigns)
        return false;
    // Loaded with no lock held: the database starts downloads through the network service. Loads
    // run one at a time on the main thread, which the database requires.
    bool isLoaded = m_database->loadCampaigns(campaigns);
    // Remembered only once taken, so a document that failed to load is taken when it comes again.
    if (isLoaded) {
        std::lock_guard lock(m_jsonLoadSyncObj);
        // A missing stamp is stored as well. After "s1" and then an unstamped document, "s1" is
        // therefore loaded again.
        m_currentLoadSet = stamp;
        // The kept bytes belong to the document before this one. Left in place, they would let an
        // old file pass as current once another document had replaced its campaigns.
        m_takenDocument.reset();
    }
    return isLoaded;
}

bool KZSponsoredBackgroundService::hasTakenDocument(std::string_view bytes) const
{
    std::lock_guard lock(m_jsonLoadSyncObj);
    // The full bytes are compared, so a file that differs only in white space is read again.
    return m_currentLoadSet && m_takenDocument && *m_takenDocument == bytes;
}

void KZSponsoredBackgroundService::tookDocument(std::string&& bytes)
{
    std::lock_guard lock(m_jsonLoadSyncObj);
    // Without a stamp nothing is kept, so an unstamped file is read every time it comes.
    if (m_currentLoadSet)
        m_takenDocument = std::move(bytes);
}

std::optional<KZSponsoredBackgroundDatabase::Campaigns> KZSponsoredBackgroundService::processSponsoredBackgroundsFromJSON(
    const platform::Value& dictionary) const
{
    auto array = arrayFromJSONUsingKey(dictionary, "campaigns");
    if (!array || !array->array())
        return std::nullopt;
    KZSponsoredBackgroundDatabase::Campaigns campaigns;
    for (auto& element : *array->array()) {
        // An element that yields no campaign is skipped and the rest are kept, so the result can
        // be shorter than the array but holds no null pointers.
        if (auto campaign = KZSponsoredBackgroundCampaign::sponsoredBackgroundCampaignWithJSON(element))
            campaigns.push_back(std::move(campaign));
    }
    return campaigns;
}

void KZSponsoredBackgroundService::loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>& defaultBackgrounds)
{
    // Checked before the store's own test, so the failure names this method's parameter and not
    // the store's "defaultImages".
    if (!defaultBackgrounds)
        throw platform::AssertionFailure("Invalid parameter not satisfying: defaultBackgrounds != nil");
    m_database->loadDefaultImages(defaultBackgrounds);
}

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundService::imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
    int32_t iconCode, int32_t timeOfDay, bool suppress)
{
    return imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(iconCode, timeOfDay, suppress, std::nullopt);
}

std::shared_ptr<KZSponsoredBackgroundImage>
KZSponsoredBackgroundService::imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
    int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& dateForLocation)
{
    // The range matches the 48 default slots, 0 to 47. The icon code is checked first, so a call
    // with both arguments wrong reports the icon code. The failure quotes the condition's text,
    // which the tests compare, so rewording a condition changes the message.
    PLATFORM_PARAMETER_ASSERT(iconCode >= 0 && iconCode <= 47);
    PLATFORM_PARAMETER_ASSERT(timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay
        || timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayNight);
    return m_database->getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        iconCode, timeOfDay, suppress, dateForLocation);
}

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundService::imageForName(const std::string& imageName)
{
    // An unknown name gives an empty pointer, not a failure.
    return m_database->backgroundImageWithImageId(imageName);
}
