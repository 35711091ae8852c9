#pragma once

#include "app/datasource/TwitterDatasourceDelegate.h"
#include "platform/base/Object.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class NRVLocation;

namespace platform {
class OperationQueue;
class HTTPRequestOperation;
class URL;
}

// The client of the outside social-posts service: it resolves a place to the service's place
// identifier and fetches a user's timeline as `NRVTweet` records for its delegate.
//
// The table of resolved places and the rate-limit mark are shared by every instance: once the
// service refuses a timeline with status 400, no instance asks for a timeline for 900 seconds. All
// instances are used from the main thread, where their answers arrive.
class TwitterDatasource : public platform::Object {
    PLATFORM_OBJECT(TwitterDatasource, platform::Object)
public:
    // Info.plist: the service's API address ("http://host[:port]").
    static constexpr const char* kServerKey = "TwitterDatasource";
    // Request user-info keys: the place being resolved (its `identifierAsString`) and the user name
    // of a timeline.
    static constexpr const char* kLocationIdKey = "kLocationIdKey";
    static constexpr const char* kTwitterHandleKey = "kTwitterHandleKey";
    // How long a refusal holds timeline requests back.
    static constexpr double kRateLimitInterval = 900;
    static constexpr double kTimeoutInterval = 10;
    // The date pattern of a post's "created_at", read in the POSIX locale.
    static constexpr const char* kPostDateFormat = "eee MMM dd HH:mm:ss ZZZZ yyyy";

    // Makes the queue with the platform's default width.
    TwitterDatasource();
    // Cancels the queued requests.
    ~TwitterDatasource() override;
    TwitterDatasource(const TwitterDatasource&) = delete;
    TwitterDatasource& operator=(const TwitterDatasource&) = delete;

    static std::shared_ptr<TwitterDatasource> create();

    void requestPlaceIdForLocation(const std::shared_ptr<NRVLocation>&); // requestPlaceIdForLocation:
    void requestTimelineForUserMaxCountNewerThanTweetId(const std::string& user, unsigned maxCount,
        const std::optional<std::string>& tweetId); // requestTimelineForUser:maxCount:newerThanTweetId:
    void requestTimelineForUserMaxCountOlderThanTweetId(const std::string& user, unsigned maxCount,
        const std::optional<std::string>& tweetId); // requestTimelineForUser:maxCount:olderThanTweetId:
    // Whether timeline requests are held back; a mark older than the interval is cleared here.
    bool isRateLimited() const;
    void cancelAllRequests();

    const std::shared_ptr<platform::OperationQueue>& queue() const { return m_queue; }
    void setQueue(std::shared_ptr<platform::OperationQueue>);
    std::weak_ptr<TwitterDatasourceDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TwitterDatasourceDelegate> delegate) { m_delegate = std::move(delegate); }

    // The readers of the service's answers. A place search answers the first place's id; a
    // timeline answers its posts (those with an exact 64-bit id, in order) or the service's error.
    struct Timeline {
        std::vector<std::shared_ptr<NRVTweet>> posts;
        std::optional<std::string> error;
    };
    static std::optional<std::string> placeIdFromPlaceSearch(const std::string& body);
    static Timeline timelineFromAnswer(const std::string& body, const std::string& user);

    // The class-wide state, for the tests' eyes.
    static std::optional<std::string> cachedPlaceIdForIdentifier(const std::string& identifierAsString);
    static std::optional<platform::Date> rateLimitMark();

private:
    // An answer with any status; a failure is an exchange without one.
    using Answered = std::function<void(TwitterDatasource&, int statusCode, const std::string& body)>;

    void requestTimeline(const std::string& user, unsigned maxCount, const std::optional<std::string>& tweetId,
        const char* idParameter, bool isNewer);
    void send(const std::string& pathAndQuery, platform::Value userInfo, Answered);
    void placeLookupFinished(const std::string& body, const std::string& identifierAsString);
    void timelineFinished(int statusCode, const std::string& body, const std::string& user);

    std::shared_ptr<platform::OperationQueue> m_queue;
    std::weak_ptr<TwitterDatasourceDelegate> m_delegate;
};
