#pragma once

// The registry's services in their fixed order. A service of a later subsystem joins by adding
// its `registerService` line at its place in NRVServiceList.cpp.
namespace NRVServiceList {

// Registers every built service with NRVMasterService::sharedInstance, once per registry.
void registerServices();

} // namespace NRVServiceList
