#pragma once

#include "app/data/ApplicationCacheLocationForwarder.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <string>

class AnimateBarView;

namespace platform {
class ActivityIndicatorView;
class Image;
class Label;
class View;
}

// What the pollen and flu pages share: their level bars, their map requests, the error label's
// fades and their listening for the current place.
namespace SeasonalPageSupport {

// The bars stand 17.5 points apart, starting at y 31.
inline constexpr double kFirstBarY = 31;
inline constexpr double kBarStep = 17.5;
inline constexpr double kBarHeight = 9.5;
inline constexpr double kBarLengthPercent = 0.842;
inline constexpr double kBarFontSize = 10;
inline constexpr double kErrorFadeDuration = 0.1;
inline constexpr double kMapTimeout = 10;

// x 13, the given y, the group's width less 26, 9.5 high.
platform::Rect barFrameAtY(const platform::View& group, double y); // barFrameAtY:
std::shared_ptr<AnimateBarView> barViewAtY(const platform::View& group, double y); // barViewAtY:

// The main bundle's default table, with an empty default.
std::string localizedText(const std::string& key);

// GET of the map at `path` on the image server (a plain request with a time-out, started at
// once) for `view`, which waits for it meanwhile and is told as lacking it when none comes. `done`
// runs on the main thread with the picture, or with nothing for a missing setting, a failed
// request, or an answer that is no PNG or JPEG picture.
void loadMapImage(const std::shared_ptr<platform::View>& view, const std::string& path,
    std::function<void(std::shared_ptr<platform::Image>)> done);

// Stops and hides the indicator.
void stopActivity(const std::shared_ptr<platform::ActivityIndicatorView>&);
// Animates the label's alpha in 0.1 s.
void fadeLabel(const std::shared_ptr<platform::Label>&, double alpha);

// Hands the cache's deliveries to a page it does not keep alive.
using LocationForwarder = ApplicationCacheLocationForwarder;

// Listening for the current place through the shared cache (nothing without one). The forwarder
// lives in `slot` while the page listens; starting twice keeps the first.
void startListening(
    std::shared_ptr<LocationForwarder>& slot, std::weak_ptr<ApplicationCacheLocationChangedDelegate> page);
void stopListening(std::shared_ptr<LocationForwarder>& slot);

} // namespace SeasonalPageSupport
