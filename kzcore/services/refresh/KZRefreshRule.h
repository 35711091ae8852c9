#pragma once

#include "kzcore/services/refresh/KZRefreshable.h"

#include <memory>

// Decides when its delegate is due for a refresh. A rule runs between `start` and `stop`; it never
// keeps its delegate alive.
class KZRefreshRule {
public:
    virtual ~KZRefreshRule() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool needsRefresh() const = 0;
    virtual std::shared_ptr<KZRefreshable> delegate() const = 0;
    virtual void setDelegate(const std::weak_ptr<KZRefreshable>&) = 0;
};
