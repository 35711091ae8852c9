/*
 * Wraps a parsed answer together with its creation time so that a cache can hold it. The
 * discardable-content calls are answered without effect: access is granted, nothing is counted and
 * the content stays, so an entry leaves the cache only when the cache itself drops it.
 */
#pragma once

#include "platform/base/Object.h"
#include "platform/foundation/DiscardableContent.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

// A parsed answer kept in a data source's response cache. Its content is never discarded.
class LumoResponse : public platform::Object, public platform::DiscardableContent {
    PLATFORM_OBJECT(LumoResponse, platform::Object)
public:
    LumoResponse();
    explicit LumoResponse(platform::Value response); // initWithResponse:

    const platform::Value& response() const { return m_response; }
    platform::Date createdDate() const { return m_createdDate; }

    bool beginContentAccess() override { return true; }
    void endContentAccess() override { }
    void discardContentIfPossible() override { }
    bool isContentDiscarded() const override { return false; }

private:
    platform::Value m_response;
    platform::Date m_createdDate;
};
