/*
 * Passes the tropical page's calls on to a controller loaded from its layout; if that load gives
 * null, the view is null and storm requests do nothing.
 */
#include "app/features/inseason/InSeasonStormDeskPage.h"

#include "app/features/storms/SDViewToolController.h"

InSeasonStormDeskPage::InSeasonStormDeskPage(std::shared_ptr<SDStormDeskCache> cache)
    : m_stormDesk(NRVBaseViewController::viewControllerFromNib<SDViewToolController>())
{
    if (m_stormDesk && cache)
        m_stormDesk->setCache(std::move(cache));
}

std::shared_ptr<platform::View> InSeasonStormDeskPage::pageView()
{
    return m_stormDesk ? m_stormDesk->view() : nullptr;
}

void InSeasonStormDeskPage::cacheStormDataByRegions()
{
    if (m_stormDesk)
        m_stormDesk->cacheStormDataByRegions();
}

std::shared_ptr<InSeasonStormPage> InSeasonStormPage::make()
{
    // A set factory has the last word: its result is returned as it is, even when null.
    if (factory())
        return factory()();
    return std::make_shared<InSeasonStormDeskPage>();
}
