#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The playlists the movie player reads: a small subset of M3U8.
//
//   #EXTM3U
//   #EXTINF:<seconds>,<title>
//   <segment address>
//   ...
//   #EXT-X-ENDLIST
//
// The end marker may stand anywhere after the header; segments after it belong to the list too.
// Other "#" lines are comments. Nothing is decoded: a segment is only its length and its title.
struct MoviePlaylist {
    struct Segment {
        double duration { 0 };
        std::string title;
        std::string address;
    };

    static constexpr size_t kMaximumSize = 1024 * 1024;
    static constexpr size_t kMaximumTitleLength = 256;
    static constexpr size_t kMaximumSegmentCount = 10000;
    // No segment of a stream lasts longer than a day; a longer length is read as a day, so the sum
    // of a whole list stays a time that can be shown and counted in whole seconds.
    static constexpr double kMaximumSegmentDuration = 24 * 60 * 60;

    // Nothing for a text that is not a playlist of the subset: no header, no end marker, a segment
    // without its address, a length that is not a finite number of at least 0, or too much of it.
    static std::optional<MoviePlaylist> parse(std::string_view text);

    // The sum of the segments.
    double duration() const;
    // The segment playing at `time` (the last one from its end on); nothing for an empty list.
    const Segment* segmentAtTime(double time) const;

    std::vector<Segment> segments;
};

} // namespace platform
