#pragma once

// For tests only: the program's road to the sample data service on loopback.

#include "app/services/NRVMainBundle.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/net/CurlTransport.h"
#include "platform/testing/TestEnvironment.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

// Starts the service, sends requests over libcurl and makes the main bundle a copy of the source
// tree's whose Info.plist names the service, as `norvane` does on its embedded default.
// Use with ASSERT_NO_FATAL_FAILURE.
inline void startSampleServiceWithBundle(platform::TestEnvironment& env, SampleDataService& service)
{
    platform::Transport::setShared(platform::CurlTransport::create());
    ASSERT_TRUE(service.start());
    auto bundle = env.sandbox() / "Norvane.app";
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        service.host(), platform::Value::makeDictionary()));
    NRVMainBundle::setFolder(bundle);
}
