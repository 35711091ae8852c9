/*
 * Gives long-lived services their shared behaviour: a mode kept in the user defaults, a timed
 * refresh and a readiness poll. Changing the mode, or the master's diagnostic mode, ends in the
 * virtual refresh, while timedRefresh goes through refreshWithCompletion so that a date is stored
 * only on success. Defaults keys are built from the class name, so each concrete class has its own
 * mode and date. Dates and the delegate sit behind m_lock; the flags, the mode and the poll's
 * generation are atomics. Timed refreshes and polling take weak references to the service, so it
 * must be owned by a shared_ptr by then.
 */
#include "app/services/NRVGenericService.h"

#include "app/services/NRVMasterService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Format.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/DispatchQueue.h"

#include <cmath>

NRVGenericService::NRVGenericService()
{
    auto master = NRVMasterService::sharedInstance();
    m_master = master;
    master->addDiagnosticModeObserver(this, [this](bool) { diagnosticModeChanged(); });
}

// The observer registered in the constructor holds a bare this, so it has to be withdrawn before
// the object goes. The weak reference covers a master that was destroyed first.
NRVGenericService::~NRVGenericService()
{
    if (auto master = m_master.lock())
        master->removeDiagnosticModeObserver(this);
}

// The mode is read on first use: the class name that keys it is not known while the base is built.
void NRVGenericService::loadModeOnce() const
{
    // A missing value, or one that is no 32-bit integer, gives mode 0. The once flag also keeps a
    // later first read from overwriting a mode that was set meanwhile.
    std::call_once(m_modeLoaded, [this] {
        auto stored = KZServiceDefaults::objectForKey(currentModeKey());
        auto mode = stored ? stored->int32Value() : std::nullopt;
        m_currentMode.store(mode.value_or(0));
    });
}

int32_t NRVGenericService::currentMode() const
{
    loadModeOnce();
    return m_currentMode.load();
}

void NRVGenericService::diagnosticModeChanged() { refresh(); }

void NRVGenericService::setCurrentMode(int32_t mode)
{
    // The stored mode must be in memory before the comparison. With 2 stored but not yet read,
    // setting 0 would match the initial 0 and be dropped.
    loadModeOnce();
    // Exchanging and comparing in one step means that of two threads setting the same new mode,
    // only one stores it and refreshes.
    if (m_currentMode.exchange(mode) == mode)
        return;
    KZServiceDefaults::setObjectForKey(platform::Value(mode), currentModeKey());
    refresh();
}

void NRVGenericService::start() { }

void NRVGenericService::refresh() { }

void NRVGenericService::prepareToStop() { }

std::string NRVGenericService::serviceLastRefreshDateKey() const { return lastRefreshDateKeyOf(className()); }

std::string NRVGenericService::lastRefreshDateKeyOf(const std::string& className)
{
    return platform::format("%@LastRefreshDateKey", className);
}

std::string NRVGenericService::currentModeKey() const { return platform::format("%@Mode", className()); }

std::optional<platform::Date> NRVGenericService::storedLastRefreshDate() const
{
    auto stored = KZServiceDefaults::objectForKey(serviceLastRefreshDateKey());
    auto date = stored ? stored->dateValue() : std::nullopt;
    // A date ahead of the clock (the device's date was changed back) would hold the refresh off
    // until that date; it counts as no refresh at all.
    if (date && *date > platform::Date::now())
        return std::nullopt;
    return date;
}

// Stores the moment the refresh finished, not when it began. The copy that lastRefreshDate returns
// is left alone until the next timedRefresh reads the stored date.
void NRVGenericService::recordRefreshDate()
{
    KZServiceDefaults::setObjectForKey(platform::Value(platform::Date::now()), serviceLastRefreshDateKey());
    KZServiceDefaults::synchronize();
}

bool NRVGenericService::isTimedRefreshDue(std::optional<platform::Date> lastRefresh, platform::Date now)
{
    if (!lastRefresh)
        return true;
    // Whole hours are compared, so 23 h 59 min counts as 23 and goes on to the marks below, while
    // 24 h is due at any time of day.
    auto hours = std::trunc(now.timeIntervalSinceDate(*lastRefresh) / 60 / 60);
    if (hours > 23)
        return true;

    auto eastern = platform::TimeZone::withAbbreviation("EST");
    platform::Calendar calendar(eastern ? *eastern : platform::TimeZone::device());
    auto parts = calendar.components(now);
    int hour = parts.hour.value_or(0);
    int minute = parts.minute.value_or(0);
    // Before the day's first mark nothing is due: a refresh at 16:00 yesterday is still enough at
    // 08:00 today, 16 hours later.
    if (hour < 9 || (hour == 9 && minute < 15))
        return false;

    // Picks the latest mark already passed: 17:10 is measured against 09:15, and 17:15 against
    // 17:15.
    bool isMorningMark = hour < 17 || (hour == 17 && minute < 15);
    platform::DateComponents markParts;
    markParts.year = parts.year;
    markParts.month = parts.month;
    markParts.day = parts.day;
    markParts.hour = isMorningMark ? 9 : 17;
    markParts.minute = 15;
    markParts.second = 0;
    auto mark = calendar.dateFromComponents(markParts);
    if (!mark)
        return false;
    // Due when the last refresh is not later than the mark. At 18:00 a refresh from 10:00 is due
    // again, one from 17:20 is not, and one at exactly 17:15 is.
    return !(*mark < *lastRefresh);
}

void NRVGenericService::timedRefresh()
{
    auto last = storedLastRefreshDate();
    setLastRefreshDate(last);
    if (!isRefreshDueAt(last, platform::Date::now()))
        return;
    // One timed refresh at a time: a download still on its way is not asked for again.
    if (m_isTimedRefreshInFlight.exchange(true))
        return;
    std::weak_ptr<NRVGenericService> weakThis = weakAs<NRVGenericService>();
    refreshWithCompletion([weakThis](bool succeeded) {
        auto self = weakThis.lock();
        if (!self)
            return;
        // The date is stored before the flag is cleared. The other way round, a tick in between
        // would see the old date and start a second refresh.
        if (succeeded)
            self->recordRefreshDate();
        self->m_isTimedRefreshInFlight.store(false);
    });
}

void NRVGenericService::refreshWithCompletion(std::function<void(bool succeeded)> completion)
{
    refresh();
    completion(true);
}

// Raising the generation retires any earlier poll, so a repeated call moves the wait to the new
// delegate. The first check runs at once, and a service that is already ready reports before this
// returns.
void NRVGenericService::notifyWhenServiceBecomesReady(const std::weak_ptr<NRVGenericServiceDelegate>& delegate)
{
    {
        std::lock_guard lock(m_lock);
        m_delegate = delegate;
        m_startTime = platform::Date::now();
    }
    recheckReadyState(++m_readinessGeneration);
}

void NRVGenericService::recheckReadyState() { recheckReadyState(m_readinessGeneration.load()); }

// A check already scheduled still fires, but finds a newer generation and returns without
// rescheduling.
void NRVGenericService::stopWaitingForReadiness() { ++m_readinessGeneration; }

void NRVGenericService::recheckReadyState(uint64_t generation)
{
    if (generation != m_readinessGeneration.load())
        return;
    if (ready()) {
        std::shared_ptr<NRVGenericServiceDelegate> delegate;
        {
            std::lock_guard lock(m_lock);
            delegate = m_delegate.lock();
        }
        // Called with m_lock released, because a delegate that asks for startTime or
        // lastRefreshDate takes the same non-recursive mutex and would deadlock.
        if (delegate)
            delegate->serviceIsReady(sharedAs<NRVGenericService>());
        return;
    }
    std::weak_ptr<NRVGenericService> weakThis = weakAs<NRVGenericService>();
    auto queue = platform::DispatchQueue::current();
    // Later checks stay on the queue the wait began on, so the delegate is called there; a caller
    // outside any queue is served on the main queue.
    auto target = queue ? queue->shared_from_this() : platform::DispatchQueue::main();
    platform::dispatchAfter(kReadinessPollInterval, target, [weakThis, generation] {
        if (auto self = weakThis.lock())
            self->recheckReadyState(generation);
    });
}

std::optional<platform::Date> NRVGenericService::lastRefreshDate() const
{
    std::lock_guard lock(m_lock);
    return m_lastRefreshDate;
}

void NRVGenericService::setLastRefreshDate(std::optional<platform::Date> date)
{
    std::lock_guard lock(m_lock);
    m_lastRefreshDate = date;
}

// The moment the latest wait for readiness began, not when the service was made; empty until
// notifyWhenServiceBecomesReady is called.
std::optional<platform::Date> NRVGenericService::startTime() const
{
    std::lock_guard lock(m_lock);
    return m_startTime;
}
