#pragma once

#include "kzcore/ads/KZSponsoredBackgroundCampaign.h"
#include "kzcore/ads/KZSponsoredBackgroundDataProvider.h"
#include "kzcore/ads/KZSponsoredBackgroundServiceImageSelectionRule.h"
#include "platform/base/Object.h"
#include "platform/base/Progress.h"
#include "platform/intl/DateFormatter.h"
#include "platform/store/SQLiteDatabase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class KZDownloadOperation;

// The store of the sponsored backgrounds: the table of default sets by icon code, and the
// campaigns in one SQLite file ("sponsoredservice.db" in the library's private documents): a row
// per campaign picture whose bytes are stored, the bytes by image id, and a version table.
//
// Used on the main thread only. A file that refuses the store's writes (a home that refuses writes,
// a read-only or full disk) is left as it is, and the run goes on with a copy of it in memory that
// takes the loads. A file that cannot be opened, or copied, leaves the store serving default
// backgrounds: loads and look-ups then skip the database.
class KZSponsoredBackgroundDatabase : public platform::Object {
    PLATFORM_OBJECT(KZSponsoredBackgroundDatabase, platform::Object)
public:
    using Campaigns = std::vector<std::shared_ptr<KZSponsoredBackgroundCampaign>>;

    // Slots 0 to 48 (one more than the icon codes); look-ups read 0 to 47.
    static constexpr size_t kDefaultImageSlots = 49;
    static constexpr size_t kConditionCount = 48;
    static constexpr const char* kDatabaseFileName = "sponsoredservice.db";
    // No campaign picture of a phone screen comes near this; a larger download is not stored.
    static constexpr uintmax_t kMaximumImageBytes = 8 * 1024 * 1024;

    static constexpr const char* kCreateCampaignTable
        = "create table CampaignBackgrounds (imageid text,startdate text,enddate text,starttime text,endtime "
          "text,condition text,onclickurl text,beaconurl text,gender text,maritalstatus text,agerange text,geotype "
          "text,country text,geovalues text)";
    static constexpr const char* kCreateImageTable = "create table CampaignBackgroundImages (imageid primary key, image blob)";
    static constexpr const char* kCreateVersionTable = "create table Version (version number)";
    static constexpr const char* kDeleteCampaigns = "delete from CampaignBackgrounds";
    static constexpr const char* kInsertCampaign
        = "insert into CampaignBackgrounds "
          "(imageid,startdate,enddate,starttime,endtime,condition,onclickurl,beaconurl,gender,maritalstatus,agerange,"
          "geotype,country,geovalues) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    static constexpr size_t kCampaignColumnCount = 14;
    static constexpr const char* kSelectCampaignRows
        = "select imageid,startdate,enddate,starttime,endtime,condition,onclickurl,beaconurl,gender,maritalstatus,"
          "agerange,geotype,country,geovalues from CampaignBackgrounds order by rowid";
    static constexpr const char* kSelectImageId = "select imageid from CampaignBackgroundImages where imageid = ?";
    // The stored ids among those of a JSON array of texts: a load asks once for all it names.
    static constexpr const char* kSelectStoredImageIds
        = "select imageid from CampaignBackgroundImages where imageid in (select value from json_each(?))";
    static constexpr const char* kInsertImage = "insert into CampaignBackgroundImages (imageid, image) values (?,?)";
    static constexpr const char* kSelectImage = "select imageid, image from CampaignBackgroundImages where imageid = ?";
    static constexpr const char* kDeleteImage = "delete from CampaignBackgroundImages where imageid = ?";
    static constexpr const char* kSelectCampaignAddresses
        = "select onclickurl, beaconurl from CampaignBackgrounds where imageid = ? order by rowid limit 1";
    static constexpr const char* kSelectCampaignBackground
        = "select cb.imageid as imageid, cbi.image as image, cb.onclickurl as onclickurl, cb.beaconurl as beaconurl, "
          "cb.gender as gender, cb.maritalstatus as maritalstatus, cb.agerange as agerange, cb.geotype as geotype, "
          "cb.country as geocountry, cb.geovalues as geovalues from CampaignBackgrounds as cb, CampaignBackgroundImages "
          "as cbi where cb.imageid = cbi.imageid and cb.condition = ? and ? between cb.startdate and cb.enddate and ? "
          "between cb.starttime and cb.endtime";
    static constexpr const char* kSelectVersion = "select version from Version";
    static constexpr const char* kDeleteVersion = "delete from Version";
    static constexpr const char* kInsertVersion = "insert into Version (version) values (?)";

    KZSponsoredBackgroundDatabase();

    // The default sets.
    // Puts each set into the slot of every code it serves; a later set naming a code wins. Raises
    // when the sets do not name 48 codes in all, after filling the slots.
    bool loadDefaultImages(const std::optional<KZSponsoredBackgroundDefaultImageList>&); // loadDefaultImages:
    // getBackgroundImageWithIconCode:timeOfDay:suppressSponsoredBackground:dateForLocation:
    std::shared_ptr<KZSponsoredBackgroundImage> getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& dateForLocation);
    // The slot's set; nothing while it holds the placeholder.
    std::shared_ptr<KZSponsoredBackgroundDefaultImage> defaultImageForIconCode(int64_t iconCode) const;
    const std::vector<std::shared_ptr<platform::Object>>& defaultImages() const { return m_defaultImages; }

    // The campaigns.
    static std::filesystem::path databasePath();
    // 1 small, 2 medium, 3 large: the picture size for this screen.
    static int computeCorrectImageSize();
    int deviceSize() const { return m_deviceSize; }
    const platform::DateFormatter& nowDateFormatter() const { return m_nowDateFormatter; }
    const platform::DateFormatter& nowTimeFormatter() const { return m_nowTimeFormatter; }
    bool isDatabaseOpen() const { return m_database != nullptr; }

    bool loadCampaigns(const std::optional<Campaigns>&); // loadCampaigns:
    bool loadCampaign(const std::shared_ptr<KZSponsoredBackgroundCampaign>&); // loadCampaign:
    bool validLocaleForCampaign(const std::optional<std::string>& campaignLocale); // validLocaleForCampaign:
    void downloadAndSaveCampaignImage(const std::shared_ptr<KZSponsoredBackgroundCampaignImage>&); // downloadAndSaveCampaignImage:
    bool alreadyHaveImage(const std::optional<std::string>& imageId); // alreadyHaveImage:
    void loadAllCampaignDataForImageId(
        const std::shared_ptr<KZSponsoredBackgroundCampaign>&, const std::string& imageId); // loadAllCampaignData:forImageId:
    // A campaign result with the stored bytes, and the click and beacon addresses of the first
    // campaign row of that id.
    std::shared_ptr<KZSponsoredBackgroundImage> backgroundImageWithImageId(
        const std::optional<std::string>& imageId); // backgroundImageWithImageId:
    std::optional<platform::Value::Dictionary> getCampaignBackgroundForId(const std::string& imageId); // getCampaignBackgroundForId:
    // Raises when the table holds no version; nothing while the store is closed or cannot be read.
    std::optional<unsigned> version();
    // False, with the failure logged, when the store is closed or refuses the write.
    bool setVersion(unsigned); // setVersion:

    // The campaign branch of the look-up.
    // The condition key of an icon code; "nl" for the codes without weather of their own and for
    // any code outside 0 to 47.
    static std::string conditionText(int64_t iconCode); // conditionText:
    // The one untargeted row of the condition whose date and time windows hold the moment (now when
    // none is given); nothing when none or several qualify.
    std::optional<platform::Value::Dictionary> getCampaignBackgroundForConditionAndDate(
        const std::string& condition, const std::optional<platform::Date>&); // getCampaignBackgroundForCondition:andDate:
    static bool meetsDemographicRules(const platform::Value::Dictionary& row); // meetsDemographicRules:
    static bool meetsGeoTargetRules(const platform::Value::Dictionary& row); // meetsGeoTargetRules:
    // The three locale rules, most particular first.
    static std::vector<std::shared_ptr<KZSponsoredBackgroundServiceImageSelectionRule>> localeRules();

    // Statements run against the file so far, so a caller can tell a look-up that reads nothing.
    uint64_t statementCount() const { return m_statementCount; }
    // Image ids whose download is on its way.
    size_t pendingDownloadCount() const { return m_pendingDownloads.size(); }
    // Pictures whose download failed or ran past its time-out: a campaign whose picture never came.
    size_t failedDownloadCount() const { return m_failedDownloadCount; }
    // The disk that refused the latest of those pictures (a full or read-only disk: the download's
    // file could not be made, written or put in place): the folder, and what the disk said.
    struct DiskRefusal {
        std::string folder;
        std::string reason;
    };
    const std::optional<DiskRefusal>& downloadRefusedByDisk() const { return m_downloadRefusedByDisk; }
    // The work of the pictures' downloads, in an activity of the store's own: a load started them
    // in whatever step took the document, and whoever waits for the pictures hears them.
    platform::Progress::ActivityId pictureWork() const { return m_pictureWork.identifier(); }

protected:
    // Every statement goes through these two, always with bound values.
    bool execute(const char* sql, const std::vector<platform::Value>& values = {});
    std::optional<std::vector<platform::Value::Dictionary>> query(const char* sql, const std::vector<platform::Value>& values = {});
    platform::SQLiteDatabase* database() const { return m_database.get(); }
    // The moment of a look-up as the store writes it.
    std::string todayText() const;

private:
    struct Table {
        const char* name;
        const char* create;
        const char* failure;
        std::vector<std::string> layout;
    };
    // The three tables with the layout their create statement gives.
    static const std::vector<Table>& tables();
    // Unavailable: the file cannot be read or written now (another connection's lock); Foreign: a
    // table of the store's (found as SQLite finds names, without regard to case) has another
    // layout, or its name is taken by something else, or a trigger (which could refuse the store's
    // own writes) is in it; Refused: a missing table could not be made.
    enum class Schema { Ready, Unavailable, Foreign, Refused };
    // A write that failed: what the store tried, and why.
    struct WriteFailure {
        std::string what;
        std::string reason;
        bool isBusy { false };
    };

    void initializeDatabase();
    Schema createMissingTables(WriteFailure& refusal);
    WriteFailure writeFailure(const char* what) const;
    // One reload of the document in one transaction; the downloads it needs start once its rows are
    // written. What failed to be written, if anything.
    std::optional<WriteFailure> reload(const Campaigns&);
    // A reload that could not write: false when another connection held the file, so the caller
    // takes the document again; true when the disk or the file refuses, which closes the store.
    bool reloadFailed(const WriteFailure&);
    // Leaves the file as it is and goes on with a copy of it in memory, for a write that the disk
    // or the file refused; false when the store is in memory already or cannot be copied.
    bool keepStoreInMemory(const WriteFailure&);
    // Logs what was refused and leaves the file as it is: the store serves default backgrounds
    // for the rest of the run.
    void closeRefusedDatabase(const WriteFailure&);
    // The ids among those the campaigns name whose bytes the store holds, read in one statement;
    // nothing when they cannot be read, and each picture is then looked up on its own.
    std::optional<std::set<std::string>> storedImageIds(const Campaigns&);
    bool hasStoredImage(const std::string& imageId);
    // A row of a load waits for the load's end; any other (a picture that arrived) goes in at once.
    void insertCampaignRow(std::vector<platform::Value>&&);
    void insertCampaignRows(const std::vector<std::vector<platform::Value>>&);
    // Whether the campaign table holds these rows, those of each picture in this order.
    bool holdsCampaignRows(const std::vector<std::vector<platform::Value>>&);
    void downloadFinished(const std::string& imageId, const std::filesystem::path&);
    void storeDownloadedBytes(const std::string& imageId, const std::vector<uint8_t>&);
    // Whether the bytes about to be shown under the id are a whole picture; those that are not
    // (cut short or damaged since they were stored) are deleted, so the picture is fetched again.
    bool keepsWholeImage(const std::string& imageId, const platform::Value::Data&);

    struct Waiting {
        std::shared_ptr<KZSponsoredBackgroundCampaign> campaign;
        uint64_t generation;
    };

    std::vector<std::shared_ptr<platform::Object>> m_defaultImages;
    std::unique_ptr<platform::SQLiteDatabase> m_database;
    // The store's file refused a write: the database is a copy of it in memory.
    bool m_isInMemory { false };
    int m_deviceSize { 1 };
    platform::DateFormatter m_nowDateFormatter;
    platform::DateFormatter m_nowTimeFormatter;
    // One download per image id; every campaign of a load that wants the picture waits on it.
    std::map<std::string, std::vector<Waiting>> m_pendingDownloads;
    size_t m_failedDownloadCount { 0 };
    std::optional<DiskRefusal> m_downloadRefusedByDisk;
    uint64_t m_loadGeneration { 0 };
    // Ids whose stored bytes were found whole in this run: each picture shown is decoded once to check.
    std::set<std::string> m_wholeImageIds;
    uint64_t m_statementCount { 0 };
    // While a load runs: the stored ids it names, and the rows it gathers to write at its end.
    std::optional<std::set<std::string>> m_storedImageIdsOfLoad;
    std::optional<std::vector<std::vector<platform::Value>>> m_rowsOfLoad;
    struct DownloadOfLoad {
        std::string imageId;
        std::shared_ptr<KZDownloadOperation> operation;
    };
    // The downloads a load starts once its rows are written.
    std::optional<std::vector<DownloadOfLoad>> m_downloadsOfLoad;
    platform::Progress::Activity m_pictureWork;

    void startDownload(const std::shared_ptr<KZDownloadOperation>&);
};
