#pragma once

#include "app/features/inseason/InSeasonStormPage.h"

#include <memory>

class SDStormDeskCache;
class SDViewToolController;

// The Storm Desk as the seasonal tab's tropical page: the page made from its layout, asking the
// given storm cache (the shared one when none is given).
class InSeasonStormDeskPage : public InSeasonStormPage {
public:
    explicit InSeasonStormDeskPage(std::shared_ptr<SDStormDeskCache> cache = nullptr);

    std::shared_ptr<platform::View> pageView() override;
    void cacheStormDataByRegions() override;

    const std::shared_ptr<SDViewToolController>& stormDesk() const { return m_stormDesk; }

private:
    std::shared_ptr<SDViewToolController> m_stormDesk;
};
