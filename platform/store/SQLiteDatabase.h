#pragma once

#include "platform/values/Value.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One prepared statement. Values are always bound, never written into the SQL text: null binds
// NULL, booleans and integers bind integers, reals and decimals bind reals, dates bind their
// seconds since 1970 as reals, texts bind text and data binds bytes.
class SQLiteStatement {
public:
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Parameters count from 1. False for a value that cannot be bound (arrays, dictionaries).
    bool bind(int index, const Value&);
    bool bindAll(const std::vector<Value>&);

    enum class StepResult { Row, Done, Error };
    StepResult step();
    // Ready to run again with new bindings.
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    // The column of the current row as its stored kind: NULL as the null value, integers, reals,
    // text and bytes.
    Value columnValue(int column) const;
    // The current row keyed by column name.
    Value::Dictionary row() const;

private:
    friend class SQLiteDatabase;
    explicit SQLiteStatement(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    sqlite3_stmt* m_statement;
};

// One connection to a SQLite file, closed when the object goes.
//
// Every connection waits up to `busyTimeout` for a lock that another connection holds before a
// statement fails as busy; a busy failure says nothing about the file, so callers try again later
// instead of treating it as damage.
class SQLiteDatabase {
public:
    enum class Mode { ReadOnly, ReadWriteCreate };
    // Nothing when the file cannot be opened; `errorMessage` then says why. A store opened to be
    // written is never reached through a link at its own name or a companion's (one there is set
    // aside as damaged), while the folders above it may be links; in a home that refuses writes it
    // is opened to be read only, and none is made. A store to be written that cannot be opened
    // otherwise is told once in the run, naming it and why.
    static std::unique_ptr<SQLiteDatabase> open(
        const std::filesystem::path&, Mode, std::string* errorMessage = nullptr);

    // For connections opened from now on. Long enough for another connection's commit; short
    // enough that a main-thread statement never stalls a screen for long.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout { 1000 };
    static std::chrono::milliseconds busyTimeout();
    static void setBusyTimeout(std::chrono::milliseconds);
    // The file and the companions SQLite keeps beside it (its rollback journal, its write-ahead
    // log and that log's index), which belong to it when it is moved or removed.
    static std::vector<std::filesystem::path> fileWithCompanions(const std::filesystem::path&);
    // A connection to a database in memory holding what this one holds, for a store whose file
    // takes no more changes (a home that refuses writes) to go on with for the rest of the run;
    // the file is only read. Nothing when it cannot be read whole; `errorMessage` then says why.
    std::unique_ptr<SQLiteDatabase> copyInMemory(std::string* errorMessage = nullptr);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Nothing when the text does not compile (see `lastErrorMessage`).
    std::unique_ptr<SQLiteStatement> prepare(std::string_view sql);
    // Runs one statement with its values to the end.
    bool execute(std::string_view sql, const std::vector<Value>& values = {});
    // Every row of one statement; nothing when it fails.
    std::optional<std::vector<Value::Dictionary>> query(std::string_view sql, const std::vector<Value>& values = {});

    int64_t lastInsertRowID() const;
    std::string lastErrorMessage() const;
    // The last failure broke a constraint (a primary key or unique value already stored), as
    // opposed to a failure of the file or the statement.
    bool lastErrorIsConstraintFailure() const;
    // The last failure was a lock held by another connection (or another statement of this one)
    // that did not go within the busy time-out: the statement may succeed when tried again.
    bool lastErrorIsBusy() const;

    enum class Integrity { Sound, Busy, Damaged };
    // Whether the opened file is a database SQLite can read: opening succeeds on any file, and a
    // file that is not a database or is damaged shows only when it is first read. Damaged only
    // for a file that is not a database or fails the check; a check that cannot read for a lock
    // answers Busy, and any other failure (the disk, memory) answers Sound, since the file itself
    // was not found wanting and the statements that follow report it.
    Integrity checkIntegrity();

    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();

    // A name of our own model written into SQL, double-quoted. Callers only pass names they have
    // checked to be plain identifiers; values never go through here.
    static std::string quotedIdentifier(std::string_view);
    static bool isPlainIdentifier(std::string_view);

private:
    explicit SQLiteDatabase(sqlite3* database)
        : m_database(database)
    {
    }
    sqlite3* m_database;
};

// One transaction, begun at construction (taking the write lock at once, so a busy file shows
// here and not halfway through) and rolled back at destruction unless committed: a load that
// throws or fails part way leaves the rows it found.
class SQLiteTransaction {
public:
    explicit SQLiteTransaction(SQLiteDatabase&);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    bool isOpen() const { return m_isOpen; }
    // False when the commit fails; the connection's last error then says why, and the
    // transaction is rolled back at destruction.
    bool commit();

private:
    SQLiteDatabase& m_database;
    bool m_isOpen;
};

} // namespace platform
