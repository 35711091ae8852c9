#pragma once

// For tests only: the program's road to the sample data service on loopback.

#include "app/services/NRVMainBundle.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/net/CurlTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

// How the resources name the sample service.
inline std::string sampleServiceOrigin() { return std::string("http://") + SampleDataService::kReservedHost; }

// Requests over libcurl, with the sample service's reserved name sent to `port` on loopback.
inline void useTransportToSampleService(int port)
{
    platform::Transport::setShared(platform::CurlTransport::create(
        { .connectTo = { { SampleDataService::kReservedHost, 80, "127.0.0.1", port } } }));
}

// Starts the service, sends requests over libcurl and makes the main bundle a copy of the source
// tree's, as `norvane` does on its embedded default. Use with ASSERT_NO_FATAL_FAILURE.
inline void startSampleServiceWithBundle(platform::TestEnvironment& env, SampleDataService& service)
{
    ASSERT_TRUE(service.start());
    useTransportToSampleService(service.port());
    auto bundle = env.sandbox() / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        platform::Value::makeDictionary(), sampleServiceOrigin()));
    NRVMainBundle::setFolder(bundle);
}
