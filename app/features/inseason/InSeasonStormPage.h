#pragma once

#include <functional>
#include <memory>

namespace platform {
class View;
}

// What the seasonal tab needs of the tropical-storm page: its view and the request for the active
// storms. `make()` asks `factory()` when one is set (tests answer with their own page), otherwise
// it makes the Storm Desk.
class InSeasonStormPage {
public:
    virtual ~InSeasonStormPage() = default;
    virtual std::shared_ptr<platform::View> pageView() = 0;
    virtual void cacheStormDataByRegions() = 0;

    static std::shared_ptr<InSeasonStormPage> make();

    using Factory = std::function<std::shared_ptr<InSeasonStormPage>()>;
    static Factory& factory()
    {
        static Factory s_factory;
        return s_factory;
    }
};
