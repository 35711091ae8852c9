#include "app/shell/NRVIPhoneStandardAppDelegate.h"

#include "app/shell/NRVMasterViewController.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/Timer.h"

NRVIPhoneStandardAppDelegate::~NRVIPhoneStandardAppDelegate()
{
    if (m_gpsTimer)
        m_gpsTimer->invalidate();
}

std::shared_ptr<NRVRootScreen> NRVIPhoneStandardAppDelegate::masterViewController() const
{
    return m_masterViewController;
}
