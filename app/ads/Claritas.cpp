/*
 * Looks up the segment of a postal code, first in a map in memory and then in a bundled SQLite
 * database. The constructor opens the database once, and one lock covers both the map and the
 * query.
 */
#include "app/ads/Claritas.h"

#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/store/SQLiteDatabase.h"

std::shared_ptr<Claritas> Claritas::sharedInstance()
{
    return platform::singletonMadeOnce<Claritas>([] { return std::make_shared<Claritas>(); });
}

Claritas::Claritas()
{
    // A missing bundle or resource leaves the path empty, so nothing is opened and the object
    // still works, answering nothing.
    auto bundle = platform::Bundle::bundleWithPath(NRVMainBundle::folder());
    auto path = bundle ? bundle->pathForResourceOfType("claritas", "db") : std::nullopt;
    if (path)
        m_database = platform::SQLiteDatabase::open(*path, platform::SQLiteDatabase::Mode::ReadOnly);
    if (!m_database)
        platform::log("Could not open db.");
}

Claritas::~Claritas() = default;

bool Claritas::isOpen() const
{
    std::lock_guard lock(m_lock);
    return m_database != nullptr;
}

std::optional<std::string> Claritas::segmentForZip(const std::string& zip)
{
    std::lock_guard lock(m_lock);
    if (auto cached = m_cache.find(zip); cached != m_cache.end())
        return cached->second;
    auto segment = querySegmentLocked(zip);
    // Only a segment that was found is kept; a postal code without one is queried again each time.
    if (segment)
        m_cache.emplace(zip, *segment);
    return segment;
}

// The caller must already hold m_lock, as this does not take it.
std::optional<std::string> Claritas::querySegmentLocked(const std::string& zip)
{
    if (!m_database)
        return std::nullopt;
    auto rows = m_database->query("select segment from zipmapping where zip = ?", { platform::Value(zip) });
    // No result means the query failed and is logged; an empty result is merely an unknown postal
    // code.
    if (!rows) {
        platform::logFormat("Could not read the segment of a postal code: %@", m_database->lastErrorMessage());
        return std::nullopt;
    }
    if (rows->empty())
        return std::nullopt;
    auto* segment = rows->front().find("segment");
    if (!segment || segment->isNull())
        return std::nullopt;
    // A segment stored as a number reads as its text, as the column's text form would.
    return segment->string() ? *segment->string() : segment->numberStringValue();
}
