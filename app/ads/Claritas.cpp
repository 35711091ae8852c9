#include "app/ads/Claritas.h"

#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/Bundle.h"

#include <sqlite3.h>

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace

std::shared_ptr<Claritas> Claritas::sharedInstance()
{
    return platform::singleton<Claritas>([] { return std::make_shared<Claritas>(); });
}

Claritas::Claritas()
{
    auto bundle = platform::Bundle::bundleWithPath(NRVMainBundle::folder());
    auto path = bundle ? bundle->pathForResourceOfType("claritas", "db") : std::nullopt;
    sqlite3* database = nullptr;
    int status = path ? sqlite3_open_v2(path->c_str(), &database, SQLITE_OPEN_READONLY, nullptr) : SQLITE_CANTOPEN;
    if (status != SQLITE_OK) {
        // A handle is made even when the open fails; it holds only the error.
        sqlite3_close(database);
        platform::log("Could not open db.");
        return;
    }
    m_database = database;
}

Claritas::~Claritas() { sqlite3_close(m_database); }

bool Claritas::isOpen() const
{
    std::lock_guard lock(m_lock);
    return m_database;
}

std::optional<std::string> Claritas::segmentForZip(const std::string& zip)
{
    std::lock_guard lock(m_lock);
    if (auto cached = m_cache.find(zip); cached != m_cache.end())
        return cached->second;
    auto segment = querySegmentLocked(zip);
    if (segment)
        m_cache.emplace(zip, *segment);
    return segment;
}

std::optional<std::string> Claritas::querySegmentLocked(const std::string& zip)
{
    if (!m_database)
        return std::nullopt;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_database, "select segment from zipmapping where zip = ?", -1, &prepared, nullptr)
        != SQLITE_OK) {
        platform::logFormat("Could not read the segment of a postal code: %@", sqlite3_errmsg(m_database));
        sqlite3_finalize(prepared);
        return std::nullopt;
    }
    Statement statement(prepared);
    sqlite3_bind_text(statement.get(), 1, zip.data(), static_cast<int>(zip.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return std::nullopt;
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (!text)
        return std::nullopt;
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement.get(), 0)));
}
