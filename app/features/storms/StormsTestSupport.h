#pragma once

// For the tests of the Storm Desk and severe-alert screens: a beacon configuration naming exactly
// the beacons a test listens for (without rate limits), and small pictures.

#include "app/beacons/NRVBeaconService.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace storms_test {

inline void configureBeacons(platform::TestEnvironment& env, const std::vector<std::string>& names)
{
    auto service = NRVBeaconService::sharedInstance();
    env.runUntilIdle();
    std::string document = "<beacons><baseurl name=\"b\">http://127.0.0.1:8080/b?</baseurl>";
    for (auto& name : names)
        document += "<beacon name=\"" + name + "\" rateLimit=\"0s\"><url baseurl=\"b\">n=" + name + "</url></beacon>";
    document += "</beacons>";
    platform::XMLParseError error;
    EXPECT_TRUE(service->updateServiceWithConfigurationError(document, &error)) << error.description;
}

// A picture of the size in points, filled with one colour, at scale 1.
inline std::shared_ptr<platform::Image> picture(double width, double height,
    platform::Color color = platform::Color::fromBytes(40, 120, 200))
{
    platform::BitmapContext context({ width, height }, 1);
    context.setFillColor(color);
    context.fillRect({ 0, 0, width, height });
    return context.makeImage();
}

} // namespace storms_test

namespace storms_test {

// Answers every request with an empty 204, so beacon requests never stay open.
inline void answerEverything(platform::TestEnvironment& env)
{
    env.transport()->setResponder([](const platform::HTTPRequest&) {
        return std::optional<platform::FakeTransport::Answer>(platform::FakeTransport::Answer { 204, "", {}, 0, std::nullopt });
    });
}

} // namespace storms_test
