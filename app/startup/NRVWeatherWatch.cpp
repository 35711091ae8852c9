/*
 * Follows a set of places and passes each one's report to the output when its text changes. start
 * gathers the places, then subscribes to error notifications and to the cache, whose deliveries
 * come in through locationDataChanged. That method fills m_latest, which isComplete and
 * describeMissingData compare with m_places to tell what is still missing or stale. stop ends both
 * subscriptions but keeps the collected records, so those questions can still be asked afterwards.
 */
#include "app/startup/NRVWeatherWatch.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVError.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/datasource/PV3JSONDatasource.h"
#include "app/startup/NRVWeatherReport.h"
#include "platform/base/Format.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/values/NumberText.h"

namespace {

// An error of the data category gets a fixed sentence whatever its text key; the others use their
// key, with a general sentence when there is none.
std::string errorDescription(const NRVError& error)
{
    if (error.category() == NRVError::kCategoryData)
        return "the weather-data service sent no usable data";
    return error.textKey().value_or("the weather-data service could not be reached");
}

} // namespace

std::shared_ptr<NRVWeatherWatch> NRVWeatherWatch::create(Output output)
{
    return std::make_shared<NRVWeatherWatch>(std::move(output));
}

NRVWeatherWatch::NRVWeatherWatch(Output output)
    : m_output(std::move(output))
{
}

// Covers an object dropped without a call to stop. Only the notification observer is removed here;
// the cache registration is ended in stop.
NRVWeatherWatch::~NRVWeatherWatch() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

void NRVWeatherWatch::start()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_isListening)
        return;
    m_isListening = true;
    auto manager = NRVLocationManager::sharedInstance();
    // A start after a stop rebuilds the places but keeps m_latest and m_printed, so a report
    // already printed is not repeated.
    m_places.clear();
    auto add = [this](const std::shared_ptr<NRVLocationIdentity>& place) {
        if (!place || place->type() == NRVLocationIdentity::kTypeEmpty)
            return;
        // The current place may also be a favourite. Current USGA0028 with favourites USGA0028 and
        // USFL0481 gives two watched places, the current one first.
        for (auto& watched : m_places) {
            if (watched->identifierAsString() == place->identifierAsString())
                return;
        }
        m_places.push_back(place);
    };
    add(manager->currentLocation());
    for (auto& favorite : manager->favoriteLocations())
        add(favorite);

    // The client fires its errors once per category, so the last one says why data is missing.
    std::weak_ptr<NRVWeatherWatch> weakThis = weakAs<NRVWeatherWatch>();
    // The observer is added before the cache is asked for anything, so an error fired during
    // registration is heard too. The callback holds a weak pointer, so the subscription does not
    // keep this object alive.
    platform::NotificationCenter::defaultCenter()->addObserver(
        this, kNRVErrorNotificationFired, [weakThis](const platform::Notification& notification) {
            auto self = weakThis.lock();
            auto error = NRVError::errorFromNotification(notification);
            if (!self || !error)
                return;
            self->m_lastError = errorDescription(*error);
            // The text a screen would show, then the real cause the log names.
            if (auto reason = PV3JSONDatasource::lastFailureReason();
                reason && error->category() != NRVError::kCategoryData)
                *self->m_lastError += " (" + *reason + ")";
        });

    auto cache = ApplicationCacheFactory::sharedInstance()->cache();
    auto listener = sharedAs<NRVWeatherWatch>();
    cache->startListeningForCurrentLocationWithDelegate(listener);
    // A vector of pointers to a derived class does not convert to a vector of base pointers, so
    // the favourites are copied one by one.
    std::vector<std::shared_ptr<platform::Object>> favorites;
    for (auto& favorite : manager->favoriteLocations())
        favorites.push_back(favorite);
    cache->startListeningForLocationsWithDelegate(favorites, listener);
}

void NRVWeatherWatch::stop()
{
    if (!m_isListening)
        return;
    m_isListening = false;
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    ApplicationCacheFactory::sharedInstance()->cache()->stopListeningForDelegate(sharedAs<NRVWeatherWatch>());
}

void NRVWeatherWatch::locationDataChanged(const std::shared_ptr<NRVLocation>& place)
{
    if (!place)
        return;
    auto identifier = place->identifierAsString();
    // A first delivery creates a null entry here, and latest refers to it directly. The early
    // return below needs a non-null entry, so a new one is always filled before this method ends;
    // the readers of m_latest rely on that.
    auto& latest = m_latest[identifier];
    // The same record reaches a listener of the current place and of the favourites alike, and comes
    // again when a place becomes the current one; one no newer than the record kept is no news.
    if (latest && latest->creationDate() && place->creationDate() && *place->creationDate() <= *latest->creationDate())
        return;
    // Kept even when nothing is printed afterwards: a refreshed record with the same weather still
    // has to end the staleness that isComplete looks at.
    latest = place;
    // A newer record often holds the same weather (a validation that fetched the place again); a
    // place is printed again only when what it prints changed.
    auto report = NRVWeatherReport::reportForLocation(*place);
    // The report includes the age of the data, so a change in that wording counts as a difference
    // as well.
    auto& printed = m_printed[identifier];
    if (printed == report)
        return;
    // Stored before the output runs, and also when there is no output.
    printed = report;
    if (m_output)
        m_output(report);
}

std::vector<std::string> NRVWeatherWatch::watchedPlaces() const
{
    std::vector<std::string> identifiers;
    for (auto& place : m_places)
        identifiers.push_back(place->identifierAsString());
    return identifiers;
}

bool NRVWeatherWatch::isComplete() const
{
    // Without this check the loop would find nothing missing and report an empty watch as
    // complete.
    if (m_places.empty())
        return false;
    for (auto& place : m_places) {
        auto found = m_latest.find(place->identifierAsString());
        if (found == m_latest.end() || found->second->isStale())
            return false;
    }
    return true;
}

std::string NRVWeatherWatch::describeMissingData() const
{
    if (m_places.empty())
        return "There is no place to show: no current place and no favourites.\n";
    std::string lines;
    for (auto& place : m_places) {
        auto found = m_latest.find(place->identifierAsString());
        // A place with fresh data adds no line, so the result is empty once every watched place is
        // up to date.
        if (found == m_latest.end())
            lines += platform::format("%@: no weather data received\n", place->identifierAsString());
        else if (found->second->isStale())
            lines += platform::format("%@: only data %i seconds old could be shown\n", place->identifierAsString(),
                platform::int32OfReal(found->second->age()));
    }
    // The last error is added only below a missing or stale place; an error that has since been
    // overcome is not mentioned.
    if (!lines.empty() && m_lastError)
        lines += platform::format("Last error: %@\n", *m_lastError);
    return lines;
}
