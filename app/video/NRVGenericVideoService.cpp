/*
 * Turns a stored XML feed into a published clip list with a lookup map beside it, and decides when
 * the next download is due. A load holds m_loadLock from reading the file to setting the ready
 * flag: FeedHandler gathers the clips, publish() files them and moves both results in under
 * m_lock, and a notice is queued. Readers take m_lock alone, so they wait for the final moves and
 * not for the parse. Code that needs both locks must take m_loadLock first.
 */
#include "app/video/NRVGenericVideoService.h"

#include "app/data/NRVLocation.h"
#include "app/services/NRVMainBundle.h"
#include "app/xml/XmlHandler.h"
#include "app/xml/XmlParser.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/video/KZVideoFeedReader.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

namespace {

// Claims the "feed" element and collects its clips, at most `maxVideos` of them.
class FeedHandler : public XmlHandler {
public:
    FeedHandler(std::optional<std::string> addressElementName, bool readsPlaceFields, int32_t maxVideos)
        : m_reader(std::move(addressElementName), readsPlaceFields, [] { return std::make_shared<VideoItem>(); })
        , m_maxVideos(maxVideos)
    {
    }

    bool handleTag(const std::string& name) override { return name == "feed"; }
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override
    {
        m_reader.startElement(name);
        return true;
    }
    bool onEndElement(const std::string& name) override
    {
        auto clip = m_reader.endElement(name);
        // A negative limit counts as 0. Cast directly to size_t, -1 would become a huge number and
        // lift the limit. Clips past the limit are still parsed, then dropped.
        if (clip && m_videos.size() < static_cast<size_t>(std::max(m_maxVideos, 0)))
            m_videos.push_back(std::static_pointer_cast<VideoItem>(clip));
        // True at the end of "feed" gives the events back to the parser.
        return name == "feed";
    }
    bool onContent(const std::string& text) override
    {
        m_reader.appendText(text);
        return true;
    }

    NRVGenericVideoService::Videos m_videos;

private:
    KZVideoFeedReader m_reader;
    int32_t m_maxVideos;
};

} // namespace

NRVGenericVideoService::NRVGenericVideoService() = default;

NRVGenericVideoService::Videos NRVGenericVideoService::availableVideos() const
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "availableVideos");
}

NRVGenericVideoService::Videos NRVGenericVideoService::currentVideos() const
{
    std::lock_guard lock(m_lock);
    return m_currentVideos;
}

NRVGenericVideoService::Videos NRVGenericVideoService::filedVideosForKey(const std::optional<std::string>& key) const
{
    if (!key)
        return {};
    std::lock_guard lock(m_lock);
    auto found = m_filedVideos.find(*key);
    if (found == m_filedVideos.end())
        return {};
    return { found->second };
}

bool NRVGenericVideoService::isUnitedStates(const NRVLocation& location)
{
    auto& code = location.countryCode();
    return code == "US" || code == "us";
}

void NRVGenericVideoService::notifyVideosUpdated()
{
    // The block holds a shared pointer, so the service outlives the wait in the main queue.
    auto self = sharedAs<NRVGenericVideoService>();
    // Posting inline would run the observers while loadFromCache still holds m_loadLock, and a
    // load started by one of them would lock that mutex twice on one thread.
    platform::DispatchQueue::main()->async([self] {
        platform::NotificationCenter::defaultCenter()->postNotificationName(kNRVGenericVideoServiceUpdated, self);
    });
}

std::optional<platform::Date> NRVGenericVideoService::lastUpdated() const
{
    return platform::FileManager::defaultManager()->creationDateOfItemAtPath(platform::Sandbox::documents());
}

void NRVGenericVideoService::setLastUpdated(std::optional<platform::Date> date)
{
    std::lock_guard lock(m_lock);
    m_lastUpdated = date;
}

void NRVGenericVideoService::loadFromCache(const std::filesystem::path& path)
{
    std::lock_guard loading(m_loadLock);
    platform::FileError error;
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path, &error);
    if (!bytes) {
        platform::logFormat("Unable to read the video feed at %@: %@", path.string(), error.description);
        return;
    }
    if (bytes->size() > kMaximumFeedSize) {
        platform::logFormat("Unable to read the video feed at %@: it is too large.", path.string());
        return;
    }
    // The limit is read here once, so a later setMaxVideos takes effect with the next load.
    auto handler = std::make_shared<FeedHandler>(
        NRVMainBundle::stringForInfoDictionaryKey(kVideoURLKey), readsPlaceFields(), maxVideos());
    XmlParser parser;
    parser.addXmlHandler(handler);
    // A document that breaks off keeps the clips read before the break; the kept file is set aside
    // once, so later starts read the first copy until a fresh feed comes.
    std::optional<platform::XMLParseError> parseError;
    // The order of the tests matters: exchange() is reached only after a parse error, so a load
    // that parses well does not use up the single replacement.
    if (!parser.parseXmlDataRequireTagParseError(std::string(bytes->begin(), bytes->end()), std::nullopt, &parseError)
        && parseError && !m_hasReplacedDamagedFile.exchange(true))
        replaceDamagedCachedFile(path, parseError->description);
    // Publishing comes before the notice, so an observer that asks for the clips finds the new
    // list.
    publish(std::move(handler->m_videos));
    notifyVideosUpdated();
    setReady(true);
}

void NRVGenericVideoService::publish(Videos working)
{
    bool isEmpty = working.empty();
    if (isEmpty && emptyLoadMessage())
        platform::log(emptyLoadMessage());
    // Returning here leaves the list and the map of the previous load in place; the caller still
    // posts the notice and sets the ready flag.
    if (isEmpty && keepsListOnEmptyLoad())
        return;
    auto key = filingKey();
    auto keyOf = [key](const VideoItem& item) -> const std::optional<std::string>& {
        if (key == FilingKey::Country)
            return item.country();
        return key == FilingKey::DMA ? item.dma() : item.region();
    };
    std::map<std::string, std::shared_ptr<VideoItem>> filed;
    if (key != FilingKey::None) {
        for (auto& item : working) {
            auto& text = keyOf(*item);
            // The world feed files every clip with a country; DMAs and regions must not be empty.
            if (!text || (key != FilingKey::Country && text->empty()))
                continue;
            // The last clip with a key wins: of two clips for DMA "524" the list keeps both, but
            // the map holds the second.
            filed[*text] = item;
        }
    }
    // The map was built before locking. Moving list and map in under one lock keeps a lookup from
    // mixing two loads.
    std::lock_guard lock(m_lock);
    m_currentVideos = std::move(working);
    m_filedVideos = std::move(filed);
}

bool NRVGenericVideoService::isRefreshDueAt(std::optional<platform::Date> lastRefresh, platform::Date now) const
{
    return isHourlyRefreshDue(lastRefresh, now);
}

bool NRVGenericVideoService::isHourlyRefreshDue(std::optional<platform::Date> lastRefresh, platform::Date now)
{
    // A refresh date ahead of the clock, as after the clock is set back, counts as due; otherwise
    // it could hold off downloads until that hour had passed.
    if (!lastRefresh || *lastRefresh > now)
        return true;
    auto eastern = platform::TimeZone::withAbbreviation("EST");
    platform::Calendar calendar(eastern ? *eastern : platform::TimeZone::device());
    auto last = calendar.components(*lastRefresh);
    auto current = calendar.components(now);
    // Clock hours are compared, not elapsed time: 14:59 to 15:00 is due after one minute, 14:00 to
    // 14:59 is not.
    return !(last.year == current.year && last.month == current.month && last.day == current.day
        && last.hour == current.hour);
}
