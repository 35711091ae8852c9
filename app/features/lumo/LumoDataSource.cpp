/*
 * Holds what the photo data sources share: a small response cache, a request queue with limited
 * concurrency and a timer that empties the cache at a fixed interval. It also prepares plain
 * requests and pulls length-limited texts out of parsed answers.
 */
#include "app/features/lumo/LumoDataSource.h"

#include "platform/base/Log.h"
#include "platform/base/TextLimit.h"
#include "platform/foundation/Cache.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/Timer.h"

const std::vector<std::string>& LumoDataSource::sizeNames()
{
    // Function-local static, built on first use and shared from then on, so the returned reference
    // stays valid.
    static const std::vector<std::string> names { "thumb100X75", "thumb160X120", "thumb320X240", "thumb420X315",
        "thumb730X550" };
    return names;
}

LumoDataSource::LumoDataSource()
    : m_assetLinkKeys(sizeNames())
    , m_cache(std::make_shared<platform::Cache>())
    , m_requestQueue(platform::OperationQueue::create("LumoDataSource"))
{
    m_cache->setCountLimit(kCacheCountLimit);
    m_requestQueue->setMaxConcurrentOperationCount(kMaximumConcurrentRequests);
    // The timer holds only the cache, so it never keeps the data source alive.
    std::weak_ptr<platform::Cache> cache = m_cache;
    // With an interval of 300 an entry may live much shorter than that: the timer empties the
    // whole cache at once, whatever the age of its entries.
    m_cacheTimer = platform::Timer::scheduledTimer(kCacheClearingInterval, true, [cache](platform::Timer&) {
        if (auto alive = cache.lock())
            alive->removeAllObjects();
    });
}

LumoDataSource::~LumoDataSource()
{
    if (m_cacheTimer)
        m_cacheTimer->invalidate();
}

void LumoDataSource::clearCache() { m_cache->removeAllObjects(); }

std::optional<std::string> LumoDataSource::itemText(const platform::Value& item, std::string_view key)
{
    const platform::Value* value = item.find(key);
    if (!value)
        return std::nullopt;
    // A string is taken as it is and a number by its text; other kinds give nothing.
    auto text = value->string() ? std::optional<std::string>(*value->string()) : value->numberStringValue();
    if (!text)
        return std::nullopt;
    return std::string(platform::utf8PrefixOfAtMost(*text, kMaximumTextLength));
}

std::shared_ptr<platform::HTTPRequestOperation> LumoDataSource::requestForURLCompletionBlockAssetReadyBlock(
    const platform::URL& url, RequestCompletionBlock completion, AssetReadyBlock)
{
    platform::logFormat("LumoDataSource requesting %@", url.absoluteString());
    auto operation = platform::HTTPRequestOperation::create(platform::HTTPRequest(url));
    // The completion runs on success only, with no error. A failure is logged and the completion
    // is not called, so a caller cannot wait for it to learn of one.
    operation->setCompletionBlockWithSuccessFailure(
        [completion](platform::HTTPRequestOperation& operation, const std::string& body) {
            if (completion)
                completion(operation.response(), body, std::nullopt);
        },
        [](platform::HTTPRequestOperation&, const platform::Error& error) {
            platform::logFormat("error: [%@]", error.localizedDescription());
        });
    return operation;
}
