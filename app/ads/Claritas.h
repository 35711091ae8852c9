#pragma once

#include "platform/base/Object.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class SQLiteDatabase;
}

// The market segment of a postal code, from the read-only database "claritas.db" among the
// resources (table "zipmapping", text columns "zip" and "segment"). Found segments are kept, so a
// postal code is looked up once. One connection, lookups serialised on it.
class Claritas : public platform::Object {
    PLATFORM_OBJECT(Claritas, platform::Object)
public:
    static std::shared_ptr<Claritas> sharedInstance();

    // Opens the database read-only; a database that cannot be opened is logged and every lookup
    // then answers nothing.
    Claritas();
    ~Claritas() override;
    Claritas(const Claritas&) = delete;
    Claritas& operator=(const Claritas&) = delete;

    bool isOpen() const;
    std::optional<std::string> segmentForZip(const std::string& zip); // segmentForZip:

private:
    std::optional<std::string> querySegmentLocked(const std::string& zip);

    mutable std::mutex m_lock;
    std::unique_ptr<platform::SQLiteDatabase> m_database;
    std::map<std::string, std::string> m_cache;
};
