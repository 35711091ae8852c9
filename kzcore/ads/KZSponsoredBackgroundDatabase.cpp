#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"

#include "kzcore/foundation/NSFileManagerKZ.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "kzcore/services/network/KZDownloadOperation.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "platform/base/Clock.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/WholePicture.h"
#include "platform/net/TransportError.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/values/JSON.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

namespace {

// A download whose file the disk would not take: made, written or put in place. The home's own
// refusal, once the file layer has met it, says what the disk said (full, read-only); a transport
// that could not write its file says only that.
std::optional<KZSponsoredBackgroundDatabase::DiskRefusal> diskRefusalOfDownload(
    const std::filesystem::path& file, const platform::Error& error)
{
    constexpr int kCannotMoveFile = -3005;
    if (error.code != platform::URLError::CannotCreateFile && error.code != platform::URLError::CannotWriteToFile
        && error.code != kCannotMoveFile)
        return std::nullopt;
    auto folder = file.parent_path();
    if (auto refusal = platform::Sandbox::writeRefusal(folder))
        return KZSponsoredBackgroundDatabase::DiskRefusal { folder.string(),
            std::generic_category().message(*refusal) };
    return KZSponsoredBackgroundDatabase::DiskRefusal { folder.string(), error.localizedDescription() };
}

using platform::Value;

void requireParameter(bool holds, const char* condition)
{
    if (!holds)
        throw platform::AssertionFailure(platform::format("Invalid parameter not satisfying: %s", condition));
}

Value textOrNull(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

// Texts joined with ",", absent ones left out; "nil" (not targeted) when none gives a value.
class JoinedText {
public:
    void append(const std::optional<std::string>& text)
    {
        if (!text || text->empty())
            return;
        if (!m_text.empty())
            m_text += ",";
        m_text += *text;
    }
    std::string text() const { return m_text.empty() ? "nil" : m_text; }

private:
    std::string m_text;
};

bool isWebAddress(const std::optional<std::string>& address)
{
    auto url = address ? platform::URL::create(*address) : std::nullopt;
    return url && url->isHTTP();
}

} // namespace

KZSponsoredBackgroundDatabase::KZSponsoredBackgroundDatabase()
{
    initializeDatabase();
    m_deviceSize = computeCorrectImageSize();
    m_nowDateFormatter = platform::DateFormatter::fixedFormat("yyyyMMdd000000");
    m_nowTimeFormatter = platform::DateFormatter::fixedFormat("HHmmss");
    m_defaultImages.reserve(kDefaultImageSlots);
    for (size_t slot = 0; slot < kDefaultImageSlots; ++slot)
        m_defaultImages.push_back(std::make_shared<platform::Object>());
}

// MARK: The default sets

bool KZSponsoredBackgroundDatabase::loadDefaultImages(const std::optional<KZSponsoredBackgroundDefaultImageList>& defaultImages)
{
    requireParameter(defaultImages.has_value(), "defaultImages != nil");
    size_t count = 0;
    for (auto& set : *defaultImages) {
        if (!set)
            continue;
        for (int64_t code : set->iconCodes()) {
            ++count;
            // A code beyond the table is counted, so the check below still speaks, but never stored.
            if (code < 0 || code >= static_cast<int64_t>(kDefaultImageSlots)) {
                platform::logFormat("Default background names icon code %ld outside the table", static_cast<long>(code));
                continue;
            }
            m_defaultImages[static_cast<size_t>(code)] = set;
        }
    }
    if (count != kConditionCount)
        throw platform::AssertionFailure("Load of default images did not equal 48 conditions");
    return true;
}

std::shared_ptr<KZSponsoredBackgroundDefaultImage> KZSponsoredBackgroundDatabase::defaultImageForIconCode(int64_t iconCode) const
{
    if (iconCode < 0 || iconCode >= static_cast<int64_t>(kDefaultImageSlots))
        return nullptr;
    return std::dynamic_pointer_cast<KZSponsoredBackgroundDefaultImage>(m_defaultImages[static_cast<size_t>(iconCode)]);
}

std::shared_ptr<KZSponsoredBackgroundImage>
KZSponsoredBackgroundDatabase::getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
    int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& dateForLocation)
{
    PLATFORM_PARAMETER_ASSERT(timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay
        || timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayNight);
    auto set = defaultImageForIconCode(iconCode);
    if (!suppress && m_database) {
        auto row = getCampaignBackgroundForConditionAndDate(conditionText(iconCode), dateForLocation);
        auto bytes = row ? row->optionalData("image") : std::nullopt;
        auto imageId = row ? row->optionalString("imageid") : std::nullopt;
        if (bytes && imageId && keepsWholeImage(*imageId, *bytes)) {
            auto campaign = KZSponsoredBackgroundImage::initCampaignImageWithData(
                std::move(*bytes), row->optionalString("onclickurl"), row->optionalString("beaconurl"), imageId);
            // Day and night share the campaign picture; the mask is the condition's own.
            if (set)
                campaign->setMaskPath(set->maskPath());
            return campaign;
        }
    }
    if (!set) {
        platform::logFormat("No default background loaded for icon code %d", iconCode);
        return nullptr;
    }
    auto& path = timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay ? set->dayPath() : set->nightPath();
    return KZSponsoredBackgroundImage::initDefaultImage(path, set->maskPath(), iconCode);
}

// MARK: The campaign branch

std::string KZSponsoredBackgroundDatabase::conditionText(int64_t iconCode)
{
    static const struct {
        const char* key;
        std::vector<int64_t> codes;
    } kConditions[] = {
        { "thdr", { 0, 3, 4, 17, 35, 37, 38, 47 } },
        { "rain", { 1, 2, 5, 6, 9, 11, 12, 39, 40, 45 } },
        { "ice", { 7, 8, 10, 18 } },
        { "snow", { 13, 14, 15, 16, 41, 42, 43, 46 } },
        { "cld", { 26, 27, 28, 29, 30 } },
        { "clr", { 31, 33 } },
        { "sun", { 32, 34, 36 } },
    };
    for (auto& condition : kConditions) {
        if (std::find(condition.codes.begin(), condition.codes.end(), iconCode) != condition.codes.end())
            return condition.key;
    }
    return "nl";
}

std::optional<Value::Dictionary> KZSponsoredBackgroundDatabase::getCampaignBackgroundForConditionAndDate(
    const std::string& condition, const std::optional<platform::Date>& date)
{
    if (!m_database)
        return std::nullopt;
    auto moment = date.value_or(platform::Date(platform::Clock::current().now()));
    auto rows = query(kSelectCampaignBackground,
        { Value(condition), Value(m_nowDateFormatter.stringFromDate(moment)), Value(m_nowTimeFormatter.stringFromDate(moment)) });
    std::vector<Value::Dictionary> qualified;
    for (auto& row : rows.value_or(std::vector<Value::Dictionary> {})) {
        if (meetsDemographicRules(row) && meetsGeoTargetRules(row))
            qualified.push_back(std::move(row));
    }
    if (qualified.empty()) {
        platform::log("Zero sponsored backgrounds found.");
        return std::nullopt;
    }
    if (qualified.size() > 1) {
        platform::log("***MULTIPLE SPONSORED BACKGROUNDS MEET CRITERIA!!!***");
        return std::nullopt;
    }
    return std::move(qualified.front());
}

bool KZSponsoredBackgroundDatabase::meetsDemographicRules(const Value::Dictionary& row)
{
    // No profile is matched: only a row that targets nobody in particular qualifies.
    for (const char* column : { "gender", "maritalstatus", "agerange" }) {
        if (row.optionalString(column) != std::optional<std::string>("nil"))
            return false;
    }
    return true;
}

bool KZSponsoredBackgroundDatabase::meetsGeoTargetRules(const Value::Dictionary& row)
{
    return row.optionalString("geocountry") == std::optional<std::string>("nil")
        && row.optionalString("geovalues") == std::optional<std::string>("nil");
}

std::vector<std::shared_ptr<KZSponsoredBackgroundServiceImageSelectionRule>> KZSponsoredBackgroundDatabase::localeRules()
{
    auto language = NSLocaleKZ::languageForCurrentLocale();
    auto region = NSLocaleKZ::regionForCurrentLocale();
    return {
        std::make_shared<KZSponsoredBackgroundServiceImageSelectionRule>(
            "region and language", "locale = ?", std::initializer_list<Value> { Value(platform::format("%@_%@", language, region)) }),
        std::make_shared<KZSponsoredBackgroundServiceImageSelectionRule>("language, no matter the region", "locale = ?",
            std::initializer_list<Value> { Value(platform::format("%@_*", language)) }),
        std::make_shared<KZSponsoredBackgroundServiceImageSelectionRule>(
            "all regions and languages", "locale = ?", std::initializer_list<Value> { Value("*") }),
    };
}

// MARK: The database file

std::filesystem::path KZSponsoredBackgroundDatabase::databasePath()
{
    return NSFileManagerKZ::privateDocumentsPath() / kDatabaseFileName;
}

namespace {

// The opening check is tried this many times against a file that another connection holds
// locked; each try waits up to the connection's busy time-out.
constexpr int kIntegrityAttempts = 3;

platform::SQLiteDatabase::Integrity checkIntegrityTryingAgain(platform::SQLiteDatabase& database)
{
    auto integrity = platform::SQLiteDatabase::Integrity::Busy;
    for (int attempt = 0; attempt < kIntegrityAttempts && integrity == platform::SQLiteDatabase::Integrity::Busy;
         ++attempt)
        integrity = database.checkIntegrity();
    return integrity;
}

// The columns of a table (lower-cased, each with its place in the primary key), found as SQLite
// finds names: without regard to case.
constexpr const char* kSelectTableLayout
    = "select lower(p.name) || ':' || p.pk as layout from sqlite_master as m, pragma_table_info(m.name) as p "
      "where m.type = 'table' and m.name = ? collate nocase order by layout";
// Whatever else holds a table's name (a view, an index) keeps the table from being created.
constexpr const char* kSelectNamedObjects
    = "select type from sqlite_master where type <> 'trigger' and name = ? collate nocase";

// The store makes no triggers; one that another program added can refuse the store's own writes
// (the deletes of every reload), which would stop every start.
constexpr const char* kSelectTriggers = "select name from sqlite_master where type = 'trigger'";

std::optional<std::vector<std::string>> tableLayout(platform::SQLiteDatabase& database, const char* table)
{
    auto rows = database.query(kSelectTableLayout, { Value(table) });
    if (!rows)
        return std::nullopt;
    std::vector<std::string> layout;
    for (auto& row : *rows)
        layout.push_back(row.optionalString("layout").value_or(""));
    return layout;
}

// A journal left beside a new file would be played back into it, so the companions go too.
// False, with the reason, when the file itself is still in the way.
bool moveOrRemoveDatabaseFiles(const std::filesystem::path& path, bool isSetAside, std::string* reason)
{
    auto files = platform::FileManager::defaultManager();
    for (auto& file : platform::SQLiteDatabase::fileWithCompanions(path)) {
        platform::FileError error;
        bool isGone = false;
        if (isSetAside) {
            auto damaged = platform::damagedFilePath(file);
            isGone = files->moveItemAtPathToPath(file, damaged, &error);
            // The copy an earlier start set aside gives way to the newer one.
            if (!isGone && error.code == EEXIST && files->removeItemAtPath(damaged, &error))
                isGone = files->moveItemAtPathToPath(file, damaged, &error);
        } else
            isGone = files->removeItemAtPath(file, &error);
        if (!isGone && error.code != ENOENT && file == path) {
            *reason = std::strerror(error.code);
            return false;
        }
    }
    return true;
}

} // namespace

const std::vector<KZSponsoredBackgroundDatabase::Table>& KZSponsoredBackgroundDatabase::tables()
{
    static const std::vector<Table> tables = [] {
        std::vector<Table> made {
            { "CampaignBackgrounds", kCreateCampaignTable, "failed to create campaign table", {} },
            { "CampaignBackgroundImages", kCreateImageTable, "failed to create campaign image table", {} },
            { "Version", kCreateVersionTable, "failed to create version table", {} },
        };
        // The layouts this store writes, read back from a database made by its own statements.
        auto reference = platform::SQLiteDatabase::open(":memory:", platform::SQLiteDatabase::Mode::ReadWriteCreate);
        for (auto& table : made) {
            if (!reference || !reference->execute(table.create))
                throw platform::AssertionFailure(table.failure);
            table.layout = tableLayout(*reference, table.name).value_or(std::vector<std::string> {});
        }
        return made;
    }();
    return tables;
}

void KZSponsoredBackgroundDatabase::initializeDatabase()
{
    using Integrity = platform::SQLiteDatabase::Integrity;
    auto path = databasePath();
    std::string message;
    // A folder or a pipe in the store's place would refuse every open, at every start: it is set
    // aside with any journals of the store it took the place of, and the store is made anew.
    if (platform::FileManager::defaultManager()->isNonFileAtPath(path)) {
        platform::setAsideDamagedFile(path, "The sponsored background database", "it is no file", "it is created anew");
        moveOrRemoveDatabaseFiles(path, true, &message);
    }
    m_database = platform::SQLiteDatabase::open(path, platform::SQLiteDatabase::Mode::ReadWriteCreate, &message);
    auto integrity = m_database ? checkIntegrityTryingAgain(*m_database) : Integrity::Sound;
    if (integrity == Integrity::Damaged) {
        // Its rows and bytes come back from the next document load.
        platform::logFormat("Sponsored background database is not a usable database; creating it anew: %@",
            m_database->lastErrorMessage());
        m_database = nullptr;
        if (moveOrRemoveDatabaseFiles(path, false, &message))
            m_database
                = platform::SQLiteDatabase::open(path, platform::SQLiteDatabase::Mode::ReadWriteCreate, &message);
        integrity = m_database ? checkIntegrityTryingAgain(*m_database) : Integrity::Sound;
        if (integrity == Integrity::Damaged) {
            message = m_database->lastErrorMessage();
            m_database = nullptr;
        }
    }
    if (!m_database) {
        platform::logFormat("Failed to open sponsored background database: %@", message);
        return;
    }
    WriteFailure refusal;
    auto schema = integrity == Integrity::Busy ? Schema::Unavailable : createMissingTables(refusal);
    if (schema == Schema::Foreign) {
        // Kept for a person to look at; the next document load fills the new file.
        m_database = nullptr;
        if (!moveOrRemoveDatabaseFiles(path, true, &message)) {
            platform::logFormat(
                "Sponsored background database holds tables of another layout and cannot be set aside: %@", message);
            return;
        }
        platform::logFormat("Sponsored background database holds tables of another layout; set aside as \"%@\" and "
                            "created anew",
            platform::damagedFilePath(path).filename().string());
        m_database = platform::SQLiteDatabase::open(path, platform::SQLiteDatabase::Mode::ReadWriteCreate, &message);
        if (!m_database) {
            platform::logFormat("Failed to open sponsored background database: %@", message);
            return;
        }
        schema = createMissingTables(refusal);
    }
    if (schema == Schema::Refused) {
        // The file holds what it holds; the tables it lacks are made in the copy.
        if (!keepStoreInMemory(refusal) || createMissingTables(refusal) != Schema::Ready)
            closeRefusedDatabase(refusal);
        return;
    }
    if (schema != Schema::Ready) {
        // A lock is no sign of damage: the file and its stored bytes stay for the next start.
        platform::logFormat("Sponsored background database cannot be read now (%@); campaigns wait for the next start",
            m_database->lastErrorMessage());
        m_database = nullptr;
    }
}

KZSponsoredBackgroundDatabase::Schema KZSponsoredBackgroundDatabase::createMissingTables(WriteFailure& refusal)
{
    for (auto& table : tables()) {
        auto named = query(kSelectNamedObjects, { Value(table.name) });
        if (!named)
            return Schema::Unavailable;
        if (named->empty()) {
            if (execute(table.create))
                continue;
            if (m_database->lastErrorIsBusy())
                return Schema::Unavailable;
            refusal = writeFailure(table.failure);
            return Schema::Refused;
        }
        ++m_statementCount;
        auto layout = tableLayout(*m_database, table.name);
        if (!layout)
            return Schema::Unavailable;
        if (*layout != table.layout)
            return Schema::Foreign;
    }
    auto triggers = query(kSelectTriggers);
    if (!triggers)
        return Schema::Unavailable;
    return triggers->empty() ? Schema::Ready : Schema::Foreign;
}

bool KZSponsoredBackgroundDatabase::execute(const char* sql, const std::vector<Value>& values)
{
    ++m_statementCount;
    return m_database->execute(sql, values);
}

std::optional<std::vector<Value::Dictionary>> KZSponsoredBackgroundDatabase::query(const char* sql, const std::vector<Value>& values)
{
    ++m_statementCount;
    return m_database->query(sql, values);
}

int KZSponsoredBackgroundDatabase::computeCorrectImageSize()
{
    if (!UIDeviceKZ::hasRetinaDisplay())
        return 1;
    return UIDeviceKZ::has16x9AspectRatio() ? 3 : 2;
}

std::string KZSponsoredBackgroundDatabase::todayText() const
{
    return m_nowDateFormatter.stringFromDate(platform::Date(platform::Clock::current().now()));
}

// MARK: Loading a document

bool KZSponsoredBackgroundDatabase::loadCampaigns(const std::optional<Campaigns>& campaigns)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    requireParameter(campaigns.has_value(), "campaigns != nil");
    if (!m_database)
        return true;
    auto failure = reload(*campaigns);
    // A file that refuses the reload (a home that refuses writes, a full disk) is left as it is, and
    // the reload goes into a copy of it in memory, with the pictures it holds.
    if (failure && !failure->isBusy && keepStoreInMemory(*failure))
        failure = reload(*campaigns);
    return failure ? reloadFailed(*failure) : true;
}

std::optional<KZSponsoredBackgroundDatabase::WriteFailure> KZSponsoredBackgroundDatabase::reload(
    const Campaigns& campaigns)
{
    // Every start reloads the document: it asks the store once for all the pictures it names
    // rather than once a picture, and gathers the rows and the downloads before writing any. All
    // end with the load, also one that throws, so a download that ends later looks its picture up
    // anew and writes its own row; downloads of a load whose writes fail are never started, and
    // the pictures they stood for are asked for again by the next load.
    struct LoadScope {
        KZSponsoredBackgroundDatabase& store;
        ~LoadScope()
        {
            store.m_storedImageIdsOfLoad.reset();
            store.m_rowsOfLoad.reset();
            if (store.m_downloadsOfLoad) {
                for (auto& download : *store.m_downloadsOfLoad)
                    store.m_pendingDownloads.erase(download.imageId);
            }
            store.m_downloadsOfLoad.reset();
        }
    } scope { *this };
    std::optional<WriteFailure> failure;
    {
        // One transaction for the whole reload: a row a transaction costs a write to the disk
        // each, and a reload that stops part way leaves the rows of the last one in place.
        platform::SQLiteTransaction transaction(*m_database);
        if (!transaction.isOpen())
            failure = writeFailure("Failed to delete old campaigns from database before reloading.");
        else {
            // Downloads still on their way from an earlier load store their bytes but add no rows for it.
            ++m_loadGeneration;
            m_storedImageIdsOfLoad = storedImageIds(campaigns);
            m_rowsOfLoad.emplace();
            m_downloadsOfLoad.emplace();
            for (auto& campaign : campaigns)
                loadCampaign(campaign);
            auto rows = std::move(*m_rowsOfLoad);
            m_rowsOfLoad.reset();
            // The document of the last start most often comes again: the table then holds these
            // rows already, and is left unwritten.
            if (!holdsCampaignRows(rows)) {
                if (!execute(kDeleteCampaigns))
                    failure = writeFailure("Failed to delete old campaigns from database before reloading.");
                else
                    insertCampaignRows(rows);
            }
            if (!failure && !transaction.commit())
                failure = writeFailure("Failed to store the reloaded campaigns.");
        }
    }
    if (failure)
        return failure;
    auto downloads = std::move(*m_downloadsOfLoad);
    m_downloadsOfLoad.reset();
    for (auto& download : downloads)
        startDownload(download.operation);
    return std::nullopt;
}

void KZSponsoredBackgroundDatabase::startDownload(const std::shared_ptr<KZDownloadOperation>& operation)
{
    platform::Progress::Scope work(m_pictureWork.identifier());
    KZNetworkService::enqueueOperationOnSharedService(operation);
}

KZSponsoredBackgroundDatabase::WriteFailure KZSponsoredBackgroundDatabase::writeFailure(const char* what) const
{
    // Taken before the transaction's rollback, which clears the connection's last error.
    return { what, m_database->lastErrorMessage(), m_database->lastErrorIsBusy() };
}

bool KZSponsoredBackgroundDatabase::reloadFailed(const WriteFailure& failure)
{
    // The rows stay as they were, and the downloads this load started store their bytes without
    // adding rows.
    ++m_loadGeneration;
    if (failure.isBusy) {
        // Another connection holds the file: the caller takes the document again.
        platform::logFormat("Sponsored background campaigns not reloaded: %@", failure.reason);
        return false;
    }
    // The disk refuses the store's writes (read-only, full, failing) or the file does: it is left
    // as it is for the next start, and this run shows default backgrounds. The document itself was
    // sound, so its kept copy stays.
    closeRefusedDatabase(failure);
    return true;
}

bool KZSponsoredBackgroundDatabase::keepStoreInMemory(const WriteFailure& failure)
{
    if (m_isInMemory)
        return false;
    std::string message;
    auto copy = m_database->copyInMemory(&message);
    if (!copy) {
        platform::logFormat("Sponsored background database cannot be copied into memory: %@", message);
        return false;
    }
    m_database = std::move(copy);
    m_isInMemory = true;
    platform::logFormat(
        "%@ (%@): the file is left as it is and this run keeps the sponsored backgrounds in memory", failure.what,
        failure.reason);
    return true;
}

void KZSponsoredBackgroundDatabase::closeRefusedDatabase(const WriteFailure& failure)
{
    platform::logFormat("%@ (%@): sponsored backgrounds are off for this run", failure.what, failure.reason);
    m_database = nullptr;
    m_pendingDownloads.clear();
}

bool KZSponsoredBackgroundDatabase::loadCampaign(const std::shared_ptr<KZSponsoredBackgroundCampaign>& campaign)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    requireParameter(campaign != nullptr, "campaign != nil");
    auto name = campaign->campaignId().value_or("(null)");
    if (!campaign->endDate()) {
        platform::logFormat("Campaign %@ has no end date; skipped", name);
        return false;
    }
    if (todayText() > *campaign->endDate())
        return false;
    if (!campaign->locale()) {
        platform::logFormat("Campaign %@ has no locale; skipped", name);
        return false;
    }
    if (!validLocaleForCampaign(campaign->locale()))
        return false;
    // A campaign naming one picture twice gets one row for it, or the selection would find two
    // rows of the same campaign and show neither.
    std::set<std::string> handedOn;
    for (auto& image : campaign->images()) {
        if (image && image->imageId() && !handedOn.insert(*image->imageId()).second) {
            platform::logFormat("Campaign %@ names image %@ twice; one row kept", name, *image->imageId());
            continue;
        }
        downloadAndSaveCampaignImage(image);
    }
    return true;
}

bool KZSponsoredBackgroundDatabase::validLocaleForCampaign(const std::optional<std::string>& campaignLocale)
{
    requireParameter(campaignLocale.has_value(), "campaignLocale != nil");
    requireParameter(!campaignLocale->empty(), "campaignLocale.length > 0");
    if (*campaignLocale == "*")
        return true;
    auto separator = campaignLocale->find('_');
    if (separator == std::string::npos || campaignLocale->find('_', separator + 1) != std::string::npos)
        return false;
    auto language = campaignLocale->substr(0, separator);
    auto region = campaignLocale->substr(separator + 1);
    return language == NSLocaleKZ::languageForCurrentLocale()
        && (region == "*" || region == NSLocaleKZ::regionForCurrentLocale());
}

std::optional<std::set<std::string>> KZSponsoredBackgroundDatabase::storedImageIds(const Campaigns& campaigns)
{
    Value::Array named;
    for (auto& campaign : campaigns) {
        if (!campaign)
            continue;
        for (auto& image : campaign->images()) {
            if (image && image->imageId() && !image->imageId()->empty())
                named.push_back(Value(*image->imageId()));
        }
    }
    // The ids go in as one bound value, never into the statement's text.
    auto list = platform::JSON::write(Value(std::move(named)));
    auto rows = list ? query(kSelectStoredImageIds, { Value(*list) }) : std::nullopt;
    if (!rows)
        return std::nullopt;
    std::set<std::string> stored;
    for (auto& row : *rows) {
        if (auto imageId = row.optionalString("imageid"))
            stored.insert(std::move(*imageId));
    }
    return stored;
}

bool KZSponsoredBackgroundDatabase::hasStoredImage(const std::string& imageId)
{
    return m_storedImageIdsOfLoad ? m_storedImageIdsOfLoad->contains(imageId) : alreadyHaveImage(imageId);
}

bool KZSponsoredBackgroundDatabase::alreadyHaveImage(const std::optional<std::string>& imageId)
{
    requireParameter(imageId.has_value(), "imageId != nil");
    requireParameter(!imageId->empty(), "imageId.length > 0");
    if (!m_database)
        return false;
    auto rows = query(kSelectImageId, { Value(*imageId) });
    return rows && !rows->empty();
}

void KZSponsoredBackgroundDatabase::downloadAndSaveCampaignImage(const std::shared_ptr<KZSponsoredBackgroundCampaignImage>& image)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    requireParameter(image != nullptr, "image != nil");
    auto campaign = image->parentCampaign();
    if (!m_database || !campaign)
        return;
    auto campaignName = campaign->campaignId().value_or("(null)");
    if (!image->imageId() || image->imageId()->empty()) {
        platform::logFormat("Campaign %@ has an image without an id; skipped", campaignName);
        return;
    }
    auto imageId = *image->imageId();
    // Stored bytes were decoded whole when they arrived; they are decoded again only when shown,
    // so a start costs the same however many pictures the store holds.
    if (hasStoredImage(imageId)) {
        loadAllCampaignDataForImageId(campaign, imageId);
        return;
    }
    // The picture is on its way already: this campaign gets its row when it arrives.
    if (auto pending = m_pendingDownloads.find(imageId); pending != m_pendingDownloads.end()) {
        pending->second.push_back({ campaign, m_loadGeneration });
        return;
    }

    std::optional<std::string> address;
    switch (m_deviceSize) {
    case 1:
        address = image->smallImageUrl();
        break;
    case 2:
        address = image->mediumImageUrl();
        break;
    case 3:
        address = image->largeImageUrl();
        break;
    default:
        throw platform::AssertionFailure("unable to compute device size");
    }
    if (!isWebAddress(address)) {
        platform::logFormat("Campaign %@ image %@ has no http or https address; skipped", campaignName, imageId);
        return;
    }
    auto folder = NSFileManagerKZ::privateDocumentsPath();
    auto path = folder
        / platform::format("%@_%@.jpg", platform::safeFileName(campaign->campaignId().value_or("")), platform::safeFileName(imageId));
    if (!platform::isPathInside(folder, path)) {
        platform::logFormat("Campaign %@ image %@ has no safe file name; skipped", campaignName, imageId);
        return;
    }

    m_pendingDownloads[imageId].push_back({ campaign, m_loadGeneration });
    std::weak_ptr<KZSponsoredBackgroundDatabase> weakSelf
        = std::static_pointer_cast<KZSponsoredBackgroundDatabase>(weak_from_this().lock());
    auto operation = KZDownloadOperation::downloadOperationWithURLRequestToPathSuccessFailure(
        platform::HTTPRequest(*platform::URL::create(*address)), path,
        [weakSelf, imageId](const platform::HTTPRequest&, const std::filesystem::path& file) {
            if (auto self = weakSelf.lock())
                self->downloadFinished(imageId, file);
        },
        [weakSelf, imageId](
            const platform::HTTPRequest&, const std::filesystem::path& file, const platform::Error& error) {
            platform::logFormat("%@", error.localizedDescription());
            if (auto self = weakSelf.lock()) {
                self->m_pendingDownloads.erase(imageId);
                ++self->m_failedDownloadCount;
                if (auto refusal = diskRefusalOfDownload(file, error))
                    self->m_downloadRefusedByDisk = std::move(refusal);
            }
        });
    operation->setAutoCancelOnServiceStop(false);
    if (m_downloadsOfLoad)
        m_downloadsOfLoad->push_back({ imageId, operation });
    else
        startDownload(operation);
}

void KZSponsoredBackgroundDatabase::downloadFinished(const std::string& imageId, const std::filesystem::path& file)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto files = platform::FileManager::defaultManager();
    std::error_code sizeError;
    auto size = std::filesystem::file_size(file, sizeError);
    std::optional<Value::Data> bytes;
    if (!sizeError && size <= kMaximumImageBytes)
        bytes = files->contentsAtPath(file);
    platform::FileError removal;
    if (!files->removeItemAtPath(file, &removal))
        platform::logFormat("Failed to delete temp file:%@", removal.description);

    // Only a whole picture is stored: one cut short would be shown half grey, and one that does not
    // decode never shown, at every start.
    if (!bytes || !platform::isWholePicture(*bytes)) {
        platform::logFormat("Campaign image %@ is not a whole PNG or JPEG picture; not stored", imageId);
        m_pendingDownloads.erase(imageId);
        return;
    }
    storeDownloadedBytes(imageId, *bytes);
}

void KZSponsoredBackgroundDatabase::storeDownloadedBytes(const std::string& imageId, const std::vector<uint8_t>& bytes)
{
    auto waiting = std::move(m_pendingDownloads[imageId]);
    m_pendingDownloads.erase(imageId);
    if (!m_database)
        return;
    // The bytes and the rows that wait on them go in together.
    platform::SQLiteTransaction transaction(*m_database);
    // Bytes stored meanwhile under the same id (a primary-key conflict) serve as well.
    if (execute(kInsertImage, { Value(imageId), Value(bytes) }))
        m_wholeImageIds.insert(imageId);
    else if (!m_database->lastErrorIsConstraintFailure()) {
        platform::logFormat("Failed to insert image: %@", m_database->lastErrorMessage());
        return;
    }
    for (auto& entry : waiting) {
        if (entry.generation == m_loadGeneration)
            loadAllCampaignDataForImageId(entry.campaign, imageId);
    }
    if (transaction.isOpen() && !transaction.commit()) {
        platform::logFormat("Failed to insert image: %@", m_database->lastErrorMessage());
        m_wholeImageIds.erase(imageId);
    }
}

bool KZSponsoredBackgroundDatabase::keepsWholeImage(const std::string& imageId, const Value::Data& bytes)
{
    if (m_wholeImageIds.contains(imageId))
        return true;
    if (platform::isWholePicture(bytes)) {
        m_wholeImageIds.insert(imageId);
        return true;
    }
    // Damaged on the disk since it was stored, or stored by an earlier run that took pictures by
    // their header: it would be shown half grey, or not at all, at every look-up. Without its bytes
    // the picture is fetched again by the next load that names it.
    platform::logFormat("Stored campaign image %@ is not a whole picture; dropped to be fetched again", imageId);
    if (!execute(kDeleteImage, { Value(imageId) }))
        platform::logFormat("Failed to delete image: %@", m_database->lastErrorMessage());
    return false;
}

void KZSponsoredBackgroundDatabase::loadAllCampaignDataForImageId(
    const std::shared_ptr<KZSponsoredBackgroundCampaign>& campaign, const std::string& imageId)
{
    if (!m_database || !campaign)
        return;
    auto campaignName = campaign->campaignId().value_or("(null)");

    std::optional<std::string> geoType;
    std::optional<std::string> country;
    JoinedText geoValues;
    bool isFirst = true;
    for (auto& target : campaign->geotargets()) {
        geoType = target->targetType();
        if (isFirst)
            country = target->country();
        else if (geoType != "country" && target->country() != country) {
            platform::logFormat("Multiple geotargets have different countries when the geotarget type is not country "
                                "for campaign %@. Skipping.",
                campaignName);
            return;
        }
        isFirst = false;
        geoValues.append(target->targetValue());
    }

    JoinedText genders;
    JoinedText maritalStatuses;
    std::optional<std::string> ageRange;
    isFirst = true;
    for (auto& entry : campaign->demographics()) {
        genders.append(entry->genders());
        maritalStatuses.append(entry->maritalStatuses());
        if (isFirst)
            ageRange = entry->ageRange();
        else if (entry->ageRange() != ageRange) {
            platform::logFormat("Campaign %@ has a bad demographics: multiple age ranges that don't match.", campaignName);
            return;
        }
        isFirst = false;
    }

    auto image = campaign->imageWithId(imageId);
    if (!image)
        return;
    auto nilWhenEmpty = [](const std::optional<std::string>& text) {
        return text && !text->empty() ? Value(*text) : Value("nil");
    };
    std::vector<Value> row { Value(imageId), textOrNull(campaign->startDate()), textOrNull(campaign->endDate()),
        textOrNull(image->startTime()), textOrNull(image->endTime()), textOrNull(image->condition()),
        textOrNull(campaign->onClickUrl()), textOrNull(campaign->beaconUrl()), Value(genders.text()),
        Value(maritalStatuses.text()), nilWhenEmpty(ageRange), nilWhenEmpty(geoType), nilWhenEmpty(country),
        Value(geoValues.text()) };
    insertCampaignRow(std::move(row));
}

void KZSponsoredBackgroundDatabase::insertCampaignRow(std::vector<Value>&& row)
{
    if (m_rowsOfLoad) {
        m_rowsOfLoad->push_back(std::move(row));
        return;
    }
    insertCampaignRows({ std::move(row) });
}

void KZSponsoredBackgroundDatabase::insertCampaignRows(const std::vector<std::vector<Value>>& rows)
{
    if (rows.empty())
        return;
    auto insert = m_database->prepare(kInsertCampaign);
    for (auto& row : rows) {
        if (!insert) {
            platform::logFormat("Failed to insert image: %@", m_database->lastErrorMessage());
            return;
        }
        ++m_statementCount;
        insert->reset();
        if (!insert->bindAll(row) || insert->step() != platform::SQLiteStatement::StepResult::Done)
            platform::logFormat("Failed to insert image: %@", m_database->lastErrorMessage());
    }
}

bool KZSponsoredBackgroundDatabase::holdsCampaignRows(const std::vector<std::vector<Value>>& rows)
{
    ++m_statementCount;
    auto select = m_database->prepare(kSelectCampaignRows);
    if (!select)
        return false;
    std::vector<std::vector<Value>> stored;
    stored.reserve(rows.size());
    while (select->step() == platform::SQLiteStatement::StepResult::Row) {
        if (stored.size() == rows.size() || select->columnCount() != static_cast<int>(kCampaignColumnCount))
            return false;
        auto& row = stored.emplace_back();
        row.reserve(kCampaignColumnCount);
        for (int column = 0; column < select->columnCount(); ++column)
            row.push_back(select->columnValue(column));
    }
    if (stored.size() != rows.size())
        return false;
    // Rows are read by picture, so only the order of the rows of one picture counts (its first
    // gives the addresses it is shown with); pictures arrive in any order and are written as they
    // come, so the rows of different pictures are compared without regard to their order.
    auto byPicture = [](const std::vector<std::vector<Value>>& table) {
        std::vector<const std::vector<Value>*> order;
        order.reserve(table.size());
        for (auto& row : table)
            order.push_back(&row);
        auto imageId = [](const std::vector<Value>* row) {
            auto* text = row->empty() ? nullptr : row->front().string();
            return text ? std::string_view(*text) : std::string_view();
        };
        std::stable_sort(
            order.begin(), order.end(), [&imageId](const std::vector<Value>* one, const std::vector<Value>* other) {
                return imageId(one) < imageId(other);
            });
        return order;
    };
    auto storedOrder = byPicture(stored);
    auto loadedOrder = byPicture(rows);
    for (size_t index = 0; index < rows.size(); ++index) {
        if (!(*storedOrder[index] == *loadedOrder[index]))
            return false;
    }
    return true;
}

// MARK: Look-ups by image id and the version row

std::optional<Value::Dictionary> KZSponsoredBackgroundDatabase::getCampaignBackgroundForId(const std::string& imageId)
{
    if (!m_database)
        return std::nullopt;
    auto rows = query(kSelectImage, { Value(imageId) });
    if (!rows || rows->size() != 1)
        return std::nullopt;
    return rows->front();
}

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundDatabase::backgroundImageWithImageId(
    const std::optional<std::string>& imageId)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    PLATFORM_ASSERT(imageId.has_value(), "Image Id cannot be nil");
    auto row = getCampaignBackgroundForId(*imageId);
    if (!row)
        return nullptr;
    auto bytes = row->optionalData("image");
    if (!bytes || !keepsWholeImage(*imageId, *bytes))
        return nullptr;
    std::optional<std::string> clickURL;
    std::optional<std::string> beaconURL;
    if (auto campaignRows = query(kSelectCampaignAddresses, { Value(*imageId) }); campaignRows && !campaignRows->empty()) {
        clickURL = campaignRows->front().optionalString("onclickurl");
        beaconURL = campaignRows->front().optionalString("beaconurl");
    }
    return KZSponsoredBackgroundImage::initCampaignImageWithData(std::move(*bytes), clickURL, beaconURL, *imageId);
}

std::optional<unsigned> KZSponsoredBackgroundDatabase::version()
{
    if (!m_database)
        return std::nullopt;
    auto rows = query(kSelectVersion);
    if (!rows)
        return std::nullopt;
    auto stored = rows->empty() ? std::nullopt : rows->back().optionalInt64("version");
    if (!stored || *stored == 0)
        throw platform::AssertionFailure("Sponsored Background database version has not been set");
    return static_cast<unsigned>(*stored);
}

bool KZSponsoredBackgroundDatabase::setVersion(unsigned version)
{
    const char* failure = nullptr;
    if (!m_database || !execute(kDeleteVersion))
        failure = "Sponsored Background database version failed to clear";
    else if (!execute(kInsertVersion, { Value(static_cast<int64_t>(version)) }))
        failure = "Failed to update sponsored background version number";
    if (failure)
        platform::logFormat("%@: %@", failure, m_database ? m_database->lastErrorMessage() : "the store is closed");
    return !failure;
}
