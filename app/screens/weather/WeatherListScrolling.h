#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class ImageView;
class ScrollView;
class TableView;
}

// What the weather lists (hourly, 36-hour, 10-day) share: the fade over the lowest quarter of the
// table, which goes while the list is scrolled to its very bottom, and a beacon for each finished
// scroll up or down.
class WeatherListScrolling {
public:
    // "weather:hourly" gives "weather:hourly:scrolled-up" and "weather:hourly:scrolled-down".
    explicit WeatherListScrolling(std::string beaconPrefix)
        : m_beaconPrefix(std::move(beaconPrefix))
    {
    }

    // Masks the table with a gradient: opaque down to three quarters, clear at the bottom.
    static void tableFade(platform::TableView&);
    // At the bottom the mask goes; anywhere else the fade is laid again.
    static void scrollViewDidScroll(platform::TableView&);
    // The fade is first laid when the list shows its first row.
    void fadeOnFirstDisplay(platform::TableView&);
    bool fadeAdded() const { return m_fadeAdded; }
    // Emits the scroll beacon against the offset of the last finished scroll, then keeps this one.
    void scrollViewDidEndDecelerating(platform::ScrollView&);
    void resetContentOffset() { m_contentOffsety = 0; }
    int contentOffsety() const { return m_contentOffsety; }

private:
    std::string m_beaconPrefix;
    int m_contentOffsety { 0 };
    bool m_fadeAdded { false };
};

// The open or closed mark of an expandable row: the open and close pictures, and the arrow shown
// while the row is open. A change asked to animate fades both to 0.1 over 0.15 s, switches, and
// fades back over 0.15 s.
namespace WeatherExpandMark {

inline constexpr double kFadeStepDuration = 0.15;

// `isExpanded` answers the row's state when a fade ends, so a cell that the table reused meanwhile
// shows its new row's state.
void setExpanded(const std::shared_ptr<platform::ImageView>& mark, const std::shared_ptr<platform::ImageView>& arrow,
    bool wasExpanded, bool expanded, bool animate, std::function<bool()> isExpanded);

} // namespace WeatherExpandMark
