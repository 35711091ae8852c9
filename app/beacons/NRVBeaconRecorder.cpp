/*
 * Keeps a process-wide chain of recorders, linked through m_previous, and appends each reported
 * firing to the current one. One shared lock guards the current pointer, and each recorder's own
 * lock guards its list. Recording takes the shared lock first, then the recorder's; the queries
 * take only the latter and return copies.
 */
#include "app/beacons/NRVBeaconRecorder.h"

#include "platform/base/CallRecorder.h"

namespace {

std::mutex& currentLock()
{
    static std::mutex lock;
    return lock;
}

NRVBeaconRecorder*& currentRecorder()
{
    static NRVBeaconRecorder* recorder = nullptr;
    return recorder;
}

} // namespace

NRVBeaconRecorder::NRVBeaconRecorder()
{
    std::lock_guard lock(currentLock());
    m_previous = currentRecorder();
    currentRecorder() = this;
}

NRVBeaconRecorder::~NRVBeaconRecorder()
{
    std::lock_guard lock(currentLock());
    if (currentRecorder() == this)
        currentRecorder() = m_previous;
}

void NRVBeaconRecorder::recordFiring(const std::string& name, const std::vector<std::string>& addresses)
{
    platform::CallRecorder::record("beacon " + name);
    // Held until the append is done, so the destructor, which needs this lock too, cannot finish
    // while its recorder is being written to.
    std::lock_guard lock(currentLock());
    auto* recorder = currentRecorder();
    if (!recorder)
        return;
    std::lock_guard recorderLock(recorder->m_lock);
    recorder->m_firings.push_back({ name, addresses });
}

std::vector<NRVBeaconRecorder::Firing> NRVBeaconRecorder::firings() const
{
    std::lock_guard lock(m_lock);
    return m_firings;
}

std::vector<std::string> NRVBeaconRecorder::names() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> names;
    for (auto& firing : m_firings)
        names.push_back(firing.name);
    return names;
}

std::vector<std::string> NRVBeaconRecorder::addresses() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> addresses;
    // A firing without addresses adds nothing, so positions here need not match those in names().
    for (auto& firing : m_firings)
        addresses.insert(addresses.end(), firing.addresses.begin(), firing.addresses.end());
    return addresses;
}

size_t NRVBeaconRecorder::countOf(const std::string& name) const
{
    std::lock_guard lock(m_lock);
    size_t count = 0;
    // The comparison adds 1 or 0: "a", "b", "a" gives 2 for "a".
    for (auto& firing : m_firings)
        count += firing.name == name;
    return count;
}

void NRVBeaconRecorder::clear()
{
    std::lock_guard lock(m_lock);
    m_firings.clear();
}
