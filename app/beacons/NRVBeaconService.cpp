#include "app/beacons/NRVBeaconService.h"

#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconParsedConfiguration.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconServiceDelegate.h"
#include "app/beacons/NRVBeaconServiceParserDelegate.h"
#include "app/beacons/NRVBeaconSubstitutionValues.h"
#include "app/beacons/NRVBeaconTargetingSource.h"
#include "app/beacons/NRVBeaconURL.h"
#include "app/services/NRVHyperLocalService.h"
#include "app/services/NRVNetworkService.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/TextReplacing.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/RegularExpression.h"
#include "platform/net/URL.h"
#include "platform/runloop/DispatchQueue.h"

#include <cctype>
#include <cmath>
#include <map>
#include <utility>

namespace {

std::string textOf(const platform::Value& value)
{
    if (value.isNull())
        return {};
    if (auto text = value.stringValue())
        return *text;
    if (auto number = value.numberStringValue())
        return *number;
    return formatDescription(value);
}

bool isHexDigit(char character) { return std::isxdigit(static_cast<unsigned char>(character)); }

// Escapes what can never stand in an address and leaves every "%XX" escape as it is, so values
// escaped at insertion are not escaped a second time.
std::string addressKeepingEscapes(std::string_view address)
{
    std::string result;
    size_t start = 0;
    for (size_t index = 0; index + 2 < address.size(); ++index) {
        if (address[index] != '%' || !isHexDigit(address[index + 1]) || !isHexDigit(address[index + 2]))
            continue;
        result += platform::addingPercentEscapesToAddress(address.substr(start, index - start));
        result += address.substr(index, 3);
        index += 2;
        start = index + 1;
    }
    result += platform::addingPercentEscapesToAddress(address.substr(start));
    return result;
}

// Every "%%name%%" left becomes the targeting value of its name, or "nl" when it has none.
std::string replaceTargetingTokens(const std::string& address, const NRVBeaconTargetingSource& targeting)
{
    std::string result;
    size_t position = 0;
    while (position < address.size()) {
        auto start = address.find("%%", position);
        auto end = start == std::string::npos ? std::string::npos : address.find('%', start + 2);
        if (end == std::string::npos || end + 1 >= address.size() || address[end + 1] != '%') {
            result += address.substr(position);
            break;
        }
        result += address.substr(position, start - position);
        auto value = targeting.targetingValueForName(address.substr(start + 2, end - start - 2));
        result += platform::percentEscapeURIComponent(value && !value->empty() ? *value : std::string("nl"));
        position = end + 2;
    }
    return result;
}

} // namespace

NRVBeaconService::Moment NRVBeaconService::currentMoment()
{
    platform::Date now(platform::Clock::current().now());
    return { now, NRVBeaconSubstitutionValues::timestamp(now), NRVBeaconSubstitutionValues::location(),
        NRVBeaconSubstitutionValues::dayOfWeek(now), NRVBeaconSubstitutionValues::dayType(now),
        NRVBeaconSubstitutionValues::timeOfDay(now), NRVBeaconSubstitutionValues::orientation() };
}

void NRVBeaconService::storeDateSubstitutionsLocked(const Moment& moment)
{
    m_substitutions[kTimestamp] = moment.timestamp;
    m_substitutions[kLocation] = moment.location;
    m_substitutions[kDayOfWeek] = moment.dayOfWeek;
    m_substitutions[kDayType] = moment.dayType;
    m_substitutions[kTimeOfDay] = moment.timeOfDay;
}

struct NRVBeaconService::Firing {
    std::vector<std::string> addresses;
    std::shared_ptr<NRVBeaconTargetingSource> targeting;
    std::shared_ptr<NRVBeaconServiceDelegate> delegate;
    std::optional<std::string> logMessage;
    std::optional<std::string> alertMessage;
};

std::shared_ptr<NRVBeaconService> NRVBeaconService::sharedInstance()
{
    return NRVGenericRemoteService::sharedInstanceOf<NRVBeaconService>();
}

NRVBeaconService::NRVBeaconService()
    : m_networkService(NRVNetworkService::sharedInstance())
    , m_baseURLs(platform::Value::makeDictionary())
{
    namespace Values = NRVBeaconSubstitutionValues;
    setSubstitution(kAppGuid, Values::appGuid());
    setSubstitution(kScreenSize, Values::screenSize());
    setSubstitution(kLocale, Values::locale());
    setSubstitution(kAppVersion, Values::appVersion());
    if (auto carrier = Values::carrier())
        setSubstitution(kCarrier, *carrier);
    setSubstitution(kOSVersion, Values::osVersion());
    setSubstitution(kDevice, Values::device());
    setSubstitution(kPlatform, Values::platformName());
    if (auto userAgent = Values::userAgent())
        setSubstitution(kUserAgent, *userAgent);
    setSubstitution(kAdEnabled, Values::adEnabled());
}

void NRVBeaconService::setSubstitution(const std::string& name, std::string value)
{
    std::lock_guard lock(m_lock);
    m_substitutions[name] = std::move(value);
}

std::optional<std::string> NRVBeaconService::substitutionForName(const std::string& name) const
{
    std::lock_guard lock(m_lock);
    auto found = m_substitutions.find(name);
    if (found == m_substitutions.end())
        return std::nullopt;
    return found->second;
}

// The configuration is large and most runs fire few beacons: it is read when first needed.
void NRVBeaconService::loadFromCache(const std::filesystem::path& path)
{
    bool firesHeldBeacons;
    {
        std::lock_guard lock(m_lock);
        m_pendingConfiguration = path;
        firesHeldBeacons = configurationArrivedLocked();
    }
    setReady(true);
    if (firesHeldBeacons)
        fireHeldBeaconsOnTheMainQueue();
}

bool NRVBeaconService::configurationArrivedLocked()
{
    // Only the first arrival hands the held beacons on; those emitted after it queue behind them
    // until the flush is done.
    if (std::exchange(m_hasConfiguration, true) || m_heldBeacons.empty())
        return false;
    m_isFlushingHeldBeacons = true;
    return true;
}

void NRVBeaconService::fireHeldBeaconsOnTheMainQueue()
{
    std::weak_ptr<NRVBeaconService> weakSelf = sharedAs<NRVBeaconService>();
    platform::DispatchQueue::main()->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The flush alone takes from the queue, and ends only once it finds the queue empty: a beacon
        // emitted meanwhile, on any thread or by whatever a firing calls, is fired after those before
        // it, none while the lock is held.
        for (;;) {
            std::vector<HeldBeacon> held;
            {
                std::lock_guard lock(self->m_lock);
                if (self->m_heldBeacons.empty()) {
                    self->m_isFlushingHeldBeacons = false;
                    return;
                }
                held.swap(self->m_heldBeacons);
            }
            for (auto& beacon : held)
                self->fire(beacon.name, beacon.moment);
        }
    });
}

void NRVBeaconService::readPendingConfigurationLocked()
{
    if (!m_pendingConfiguration)
        return;
    auto path = std::move(*m_pendingConfiguration);
    m_pendingConfiguration.reset();
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return;
    std::string document(bytes->begin(), bytes->end());
    // The parsed form kept from an earlier read of the same document spares parsing it again.
    auto keptPath = NRVBeaconParsedConfiguration::pathForDocument(path);
    if (auto kept = NRVBeaconParsedConfiguration::read(keptPath, document)) {
        m_beacons = std::move(kept->beacons);
        m_baseURLs = std::move(kept->baseURLs);
        return;
    }
    platform::XMLParseError error;
    if (!readConfigurationLocked(document, &error)) {
        platform::logFormat("Unable to read the beacon configuration: %@", error);
        // Once a run the damaged file goes for the first copy, which is read at once when no
        // configuration is in force yet.
        bool isReplaced = !std::exchange(m_hasReplacedDamagedFile, true)
            && replaceDamagedCachedFile(path, platform::format("%@", error));
        if (isReplaced && m_beacons.empty()) {
            m_pendingConfiguration = path;
            readPendingConfigurationLocked();
        }
        return;
    }
    std::string reason;
    if (!NRVBeaconParsedConfiguration::write(keptPath, document, m_beacons, m_baseURLs, &reason))
        platform::logFormat("Unable to keep the parsed beacon configuration: %@", reason);
}

bool NRVBeaconService::readConfigurationLocked(const std::string& configuration, platform::XMLParseError* error)
{
    auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    platform::XMLParseError parseError;
    if (!reader->parseDocument(configuration, &parseError)) {
        if (error)
            *error = std::move(parseError);
        return false;
    }
    m_beacons = reader->beacons();
    m_baseURLs = reader->baseURLs();
    return true;
}

bool NRVBeaconService::updateServiceWithConfigurationError(
    const std::optional<std::string>& configuration, platform::XMLParseError* error)
{
    if (!configuration)
        return true;
    bool firesHeldBeacons = false;
    {
        std::lock_guard lock(m_lock);
        // A document that does not parse leaves the one in force, which may still be waiting to be read.
        readPendingConfigurationLocked();
        if (!readConfigurationLocked(*configuration, error))
            return false;
        firesHeldBeacons = configurationArrivedLocked();
    }
    if (firesHeldBeacons)
        fireHeldBeaconsOnTheMainQueue();
    return true;
}

void NRVBeaconService::emitBeacon(const std::string& name)
{
    bool isHeld;
    {
        std::lock_guard lock(m_lock);
        isHeld = isHoldingBeaconsLocked();
        if (!isHeld) {
            readPendingConfigurationLocked();
            if (!m_beacons.contains(name))
                return;
        }
    }
    auto moment = currentMoment();
    if (isHeld) {
        bool isDropped = false;
        {
            std::lock_guard lock(m_lock);
            // The configuration may have come meanwhile, with nothing held before it. The cap bounds
            // what waits for a configuration; what waits behind the flush of the held beacons goes.
            isHeld = isHoldingBeaconsLocked();
            if (isHeld && (m_hasConfiguration || m_heldBeacons.size() < kMostHeldBeacons))
                m_heldBeacons.push_back({ name, std::move(moment) });
            else if (isHeld)
                isDropped = !std::exchange(m_hasDroppedHeldBeacon, true);
        }
        if (isDropped)
            platform::logFormat("%@ beacons were emitted before the beacon configuration was loaded; later ones are "
                                "dropped",
                kMostHeldBeacons);
        if (isHeld)
            return;
    }
    fire(name, moment);
}

void NRVBeaconService::fire(const std::string& name, const Moment& moment)
{
    auto locationAttributes = NRVHyperLocalService::sharedInstance()->intelligenceParameterStringForBeacons();

    Firing firing;
    {
        std::lock_guard lock(m_lock);
        // A held beacon is fired before anything else may have read the configuration that came.
        readPendingConfigurationLocked();
        auto found = m_beacons.find(name);
        if (found == m_beacons.end())
            return;
        auto beacon = found->second;

        // The elapsed time counts in whole seconds, either way: a beacon whose moment comes a little
        // before the last firing (two threads that read their moments in one order and queue in the
        // other) is a repeat like one a little after it, while a clock set back further than the
        // limit does not silence the beacon until it catches up.
        if (auto last = m_firingTimes.find(name); last != m_firingTimes.end()) {
            double elapsed = moment.now.timeIntervalSince1970() - last->second;
            if (std::trunc(std::fabs(elapsed)) < beacon->rateLimit())
                return;
        }
        m_firingTimes[name] = moment.now.timeIntervalSince1970();

        storeDateSubstitutionsLocked(moment);
        m_substitutions[kOrientation] = moment.orientation;
        for (auto& [key, value] : *beacon->setBefore().dictionary())
            m_substitutions[key.stringValue().value_or("")] = textOf(value);

        for (auto& url : beacon->urls()) {
            auto address = substitutedAddressLocked(
                url->baseURLName().value_or(""), url->fragment().value_or(""), locationAttributes);
            if (address)
                firing.addresses.push_back(std::move(*address));
        }
        firing.targeting = m_adParameters;
        firing.delegate = m_delegate.lock();
        firing.logMessage = beacon->logMessage();
        firing.alertMessage = beacon->alertMessage();

        for (auto& [key, value] : *beacon->setAfter().dictionary())
            m_substitutions[key.stringValue().value_or("")] = textOf(value);
    }

    for (auto& address : firing.addresses) {
        address = finishedAddress(std::move(address), firing.targeting.get());
        m_networkService->fireAndForget(address);
    }
    NRVBeaconRecorder::recordFiring(name, firing.addresses);
    if (firing.delegate && firing.logMessage)
        firing.delegate->logMessage(*firing.logMessage);
    if (firing.delegate && firing.alertMessage)
        firing.delegate->showAlertWithMessage(*firing.alertMessage);
}

std::optional<std::string> NRVBeaconService::substitutedAddressLocked(
    const std::string& baseURLName, const std::string& fragment, const std::string& locationAttributes) const
{
    auto* base = m_baseURLs.find(baseURLName);
    if (!base)
        return std::nullopt;
    // Of two entries that name one token, the first in the ad substitutions fills it.
    std::map<std::string, std::string, std::less<>> adValues;
    if (auto* adSubstitutions = m_adSubstitutions.dictionary()) {
        for (auto& [name, value] : *adSubstitutions)
            adValues.emplace(textOf(name), textOf(value));
    }
    // The service's own values come before the ad substitutions, and both before the location
    // attributes. Each value is escaped once, here, where it goes into the address; the attributes
    // arrive as "&name=value" pairs, each name and value escaped already.
    return platform::stringByReplacingTokens(
        textOf(*base) + fragment, [&](std::string_view name) -> std::optional<std::string> {
            if (auto own = m_substitutions.find(std::string(name)); own != m_substitutions.end())
                return platform::percentEscapeURIComponent(own->second);
            if (auto ad = adValues.find(name); ad != adValues.end())
                return platform::percentEscapeURIComponent(ad->second);
            if (name == kPIQKeywords)
                return locationAttributes;
            return std::nullopt;
        });
}

std::string NRVBeaconService::finishedAddress(std::string address, const NRVBeaconTargetingSource* targeting)
{
    if (targeting)
        address = replaceTargetingTokens(address, *targeting);
    static const auto leftoverTokens = platform::RegularExpression::create("%%.*?%%");
    address = leftoverTokens->stringByReplacingMatchesInString(address, "");
    return addressKeepingEscapes(address);
}

void NRVBeaconService::updateDateSubstitutions()
{
    auto moment = currentMoment();
    std::lock_guard lock(m_lock);
    storeDateSubstitutionsLocked(moment);
}

void NRVBeaconService::updateLaunchSubstitions()
{
    auto locations = NRVBeaconSubstitutionValues::settingLocations();
    auto other = NRVBeaconSubstitutionValues::settingOther();
    platform::logFormat("Settings LOC: %@", locations);
    platform::logFormat("Settings Other: %@", other);
    std::lock_guard lock(m_lock);
    m_substitutions[kSettingLocations] = std::move(locations);
    m_substitutions[kSettingOther] = std::move(other);
}

std::optional<std::string> NRVBeaconService::videoCategory() const
{
    std::lock_guard lock(m_lock);
    return m_videoCategory;
}

void NRVBeaconService::setVideoCategory(std::optional<std::string> category)
{
    std::lock_guard lock(m_lock);
    m_videoCategory = std::move(category);
    updateVideoIdentifierLocked();
}

std::optional<std::string> NRVBeaconService::videoTitle() const
{
    std::lock_guard lock(m_lock);
    return m_videoTitle;
}

void NRVBeaconService::setVideoTitle(std::optional<std::string> title)
{
    std::lock_guard lock(m_lock);
    m_videoTitle = std::move(title);
    updateVideoIdentifierLocked();
}

std::optional<std::string> NRVBeaconService::videoClipId() const
{
    std::lock_guard lock(m_lock);
    return m_videoIdentifier;
}

void NRVBeaconService::setVideoClipId(std::optional<std::string> clipId)
{
    std::lock_guard lock(m_lock);
    m_videoIdentifier = std::move(clipId);
    updateVideoIdentifierLocked();
}

std::string NRVBeaconService::videoId() const
{
    std::lock_guard lock(m_lock);
    return videoIdLocked();
}

std::string NRVBeaconService::videoIdLocked() const
{
    auto part = [](const std::optional<std::string>& text) {
        return text ? platform::percentEscapeURIComponent(*text) : std::string("nl");
    };
    return platform::format("%@:%@:%@", part(m_videoCategory), part(m_videoTitle), part(m_videoIdentifier));
}

void NRVBeaconService::updateVideoIdentifierLocked() { m_substitutions[kVideoIdentifier] = videoIdLocked(); }

std::string NRVBeaconService::normalizeName(const std::string& name)
{
    return NRVBeaconSubstitutionValues::normalizeName(name);
}

std::shared_ptr<NRVBeaconServiceDelegate> NRVBeaconService::delegate() const
{
    std::lock_guard lock(m_lock);
    return m_delegate.lock();
}

void NRVBeaconService::setDelegate(std::weak_ptr<NRVBeaconServiceDelegate> delegate)
{
    std::lock_guard lock(m_lock);
    m_delegate = std::move(delegate);
}

std::shared_ptr<NRVBeaconTargetingSource> NRVBeaconService::adParameters() const
{
    std::lock_guard lock(m_lock);
    return m_adParameters;
}

void NRVBeaconService::setAdParameters(std::shared_ptr<NRVBeaconTargetingSource> parameters)
{
    std::lock_guard lock(m_lock);
    m_adParameters = std::move(parameters);
}

platform::Value NRVBeaconService::adSubstitutions() const
{
    std::lock_guard lock(m_lock);
    return m_adSubstitutions;
}

void NRVBeaconService::setAdSubstitutions(platform::Value substitutions)
{
    std::lock_guard lock(m_lock);
    m_adSubstitutions = std::move(substitutions);
}

platform::Value NRVBeaconService::baseURLs() const
{
    std::lock_guard lock(m_lock);
    // Reading the waiting configuration changes no answer, only when it is made.
    const_cast<NRVBeaconService*>(this)->readPendingConfigurationLocked();
    return m_baseURLs;
}

void NRVBeaconService::setBaseURLs(platform::Value baseURLs)
{
    std::lock_guard lock(m_lock);
    readPendingConfigurationLocked();
    m_baseURLs = std::move(baseURLs);
}

NRVBeaconService::Beacons NRVBeaconService::beacons() const
{
    std::lock_guard lock(m_lock);
    const_cast<NRVBeaconService*>(this)->readPendingConfigurationLocked();
    return m_beacons;
}

void NRVBeaconService::setBeacons(Beacons beacons)
{
    bool firesHeldBeacons;
    {
        std::lock_guard lock(m_lock);
        readPendingConfigurationLocked();
        m_beacons = std::move(beacons);
        firesHeldBeacons = configurationArrivedLocked();
    }
    if (firesHeldBeacons)
        fireHeldBeaconsOnTheMainQueue();
}
