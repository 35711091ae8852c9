#pragma once

#include <memory>

class NRVLocation;

// What the weather tab tells its owner, the root.
class WeatherViewControllerDelegate {
public:
    virtual ~WeatherViewControllerDelegate() = default;
    // The pager shows (or is about to show) this page's record; null for a page whose record has
    // not arrived yet.
    virtual void weatherViewControllerWillChangeToLocationAnimation(const std::shared_ptr<NRVLocation>&,
        bool animated)
        = 0; // weatherViewControllerWillChangeToLocation:animation:
};
