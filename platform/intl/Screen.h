#pragma once

#include <optional>

namespace platform {

// The main screen's bounds in points.
struct ScreenSize {
    double width { 0 };
    double height { 0 };
    bool operator==(const ScreenSize&) const = default;
};

// The main screen. There is no real one: unless a test sets them, it is a 320 x 568 point phone
// screen at scale 2, and `TestEnvironment` puts that back after each test.
class Screen {
public:
    static ScreenSize bounds();
    static void setBoundsForTesting(ScreenSize);

    // Nothing stands for a screen that cannot report its scale.
    static std::optional<double> scale();
    static void setScaleForTesting(std::optional<double>);
};

} // namespace platform
