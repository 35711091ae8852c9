/*
 * Makes the shared weather-data client by class name and lets it be replaced, with a lock around
 * each later read and change of the pointer.
 */
#include "app/datasource/NRVDatasourceFactory.h"

#include "app/datasource/NRVDatasource.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"

std::shared_ptr<NRVDatasourceFactory> NRVDatasourceFactory::sharedInstance()
{
    return platform::singletonMadeOnce<NRVDatasourceFactory>([] { return std::make_shared<NRVDatasourceFactory>(); });
}

NRVDatasourceFactory::NRVDatasourceFactory()
    : m_datasource(std::dynamic_pointer_cast<NRVDatasource>(
        platform::ClassRegistry::shared().create(kConcreteDatasourceClassName)))
{
    // An object that is not an `NRVDatasource` also ends as null here. The factory stays usable:
    // `datasource()` returns null until `setDatasource` supplies a client.
    if (!m_datasource)
        platform::logFormat("No weather-data client: class %@ is not available", kConcreteDatasourceClassName);
}

std::shared_ptr<NRVDatasource> NRVDatasourceFactory::datasource() const
{
    std::lock_guard lock(m_lock);
    return m_datasource;
}

void NRVDatasourceFactory::setDatasource(std::shared_ptr<NRVDatasource> datasource)
{
    std::lock_guard lock(m_lock);
    m_datasource = std::move(datasource);
}
