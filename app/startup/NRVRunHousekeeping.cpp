#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVMasterService.h"
#include "app/services/NRVGenericRemoteService.h"
#include "app/services/NRVNetworkService.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/values/PropertyList.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <memory>
#include <optional>

namespace NRVRunHousekeeping {

std::optional<platform::Value> readConfigurationFile(const std::filesystem::path& file, std::string& error)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(file);
    if (!bytes) {
        error = "cannot read the configuration file " + file.string();
        return std::nullopt;
    }
    std::string reason;
    auto configuration = platform::PropertyList::parse(*bytes, &reason);
    if (!configuration || !configuration->isDictionary()) {
        error = "the configuration file " + file.string() + " is not a property list dictionary"
            + (reason.empty() ? "" : ": " + reason);
        return std::nullopt;
    }
    return configuration;
}

bool isApplicationTemporaryName(const std::string& name) { return platform::FileManager::isTemporaryWriteName(name); }

namespace {

constexpr std::string_view kLoopbackAuthority = "127.0.0.1:";

// The folders of documents kept from run to run: the application's and the core library's
// downloaded documents (configurations, feeds, the campaign document), the core library's stores
// and what the person saved. Documents kept by earlier runs name their servers.
std::vector<std::filesystem::path> foldersOfKeptDocuments()
{
    auto library = platform::Sandbox::library();
    return { library / NRVGenericRemoteService::kPrivateDocumentsFolderName,
        library / NSFileManagerKZ::kPrivateDocumentsFolderName, platform::Sandbox::documents() };
}

std::vector<std::filesystem::path> applicationTemporaryFiles()
{
    auto folder = platform::Sandbox::temporary();
    std::vector<std::filesystem::path> found;
    auto names = platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    for (auto& name : names.value_or(std::vector<std::string>())) {
        if (isApplicationTemporaryName(name))
            found.push_back(folder / name);
    }
    return found;
}

} // namespace

size_t sweepTemporaryFiles()
{
    auto files = platform::FileManager::defaultManager();
    size_t removed = 0;
    for (auto& path : applicationTemporaryFiles()) {
        if (files->removeItemAtPath(path))
            ++removed;
    }
    if (removed)
        platform::logFormat("Removed %lu temporary files of the application", static_cast<unsigned long>(removed));
    return removed;
}

namespace {

// Where the program keeps files, and whether what lies below is the program's too.
struct KeptFolder {
    std::filesystem::path path;
    bool isOwnedWhole;
};

std::vector<KeptFolder> foldersOfKeptFiles()
{
    auto library = platform::Sandbox::library();
    return {
        { library / NRVGenericRemoteService::kPrivateDocumentsFolderName, true },
        { library / NSFileManagerKZ::kPrivateDocumentsFolderName, true },
        { platform::Sandbox::caches(), true },
        { platform::Sandbox::temporary() / "Norvane.app", true },
        { platform::Sandbox::preferences(), false },
        { platform::Sandbox::documents(), false },
    };
}

} // namespace

size_t sweepInterruptedWrites()
{
    auto files = platform::FileManager::defaultManager();
    size_t removed = 0;
    for (auto& folder : foldersOfKeptFiles())
        removed += files->removeTemporaryWriteFilesInFolder(folder.path, folder.isOwnedWhole);
    if (removed)
        platform::logFormat(
            "Removed %lu files of writes that a stopped run left unfinished", static_cast<unsigned long>(removed));
    return removed;
}

std::string textWithSampleAuthorities(
    std::string_view text, const std::string& authority, const AuthoritySource& secureAuthority)
{
    std::optional<std::string> secure;
    constexpr std::string_view kSecureScheme = "https://";
    std::string changed;
    changed.reserve(text.size());
    size_t copied = 0;
    for (size_t at = text.find(kLoopbackAuthority); at != std::string_view::npos; at = text.find(kLoopbackAuthority, at + 1)) {
        size_t end = at + kLoopbackAuthority.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        // Another address that ends in these digits ("10.127.0.0.1:80") is not loopback's.
        bool isPartOfAnother = at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '.');
        if (end == at + kLoopbackAuthority.size() || isPartOfAnother)
            continue;
        bool isSecure = at >= kSecureScheme.size() && text.substr(at - kSecureScheme.size(), kSecureScheme.size()) == kSecureScheme;
        changed.append(text.substr(copied, at - copied));
        if (isSecure && !secure)
            secure = secureAuthority();
        changed.append(isSecure ? *secure : authority);
        copied = end;
        at = end - 1;
    }
    changed.append(text.substr(copied));
    return changed;
}

namespace {

bool startsWith(const platform::Value::Data& bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<platform::Value::Data> firstBytes(const std::filesystem::path& file, size_t count)
{
    std::ifstream stream(file, std::ios::binary);
    platform::Value::Data bytes(count);
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count)))
        return std::nullopt;
    return bytes;
}

// Every text value of every table that names a loopback authority, rewritten in one transaction.
// Table and column names come from the file's own schema; only plain identifiers are written into
// the statements, and the values are bound. A store that refuses the change (a trigger, a damaged
// file) is left as it was: its owner checks it when it opens it.
bool rewriteDatabase(const std::filesystem::path& file, const std::string& authority, const AuthoritySource& secureAuthority)
{
    std::string openError;
    auto database = platform::SQLiteDatabase::open(file, platform::SQLiteDatabase::Mode::ReadWriteCreate, &openError);
    if (!database)
        return false;
    auto tables = database->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    if (!tables)
        return false;
    struct Change {
        std::string table;
        std::string column;
        int64_t row;
        std::string text;
    };
    std::vector<Change> changes;
    for (auto& entry : *tables) {
        auto table = entry.optionalString("name");
        if (!table || !platform::SQLiteDatabase::isPlainIdentifier(*table))
            continue;
        auto quotedTable = platform::SQLiteDatabase::quotedIdentifier(*table);
        auto columns = database->query("PRAGMA table_info(" + quotedTable + ")");
        for (auto& column : columns.value_or(std::vector<platform::Value::Dictionary>())) {
            auto name = column.optionalString("name");
            if (!name || !platform::SQLiteDatabase::isPlainIdentifier(*name))
                continue;
            auto quotedColumn = platform::SQLiteDatabase::quotedIdentifier(*name);
            auto rows = database->query("SELECT rowid AS row, " + quotedColumn + " AS text FROM " + quotedTable
                    + " WHERE typeof(" + quotedColumn + ") = 'text' AND instr(" + quotedColumn + ", ?) > 0",
                { platform::Value(kLoopbackAuthority) });
            for (auto& row : rows.value_or(std::vector<platform::Value::Dictionary>())) {
                auto rowID = row.optionalInt64("row");
                auto text = row.optionalString("text");
                if (!rowID || !text)
                    continue;
                auto changed = textWithSampleAuthorities(*text, authority, secureAuthority);
                if (changed != *text)
                    changes.push_back({ *table, *name, *rowID, std::move(changed) });
            }
        }
    }
    if (changes.empty())
        return false;
    if (!database->beginTransaction())
        return false;
    for (auto& change : changes) {
        if (!database->execute("UPDATE " + platform::SQLiteDatabase::quotedIdentifier(change.table) + " SET "
                    + platform::SQLiteDatabase::quotedIdentifier(change.column) + " = ? WHERE rowid = ?",
                { platform::Value(change.text), platform::Value(change.row) })) {
            platform::logFormat("Could not rewrite the servers kept in %@: %@", file.string(), database->lastErrorMessage());
            database->rollbackTransaction();
            return false;
        }
    }
    return database->commitTransaction();
}

// A binary property list keeps a text of plain characters as its bytes, at offsets a table of the
// file names: an authority of the same length is written over the old one in place. Ports of one
// run and the next are both five digits; one that is not is left for its owner to fetch again.
std::optional<std::string> binaryListWithSampleAuthorities(
    std::string_view bytes, const std::string& authority, const AuthoritySource& secureAuthority)
{
    auto changed = textWithSampleAuthorities(bytes, authority, secureAuthority);
    if (changed.size() != bytes.size())
        return std::nullopt;
    return changed;
}

} // namespace

size_t rewriteKeptSampleAddresses(const std::string& authority, const AuthoritySource& secureAuthority)
{
    // Asked once for all the documents.
    std::optional<std::string> secure;
    AuthoritySource secureOnce = [&] {
        if (!secure)
            secure = secureAuthority();
        return *secure;
    };
    constexpr std::string_view kDatabaseHeader { "SQLite format 3\0", 16 };
    constexpr std::string_view kBinaryListHeader = "bplist";
    auto files = platform::FileManager::defaultManager();
    size_t rewritten = 0;
    for (auto& folder : foldersOfKeptDocuments()) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::error_code statusError;
            if (!it->is_regular_file(statusError))
                continue;
            auto header = firstBytes(it->path(), kDatabaseHeader.size());
            if (header && startsWith(*header, kDatabaseHeader)) {
                rewritten += rewriteDatabase(it->path(), authority, secureOnce);
                continue;
            }
            if (it->file_size(statusError) > kMaximumKeptDocumentSize)
                continue;
            auto bytes = files->contentsAtPath(it->path());
            if (!bytes)
                continue;
            std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            std::optional<std::string> changed;
            if (startsWith(*bytes, kBinaryListHeader))
                changed = binaryListWithSampleAuthorities(text, authority, secureOnce);
            else if (std::find(bytes->begin(), bytes->end(), uint8_t(0)) == bytes->end())
                changed = textWithSampleAuthorities(text, authority, secureOnce);
            if (!changed || *changed == text)
                continue;
            platform::FileError writeError;
            if (files->writeDataToPathAtomically(
                    platform::Value::Data(changed->begin(), changed->end()), it->path(), true, &writeError))
                ++rewritten;
            else
                platform::logFormat("Could not rewrite the servers of %@: %@", it->path().string(), writeError.description);
        }
    }
    if (rewritten)
        platform::logFormat("Kept documents naming earlier sample servers now name this run's: %lu files",
            static_cast<unsigned long>(rewritten));
    return rewritten;
}

std::function<bool()> beginStoppingServices()
{
    NRVMasterService::sharedInstance()->shutdown();
    auto downloads = NRVNetworkService::sharedInstance()->queue();
    downloads->cancelAllOperations();
    KZServiceManager::stopServicesOfSharedManager();
    // The core library's stop pass runs on the main queue; this turn comes after it.
    auto isPassDone = std::make_shared<std::atomic<bool>>(false);
    platform::DispatchQueue::main()->async([isPassDone] { isPassDone->store(true); });
    // A cancelled download removes its file in its failure callback, a main-queue turn after it ends.
    return [isPassDone, downloads] {
        return isPassDone->load() && downloads->operationCount() == 0 && applicationTemporaryFiles().empty();
    };
}

} // namespace NRVRunHousekeeping
