#include "platform/store/SQLiteDatabase.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/values/Date.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {

namespace {

    std::atomic<int64_t> s_busyTimeoutMilliseconds { SQLiteDatabase::kDefaultBusyTimeout.count() };

    constexpr const char* kInMemory = ":memory:";
    // SQLite keeps room in its path limit for the longest companion suffix.
    constexpr std::string_view kLongestCompanionSuffix = "-journal";
    // Stores of one run are few; the bound only keeps a run that opens many from growing the set.
    constexpr size_t kMaximumToldStores = 64;

    // A link at the store's name or a companion's (to a file of the person's, say) is set aside as
    // a damaged file would be: SQLite refuses to open it, which would keep the store shut at every
    // start, and the person's file keeps its bytes.
    void setAsideLinksInPlaceOfTheStore(const std::filesystem::path& path)
    {
        auto files = SQLiteDatabase::fileWithCompanions(path);
        for (auto& file : files) {
            std::error_code error;
            if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)))
                continue;
            if (file == files.front())
                setAsideDamagedFile(file, "The store " + path.filename().string(), "it is a link", "it is made anew");
            else
                setAsideDamagedFile(
                    file, "The store file " + file.filename().string(), "it is a link", "the store goes on without it");
        }
    }

    // The folders above a store are the person's to arrange and may be reached through links, which
    // SQLite would refuse as it refuses one at the store's own name: it is handed the folder's
    // resolved path. A folder that cannot be resolved leaves the name as it is, for SQLite to say
    // why it cannot open it.
    std::filesystem::path pathWithFoldersResolved(const std::filesystem::path& path)
    {
        auto name = path.filename();
        if (name.empty() || name == "." || name == "..")
            return path;
        std::error_code error;
        auto folder = std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", error);
        return error ? path : folder / name;
    }

    std::string openFailureReason(sqlite3* database, int status, const std::filesystem::path& name)
    {
        auto* system = sqlite3_vfs_find(nullptr);
        size_t length = name.native().size();
        if (system && length + kLongestCompanionSuffix.size() > static_cast<size_t>(system->mxPathname)) {
            return format("its path is %@ bytes long, longer than the %@ that SQLite takes", length,
                static_cast<size_t>(system->mxPathname) - kLongestCompanionSuffix.size());
        }
        std::string reason = database ? sqlite3_errmsg(database) : sqlite3_errstr(status);
        int systemError = database ? sqlite3_system_errno(database) : 0;
        if (systemError)
            reason += format(" (%@)", std::strerror(systemError));
        return reason;
    }

    // Said once per store in a run, however often its owner tries again.
    void tellStoreOpenFailureOnce(const std::filesystem::path& path, const std::string& reason)
    {
        static std::mutex* lock = new std::mutex;
        static auto* told = new std::set<std::string>;
        {
            std::lock_guard hold(*lock);
            if (told->size() >= kMaximumToldStores || !told->insert(path.string()).second)
                return;
        }
        tell(format("the store %@ cannot be opened: %@; the run goes on without it", path.string(), reason));
    }

} // namespace

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(m_statement); }

bool SQLiteStatement::bind(int index, const Value& value)
{
    int status = SQLITE_MISUSE;
    switch (value.type()) {
    case Value::Type::Null:
        status = sqlite3_bind_null(m_statement, index);
        break;
    case Value::Type::Boolean:
    case Value::Type::Integer:
        status = sqlite3_bind_int64(m_statement, index, value.int64Value().value_or(0));
        break;
    case Value::Type::Real:
    case Value::Type::Decimal:
        status = sqlite3_bind_double(m_statement, index, value.doubleValue().value_or(0));
        break;
    case Value::Type::Date:
        status = sqlite3_bind_double(m_statement, index, value.dateValue()->timeIntervalSince1970());
        break;
    case Value::Type::String: {
        const std::string& text = *value.string();
        status = sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Value::Type::Data: {
        const Value::Data& bytes = *value.data();
        // An empty blob binds as a zero-length blob, not NULL.
        status = bytes.empty() ? sqlite3_bind_zeroblob(m_statement, index, 0)
                               : sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    default:
        break;
    }
    return status == SQLITE_OK;
}

bool SQLiteStatement::bindAll(const std::vector<Value>& values)
{
    for (size_t index = 0; index < values.size(); ++index) {
        if (!bind(static_cast<int>(index + 1), values[index]))
            return false;
    }
    return true;
}

namespace {

    // The store's file; nothing for one in memory.
    std::optional<std::filesystem::path> fileOf(sqlite3* database)
    {
        const char* file = sqlite3_db_filename(database, "main");
        return file && *file ? std::optional<std::filesystem::path>(file) : std::nullopt;
    }

    // A store opened before its home came to refuse writes takes no more changes, as one opened in
    // a refusing home: what its owner holds stays in memory and the file stays as it is.
    void refuseChangesOnceTheHomeRefuses(sqlite3* database)
    {
        auto file = fileOf(database);
        if (file && Sandbox::writeRefusal(*file))
            sqlite3_exec(database, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    }

    // A change that the disk refused (full, read-only, a folder the program may not write in) is
    // the home's refusal, told once and kept for the rest of the run. A connection opened to be read
    // only refuses changes of itself, which says nothing of the disk.
    void noteRefusedChange(sqlite3* database)
    {
        int code = sqlite3_extended_errcode(database);
        int primary = code & 0xff;
        bool isOfTheDisk = primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN
            || (primary == SQLITE_READONLY && code != SQLITE_READONLY);
        auto file = isOfTheDisk ? fileOf(database) : std::nullopt;
        if (!file)
            return;
        int number = sqlite3_system_errno(database);
        Sandbox::noteWriteFailure(*file, number || primary != SQLITE_FULL ? number : ENOSPC);
    }

} // namespace

SQLiteStatement::StepResult SQLiteStatement::step()
{
    auto* database = sqlite3_db_handle(m_statement);
    if (!sqlite3_stmt_busy(m_statement) && !sqlite3_stmt_readonly(m_statement))
        refuseChangesOnceTheHomeRefuses(database);
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return StepResult::Row;
    case SQLITE_DONE:
        return StepResult::Done;
    default:
        noteRefusedChange(database);
        return StepResult::Error;
    }
}

void SQLiteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SQLiteStatement::columnCount() const { return sqlite3_column_count(m_statement); }

std::string SQLiteStatement::columnName(int column) const
{
    const char* name = sqlite3_column_name(m_statement, column);
    return name ? name : "";
}

Value SQLiteStatement::columnValue(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column))));
    }
    case SQLITE_BLOB: {
        auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
        auto size = static_cast<size_t>(sqlite3_column_bytes(m_statement, column));
        return Value(bytes ? Value::Data(bytes, bytes + size) : Value::Data());
    }
    default:
        return Value();
    }
}

Value::Dictionary SQLiteStatement::row() const
{
    std::vector<Value::Dictionary::Entry> entries;
    int count = columnCount();
    entries.reserve(static_cast<size_t>(count));
    for (int column = 0; column < count; ++column)
        entries.emplace_back(Value(columnName(column)), columnValue(column));
    return Value::Dictionary(std::move(entries));
}

std::unique_ptr<SQLiteDatabase> SQLiteDatabase::open(
    const std::filesystem::path& path, Mode mode, std::string* errorMessage)
{
    sqlite3* database = nullptr;
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    bool isKeptStore = mode == Mode::ReadWriteCreate && path != kInMemory;
    bool isRefused = false;
    auto name = path;
    if (isKeptStore) {
        setAsideLinksInPlaceOfTheStore(path);
        // SQLite's own refusal of links keeps one from appearing at these names after the look
        // above, at the open of the store and of every companion.
        flags |= SQLITE_OPEN_NOFOLLOW;
        // In a home that refuses writes a kept store is read as it is, as on a read-only disk, and
        // none is made. The refusal is asked by the home's own name, which may be a link.
        isRefused = Sandbox::writeRefusal(path).has_value();
        if (isRefused)
            flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW;
        name = pathWithFoldersResolved(path);
    }
    int status = sqlite3_open_v2(name.c_str(), &database, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (status != SQLITE_OK) {
        auto reason = openFailureReason(database, status, name);
        // A handle is made even when the open fails; it holds only the error.
        sqlite3_close(database);
        // A store that cannot be made in a home refusing writes is part of what that home's own
        // line already said.
        if (isKeptStore && !isRefused)
            tellStoreOpenFailureOnce(path, reason);
        if (errorMessage)
            *errorMessage = std::move(reason);
        return nullptr;
    }
    sqlite3_busy_timeout(database, static_cast<int>(busyTimeout().count()));
    return std::unique_ptr<SQLiteDatabase>(new SQLiteDatabase(database));
}

std::chrono::milliseconds SQLiteDatabase::busyTimeout()
{
    return std::chrono::milliseconds(s_busyTimeoutMilliseconds.load());
}

void SQLiteDatabase::setBusyTimeout(std::chrono::milliseconds timeout)
{
    s_busyTimeoutMilliseconds = std::clamp<int64_t>(timeout.count(), 0, INT32_MAX);
}

std::vector<std::filesystem::path> SQLiteDatabase::fileWithCompanions(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> files { path };
    for (const char* suffix : { "-journal", "-wal", "-shm" }) {
        auto companion = path;
        companion += suffix;
        files.push_back(std::move(companion));
    }
    return files;
}

SQLiteDatabase::~SQLiteDatabase() { sqlite3_close_v2(m_database); }

std::unique_ptr<SQLiteDatabase> SQLiteDatabase::copyInMemory(std::string* errorMessage)
{
    auto copy = open(kInMemory, Mode::ReadWriteCreate, errorMessage);
    if (!copy)
        return nullptr;
    // One step for every page: the copy is whole, or it is not made.
    sqlite3_backup* backup = sqlite3_backup_init(copy->m_database, "main", m_database, "main");
    if (!backup) {
        if (errorMessage)
            *errorMessage = copy->lastErrorMessage();
        return nullptr;
    }
    int status = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE) {
        if (errorMessage)
            *errorMessage = sqlite3_errstr(status);
        return nullptr;
    }
    return copy;
}

std::unique_ptr<SQLiteStatement> SQLiteDatabase::prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_database, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::unique_ptr<SQLiteStatement>(new SQLiteStatement(statement));
}

bool SQLiteDatabase::execute(std::string_view sql, const std::vector<Value>& values)
{
    auto statement = prepare(sql);
    if (!statement || !statement->bindAll(values))
        return false;
    SQLiteStatement::StepResult result;
    while ((result = statement->step()) == SQLiteStatement::StepResult::Row) { }
    return result == SQLiteStatement::StepResult::Done;
}

std::optional<std::vector<Value::Dictionary>> SQLiteDatabase::query(
    std::string_view sql, const std::vector<Value>& values)
{
    auto statement = prepare(sql);
    if (!statement || !statement->bindAll(values))
        return std::nullopt;
    std::vector<Value::Dictionary> rows;
    SQLiteStatement::StepResult result;
    while ((result = statement->step()) == SQLiteStatement::StepResult::Row)
        rows.push_back(statement->row());
    if (result == SQLiteStatement::StepResult::Error)
        return std::nullopt;
    return rows;
}

int64_t SQLiteDatabase::lastInsertRowID() const { return sqlite3_last_insert_rowid(m_database); }

std::string SQLiteDatabase::lastErrorMessage() const { return sqlite3_errmsg(m_database); }

bool SQLiteDatabase::lastErrorIsConstraintFailure() const
{
    return (sqlite3_extended_errcode(m_database) & 0xff) == SQLITE_CONSTRAINT;
}

bool SQLiteDatabase::lastErrorIsBusy() const
{
    int code = sqlite3_extended_errcode(m_database) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

SQLiteDatabase::Integrity SQLiteDatabase::checkIntegrity()
{
    auto check = query("pragma quick_check");
    if (!check) {
        if (lastErrorIsBusy())
            return Integrity::Busy;
        int code = sqlite3_extended_errcode(m_database) & 0xff;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Integrity::Damaged : Integrity::Sound;
    }
    if (check->empty())
        return Integrity::Damaged;
    for (auto& [column, verdict] : check->front())
        return verdict.stringValue() == std::optional<std::string>("ok") ? Integrity::Sound : Integrity::Damaged;
    return Integrity::Damaged;
}

bool SQLiteDatabase::beginTransaction() { return execute("BEGIN IMMEDIATE"); }

bool SQLiteDatabase::commitTransaction()
{
    // What the transaction changed before the home came to refuse writes stays out of the file too.
    auto file = fileOf(m_database);
    if (file && Sandbox::writeRefusal(*file)) {
        rollbackTransaction();
        return false;
    }
    return execute("COMMIT");
}

void SQLiteDatabase::rollbackTransaction()
{
    if (!sqlite3_get_autocommit(m_database))
        execute("ROLLBACK");
}

bool SQLiteDatabase::isPlainIdentifier(std::string_view name)
{
    if (name.empty() || name.size() > 64 || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (char c : name) {
        bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isLetter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

std::string SQLiteDatabase::quotedIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& database)
    : m_database(database)
    , m_isOpen(database.beginTransaction())
{
}

SQLiteTransaction::~SQLiteTransaction()
{
    if (m_isOpen)
        m_database.rollbackTransaction();
}

bool SQLiteTransaction::commit()
{
    if (!m_isOpen || !m_database.commitTransaction())
        return false;
    m_isOpen = false;
    return true;
}

} // namespace platform
