/*
 * Keeps one feed's clips in memory and shares a single download among the requests that arrive
 * while it runs. A list request hops to the global queue, where it is answered from a fresh list
 * or added to the waiting requests, the first of which starts the download. Success and failure of
 * that download both end in finishWaiting, which empties the waiting list and clears the
 * downloading flag. Look-ups by field are a filter on top of the list request. Blocks are called
 * with the lock released, since the mutex is not recursive and a block may call the service again.
 */
#include "kzcore/video/KZVideoService.h"

#include "kzcore/services/network/KZInteractiveXMLRequestOperation.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/video/KZVideoFeedReader.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/UnicodeText.h"
#include "platform/net/XMLParser.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

#include <cmath>
#include <utility>

namespace {

// The feed's events, handed to the reader; CDATA is text like any other.
class FeedDelegate : public platform::XMLParserDelegate {
public:
    FeedDelegate(const std::optional<std::string>& videoURLTag, uint32_t maxVideos)
        : m_reader(videoURLTag, true, [] { return std::make_shared<KZVideo>(); })
        , m_maxVideos(maxVideos)
    {
    }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& name,
        const std::string&, const std::string&, const platform::XMLAttributes&) override
    {
        m_reader.startElement(name);
    }
    void parserDidEndElementNamespaceURIQualifiedName(
        platform::XMLParser&, const std::string& name, const std::string&, const std::string&) override
    {
        // The reader hands back a clip only when an element's end completes one. Clips past the
        // limit are dropped, but parsing goes on, so a malformed tail still fails the whole feed.
        auto clip = m_reader.endElement(name);
        if (clip && m_videos.size() < m_maxVideos)
            m_videos.push_back(std::static_pointer_cast<KZVideo>(clip));
    }
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override { m_reader.appendText(text); }
    void parserFoundCDATA(platform::XMLParser&, const std::string& bytes) override { m_reader.appendText(bytes); }

    KZVideoService::Videos m_videos;

private:
    KZVideoFeedReader m_reader;
    uint32_t m_maxVideos;
};

} // namespace

KZVideoService::KZVideoService()
{
    // If the key is absent or not a string, the tag stays unset and clips are read without an
    // address.
    if (auto tag = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(kVideoURLKey).stringValue())
        m_videoURLTag = *tag;
    platform::NotificationCenter::defaultCenter()->addObserver(this,
        platform::UIApplicationDidReceiveMemoryWarningNotification,
        [this](const platform::Notification&) { didReceiveMemoryWarning(); });
}

// The observer captures a bare this, so it has to be removed before the object goes away.
KZVideoService::~KZVideoService() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

void KZVideoService::requestAvailableVideosWithSuccessFailure(ListSuccess success, Failure failure)
{
    // Checked before the hop to the queue, so the assertion reaches the caller directly.
    PLATFORM_ASSERT(success, "Success block must be specified");
    // The queued work holds a strong reference, which keeps the service alive until the request
    // has run.
    auto self = sharedAs<KZVideoService>();
    platform::DispatchQueue::global()->async(
        [self, success = std::move(success), failure = std::move(failure)]() mutable {
            self->runListRequest(std::move(success), std::move(failure));
        });
}

void KZVideoService::runListRequest(ListSuccess success, Failure failure)
{
    std::unique_lock lock(m_lock);
    if (!isStaleLocked()) {
        // The list is copied under the lock and the lock released before the block runs; a block
        // that asked the service anything would otherwise deadlock.
        auto videos = m_videoList;
        lock.unlock();
        success(videos);
        return;
    }
    // The request is queued before the flag is looked at, so a request that joins a running
    // download and the one that starts it are both answered by finishWaiting.
    m_waiting.push_back({ std::move(success), std::move(failure) });
    if (m_isDownloading)
        return;
    m_isDownloading = true;
    // The old list goes as soon as the download starts, so returnCurrentVideoListWithSuccessBlock
    // delivers an empty list meanwhile, and still does after a failure.
    m_videoList.clear();
    // Released first because startDownload can reach finishWaiting directly, which takes the lock
    // again.
    lock.unlock();
    startDownload();
}

void KZVideoService::startDownload()
{
    std::optional<platform::URL> url;
    // An exception here is logged and treated like an absent address; letting it escape would
    // leave the downloading flag set and later requests waiting forever.
    try {
        url = URLForCurrentMode();
    } catch (const platform::Exception& exception) {
        platform::logFormat("%@: %@", exception.name(), exception.reason());
    }
    if (!url) {
        finishWaiting(KZVideoError { platform::URLError::domain, platform::URLError::BadURL,
            "No address for " + className() });
        return;
    }
    auto self = sharedAs<KZVideoService>();
    auto operation = KZInteractiveXMLRequestOperation::xmlRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest(*url),
        [self](const platform::HTTPRequest&, const std::string& bytes) { self->downloadFinished(bytes); },
        [self](const platform::HTTPRequest&, const platform::Error& error) {
            self->finishWaiting(KZVideoError::fromTransportError(error));
        });
    KZNetworkService::enqueueOperationOnSharedService(operation);
}

std::optional<KZVideoService::Videos> KZVideoService::videosFromFeed(const std::string& bytes,
    const std::optional<std::string>& videoURLTag, uint32_t maxVideos, platform::XMLParseError* error)
{
    // The size is checked before a parser is created, so an oversized feed costs no parsing. A
    // feed of exactly the maximum size is still read.
    if (bytes.size() > kMaximumFeedSize) {
        if (error)
            *error = { platform::XMLParseError::internalError, "The feed is too large to read.", 0, 0 };
        return std::nullopt;
    }
    auto delegate = std::make_shared<FeedDelegate>(videoURLTag, maxVideos);
    auto parser = platform::XMLParser::createWithData(bytes);
    parser.setDelegate(delegate);
    if (!parser.parse()) {
        if (error)
            *error = parser.parserError().value_or(platform::XMLParseError {});
        return std::nullopt;
    }
    return std::move(delegate->m_videos);
}

void KZVideoService::downloadFinished(const std::string& bytes)
{
    platform::XMLParseError error;
    // maxVideos() takes the lock itself, so it is called here, outside the locked block below.
    // Parsing also runs unlocked and holds up no other caller.
    auto videos = videosFromFeed(bytes, m_videoURLTag, maxVideos(), &error);
    if (!videos) {
        platform::logFormat("Error Parsing file: %@", error);
        finishWaiting(KZVideoError::fromParseError(error));
        return;
    }
    {
        // List and load time change together, so no reader sees a new list with an old date. After
        // a failure neither is set, and the next request downloads again.
        std::lock_guard lock(m_lock);
        m_videoList = std::move(*videos);
        m_lastUpdated = platform::Date::now();
    }
    finishWaiting(std::nullopt);
}

void KZVideoService::finishWaiting(const std::optional<KZVideoError>& error)
{
    std::vector<Waiting> waiting;
    Videos videos;
    {
        std::lock_guard lock(m_lock);
        // Taking the waiting requests and clearing the flag under one lock means a request
        // arriving later is never added to a batch already being answered; it finds a fresh list
        // or starts its own download.
        waiting = std::exchange(m_waiting, {});
        m_isDownloading = false;
        videos = m_videoList;
    }
    for (auto& request : waiting) {
        if (!error)
            request.success(videos);
        else if (request.failure)
            request.failure(*error);
    }
}

void KZVideoService::returnCurrentVideoListWithSuccessBlock(const ListSuccess& success)
{
    Videos videos;
    {
        std::lock_guard lock(m_lock);
        videos = m_videoList;
    }
    if (success)
        success(videos);
}

void KZVideoService::invalidateCachedVideos()
{
    std::lock_guard lock(m_lock);
    m_lastUpdated.reset();
}

bool KZVideoService::isStale() const
{
    std::lock_guard lock(m_lock);
    return isStaleLocked();
}

bool KZVideoService::isStaleLocked() const
{
    if (!m_lastUpdated)
        return true;
    // The absolute difference also makes a load time too far in the future stale, as after the
    // clock is set back. The limit itself is still fresh: with 3600 seconds, an age of 3600 passes
    // and 3601 does not. maxAgeForVideoRequest runs with the lock held, so an override must not
    // call methods of this service that take it.
    return !(std::fabs(platform::Date::now().timeIntervalSinceDate(*m_lastUpdated)) <= maxAgeForVideoRequest());
}

uint32_t KZVideoService::maxVideos() const
{
    std::lock_guard lock(m_lock);
    return m_maxVideos;
}

void KZVideoService::setMaxVideos(uint32_t maxVideos)
{
    std::lock_guard lock(m_lock);
    m_maxVideos = maxVideos;
}

std::optional<platform::Date> KZVideoService::lastUpdated() const
{
    std::lock_guard lock(m_lock);
    return m_lastUpdated;
}

// The waiting requests and the downloading flag are left alone, so a download in progress still
// answers its callers and stores its list.
void KZVideoService::didReceiveMemoryWarning()
{
    std::lock_guard lock(m_lock);
    m_videoList.clear();
    m_lastUpdated.reset();
}

void KZVideoService::requestVideosMatching(const std::optional<std::string>& key,
    const std::optional<std::string>& (KZVideoClip::*field)() const, const LookupTexts& texts, ClipSuccess success,
    Failure failure)
{
    PLATFORM_ASSERT(success, "Success block cannot be nil");
    // Captures failure by reference, which is fine because it is only called before this method
    // returns. A nil or blank key therefore fails at once on the caller's thread, without a
    // download.
    auto fail = [&failure](const char* domain) {
        if (failure)
            failure(KZVideoError { domain, -1, {} });
    };
    if (!key) {
        fail(texts.nilDomain);
        return;
    }
    auto trimmed = platform::trimWhitespaceAndNewlines(*key);
    if (trimmed.empty()) {
        fail(texts.emptyDomain);
        return;
    }
    requestAvailableVideosWithSuccessFailure(
        [trimmed, field, texts, success, failure](const Videos& videos) {
            bool found = false;
            for (auto& video : videos) {
                // The comparison is exact and case-sensitive, and a clip without the field never
                // matches. The key is trimmed, so " 524 " finds "524".
                if (((*video).*field)() == trimmed) {
                    found = true;
                    // Called once per matching clip, so a single look-up may run the success block
                    // several times.
                    success(video);
                }
            }
            if (found)
                return;
            platform::logFormat(texts.notFoundLog, trimmed);
            if (failure)
                failure(KZVideoError { texts.notFoundDomain, -1, {} });
        },
        [failure](const KZVideoError& error) {
            platform::logFormat("Error Getting available videos: %@", error);
            if (failure)
                failure(error);
        });
}
