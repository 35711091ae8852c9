/*
 * Turns a location or a user name into an HTTP request to the social-posts service and the answer
 * into a delegate call. A public request first consults the state shared by all clients, the place
 * table or the rate-limit mark, and may end there; otherwise send queues an operation whose
 * completion comes back through placeLookupFinished or timelineFinished. Those hand the body to a
 * static reader that needs no client, update the shared state under its lock, and call the
 * delegate after the lock is released.
 */
#include "app/datasource/TwitterDatasource.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVTweet.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/values/JSON.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace {

// The place table and the rate-limit mark, shared by every instance of the client.
struct ClassState {
    std::mutex lock;
    std::map<std::string, std::string> placeIds;
    std::optional<platform::Date> rateLimitMark;
};

// Each user of this state takes the lock itself. The mutex is not recursive, so none of them may
// call another, or the delegate, while holding it.
ClassState& classState()
{
    return *platform::singletonMadeOnce<ClassState>([] { return std::make_shared<ClassState>(); });
}

std::string searchCoordinateText(double value)
{
    // Six decimals come out whatever the value, so -84.388 becomes -84.388000. A coordinate fits
    // the buffer easily, and snprintf would cut longer text rather than overrun it.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// A post id is an exact unsigned 64-bit integer; anything the parser could only round is refused.
std::optional<std::string> postId(const platform::Value& value)
{
    if (value.isInteger()) {
        // The value is already exact here, so the sign is all that is left to check.
        auto number = *value.int64Value();
        return number >= 0 ? std::optional(std::to_string(number)) : std::nullopt;
    }
    // An id above the signed 64-bit range, such as 18446744073709551615, can only be accepted
    // here. That number is the largest unsigned 64-bit value: one more is refused, and so is 1.5
    // for its fraction.
    if (value.isDecimal()) {
        static const platform::Decimal largest = *platform::Decimal::fromString("18446744073709551615");
        auto decimal = *value.decimalValue();
        if (decimal.isIntegral() && !decimal.isNegative() && decimal <= largest)
            return decimal.stringValue();
    }
    return std::nullopt;
}

// A missing, non-text or unreadable date gives none, and the caller keeps the post without it. The
// offset in the text decides the moment: 09:30:15 -0400 is 13:30:15 GMT. The formatter is built
// once, on the first call.
std::optional<platform::Date> postDate(const platform::Value& value)
{
    static const platform::DateFormatter formatter
        = platform::DateFormatter::fixedFormat(TwitterDatasource::kPostDateFormat, platform::TimeZone::gmt());
    auto text = value.stringValue();
    return text ? formatter.dateFromString(*text) : std::nullopt;
}

} // namespace

TwitterDatasource::TwitterDatasource()
    : m_queue(platform::OperationQueue::create("TwitterDatasource"))
{
}

TwitterDatasource::~TwitterDatasource()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

std::shared_ptr<TwitterDatasource> TwitterDatasource::create() { return std::make_shared<TwitterDatasource>(); }

// Operations already added stay with the former queue, where cancelAllRequests and the destructor
// no longer reach them.
void TwitterDatasource::setQueue(std::shared_ptr<platform::OperationQueue> queue) { m_queue = std::move(queue); }

// Cancels whatever the queue holds, so a queue shared through setQueue loses the operations of its
// other users too. Cancelled requests end silently, with no log line and no delegate call.
void TwitterDatasource::cancelAllRequests()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

std::optional<std::string> TwitterDatasource::cachedPlaceIdForIdentifier(const std::string& identifierAsString)
{
    auto& state = classState();
    std::lock_guard lock(state.lock);
    auto found = state.placeIds.find(identifierAsString);
    // The text is copied into the result while the lock is still held, so the caller never holds a
    // reference into the table.
    return found == state.placeIds.end() ? std::nullopt : std::optional(found->second);
}

std::optional<platform::Date> TwitterDatasource::rateLimitMark()
{
    auto& state = classState();
    std::lock_guard lock(state.lock);
    return state.rateLimitMark;
}

// Although const, this can change the shared mark: the first call made after the interval has run
// out removes it for every client.
bool TwitterDatasource::isRateLimited() const
{
    auto& state = classState();
    std::lock_guard lock(state.lock);
    if (!state.rateLimitMark)
        return false;
    // The limit itself still counts as held: 900 seconds after the mark timelines are refused, at
    // 901 they are let through.
    if (platform::Date::now().timeIntervalSinceDate(*state.rateLimitMark) <= kRateLimitInterval)
        return true;
    state.rateLimitMark = std::nullopt;
    return false;
}

// Hands every exchange that produced a response to the callback, whatever its status, so the
// callback must judge the status itself. Without a usable server address nothing is queued and the
// callback never runs.
void TwitterDatasource::send(const std::string& pathAndQuery, platform::Value userInfo, Answered answered)
{
    auto server = NRVMainBundle::stringForInfoDictionaryKey(kServerKey);
    auto url = server ? platform::URL::create(*server + pathAndQuery) : std::nullopt;
    if (!url || !url->isHTTP()) {
        platform::logFormat("Configuration error: the Info.plist names no social-posts service (%@); nothing is "
                            "requested",
            kServerKey);
        return;
    }
    platform::HTTPRequest request(std::move(*url));
    request.setTimeoutInterval(kTimeoutInterval);
    request.setUserInfo(std::move(userInfo));
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    // The operation can outlive the client, so its blocks hold the client weakly and drop the
    // answer once it is gone. The lock taken inside a block keeps the client alive until the
    // callback returns.
    std::weak_ptr<TwitterDatasource> weakThis = weakAs<TwitterDatasource>();
    operation->setCompletionBlockWithSuccessFailure(
        [weakThis, answered](platform::HTTPRequestOperation& operation, const std::string& body) {
            if (auto self = weakThis.lock())
                answered(*self, operation.response() ? operation.response()->statusCode : 0, body);
        },
        [weakThis, answered](platform::HTTPRequestOperation& operation, const platform::Error& error) {
            auto self = weakThis.lock();
            // Cancellation is the caller's own doing or follows from the client's destruction, so
            // it is not logged as a failure.
            if (!self || operation.isCancelled() || error.code == platform::URLError::Cancelled)
                return;
            // The service says why it refuses in the body of its answer, whatever the status: an
            // answer is read; only an exchange without one is a failure.
            if (auto response = operation.response();
                response && error.code == platform::URLError::BadServerResponse) {
                answered(*self, response->statusCode, operation.responseData());
                return;
            }
            // A failed exchange ends in this log line alone and the delegate hears nothing. The
            // status is 0 when no response came, as after a timeout.
            platform::logFormat("request failed for: %@, response status is %d", operation.userInfo(),
                operation.response() ? operation.response()->statusCode : 0);
        });
    m_queue->addOperation(operation);
}

// Place lookup.

void TwitterDatasource::requestPlaceIdForLocation(const std::shared_ptr<NRVLocation>& location)
{
    if (!location)
        return;
    auto identifier = location->identifierAsString();
    if (auto placeId = cachedPlaceIdForIdentifier(identifier)) {
        // A known place is answered before this method returns, so the delegate must be ready for
        // the call while the caller is still inside its request.
        if (auto delegate = m_delegate.lock())
            delegate->placeIdUpdated(*placeId);
        return;
    }
    auto coordinate = location->coordinate();
    auto path = "/1/geo/search.json?lat=" + searchCoordinateText(coordinate.latitude)
        + "&long=" + searchCoordinateText(coordinate.longitude) + "&max_results=1";
    // The identifier travels twice: in the user info, where failure logging shows it, and in the
    // callback, where it becomes the key of the table entry.
    send(path, platform::Value::makeDictionary({ { kLocationIdKey, identifier } }),
        [identifier](TwitterDatasource& self, int statusCode, const std::string& body) {
            // Only the timeline speaks through refusals; a refused look-up is a failed one.
            if (statusCode < 200 || statusCode > 299) {
                platform::logFormat("request failed for: %@, response status is %d",
                    platform::Value::makeDictionary({ { kLocationIdKey, identifier } }), statusCode);
                return;
            }
            self.placeLookupFinished(body, identifier);
        });
}

// Checks the shape at each level before going deeper, so a body that is empty, malformed or built
// differently gives none. An empty id is refused as well, which keeps empty ids out of the table.
std::optional<std::string> TwitterDatasource::placeIdFromPlaceSearch(const std::string& body)
{
    if (body.empty())
        return std::nullopt;
    auto document = platform::JSON::parse(body);
    if (!document)
        return std::nullopt;
    const platform::Value* result = document->isDictionary() ? document->find("result") : nullptr;
    const platform::Value* places = result && result->isDictionary() ? result->find("places") : nullptr;
    if (!places || !places->isArray() || places->size() == 0 || !places->at(0).isDictionary())
        return std::nullopt;
    auto placeId = places->at(0).optionalString("id");
    if (!placeId || placeId->empty())
        return std::nullopt;
    return placeId;
}

void TwitterDatasource::placeLookupFinished(const std::string& body, const std::string& identifierAsString)
{
    // An answer without an id stores nothing and tells nobody, so the next request for the same
    // place goes to the service again.
    auto placeId = placeIdFromPlaceSearch(body);
    if (!placeId)
        return;
    {
        // The block ends the lock before the delegate is called. A delegate that asked for another
        // place from inside its callback would otherwise lock the same mutex twice.
        auto& state = classState();
        std::lock_guard lock(state.lock);
        state.placeIds[identifierAsString] = *placeId;
    }
    if (auto delegate = m_delegate.lock())
        delegate->placeIdUpdated(*placeId);
}

// Timelines.

void TwitterDatasource::requestTimelineForUserMaxCountNewerThanTweetId(
    const std::string& user, unsigned maxCount, const std::optional<std::string>& tweetId)
{
    requestTimeline(user, maxCount, tweetId, "since_id", true);
}

void TwitterDatasource::requestTimelineForUserMaxCountOlderThanTweetId(
    const std::string& user, unsigned maxCount, const std::optional<std::string>& tweetId)
{
    requestTimeline(user, maxCount, tweetId, "max_id", false);
}

// Both directions share this path: the parameter name carries the difference to the service, while
// isNewer affects only the log text. A request held back by the rate limit ends here without a
// delegate call.
void TwitterDatasource::requestTimeline(const std::string& user, unsigned maxCount,
    const std::optional<std::string>& tweetId, const char* idParameter, bool isNewer)
{
    if (isRateLimited()) {
        if (isNewer)
            platform::logFormat("no tweets available-- rate limiting in effect since %@", *rateLimitMark());
        else
            platform::log("no tweets available-- rate limiting in effect");
        return;
    }
    // Escaping keeps a reserved character inside its own parameter: the user storm&chaser #1
    // becomes storm%26chaser%20%231 instead of starting a new parameter at the ampersand.
    auto path = "/1/statuses/user_timeline.json?screen_name=" + platform::percentEscapeURIComponent(user)
        + "&trim_user=true&count=" + std::to_string(maxCount);
    if (tweetId)
        path += std::string("&") + idParameter + "=" + platform::percentEscapeURIComponent(*tweetId);
    send(path, platform::Value::makeDictionary({ { kTwitterHandleKey, user } }),
        [user](TwitterDatasource& self, int statusCode, const std::string& body) {
            self.timelineFinished(statusCode, body, user);
        });
}

// An array yields posts, an object with an error key yields the error, and anything else yields
// neither. A bad element costs only itself; the posts around it are kept.
TwitterDatasource::Timeline TwitterDatasource::timelineFromAnswer(const std::string& body, const std::string& user)
{
    Timeline timeline;
    auto& tweets = timeline.posts;
    auto document = platform::JSON::parse(body);
    if (document && document->isArray()) {
        for (auto& element : *document->array()) {
            if (!element.isDictionary())
                continue;
            auto identifier = postId(element["id"]);
            if (!identifier) {
                // A post that cannot be named exactly cannot be paged from; it is left out.
                platform::log("twitter datasource: a post without a 64-bit integer id was left out");
                continue;
            }
            auto tweet = std::make_shared<NRVTweet>();
            tweet->setTweetID(*identifier);
            tweet->setDate(postDate(element["created_at"]));
            tweet->setText(element.optionalString("text"));
            tweet->setTweeter(user);
            tweets.push_back(std::move(tweet));
        }
    } else if (document && document->isDictionary() && document->contains("error")) {
        auto error = (*document)["error"];
        // An error that is not text is described instead of dropped, so the error is set whenever
        // the key is present.
        timeline.error = error.stringValue().value_or(platform::formatDescription(error));
    }
    return timeline;
}

void TwitterDatasource::timelineFinished(int statusCode, const std::string& body, const std::string& user)
{
    auto timeline = timelineFromAnswer(body, user);
    auto& tweets = timeline.posts;
    if (timeline.error) {
        platform::logFormat("twitter datasource error: \"%@\" response status code: %d", *timeline.error, statusCode);
        // Holding back takes both an error in the body and status 400; a 401 with the same body
        // sets no mark. The lock ends with this block, because the delegate below may ask for
        // another timeline at once, which locks again.
        if (statusCode == 400) {
            auto& state = classState();
            std::lock_guard lock(state.lock);
            state.rateLimitMark = platform::Date::now();
        }
    }
    // Runs for refusals and unreadable bodies too, with an empty list, so the delegate cannot tell
    // these from a user without posts.
    if (auto delegate = m_delegate.lock())
        delegate->tweetsReceivedForUser(tweets, user);
}
