/*
 * Turns M3U8 text into an ordered list of segments and finds the one playing at a given time. The
 * parser walks the text line by line, holding the segment announced by a length line until its
 * address line completes it. One bad line refuses the whole text, so a caller gets a full list or
 * nothing. Times are running sums of the segments' lengths.
 */
#include "platform/media/MoviePlaylist.h"

#include "platform/base/TextLimit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

std::optional<double> parseSeconds(std::string_view text)
{
    std::string digits(trimmed(text));
    if (digits.empty())
        return std::nullopt;
    // The number must fill the whole text: "9.5s" stops strtod at the "s" and is refused. An
    // overflow such as "1e999" gives infinity, refused too.
    char* end = nullptr;
    double seconds = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size() || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return std::min(seconds, MoviePlaylist::kMaximumSegmentDuration);
}

} // namespace

std::optional<MoviePlaylist> MoviePlaylist::parse(std::string_view text)
{
    if (text.size() > kMaximumSize)
        return std::nullopt;
    // A byte-order mark before the header is tolerated, as the platform's reader does.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    MoviePlaylist playlist;
    bool hasHeader = false;
    bool hasEnd = false;
    std::optional<Segment> pending;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = trimmed(text.substr(0, newline));
        // A last line without a newline is still read, and the text then becomes empty, which ends
        // the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty())
            continue;
        if (!hasHeader) {
            if (line != "#EXTM3U")
                return std::nullopt;
            hasHeader = true;
            continue;
        }
        if (line.starts_with("#EXTINF:")) {
            if (pending)
                return std::nullopt;
            line.remove_prefix(8);
            // Without a comma, substr takes the whole rest as the length and the title stays
            // empty.
            size_t comma = line.find(',');
            auto seconds = parseSeconds(line.substr(0, comma));
            if (!seconds)
                return std::nullopt;
            std::string_view title = comma == std::string_view::npos ? std::string_view {} : line.substr(comma + 1);
            pending = Segment { *seconds, std::string(utf8PrefixOfAtMost(trimmed(title), kMaximumTitleLength)), {} };
            continue;
        }
        // The end marker may stand anywhere in the list; it says that no segment will be added,
        // not that none follows it.
        if (line == "#EXT-X-ENDLIST") {
            hasEnd = true;
            continue;
        }
        // Comments may stand between a length line and its address, as the pending segment is
        // kept.
        if (line.front() == '#')
            continue;
        if (!pending || playlist.segments.size() >= kMaximumSegmentCount)
            return std::nullopt;
        pending->address = std::string(line);
        playlist.segments.push_back(std::move(*pending));
        // A moved-from optional still holds a value, so without the reset the next length line
        // would be refused.
        pending.reset();
    }
    if (!hasEnd || pending)
        return std::nullopt;
    return playlist;
}

double MoviePlaylist::duration() const
{
    double total = 0;
    for (auto& segment : segments)
        total += segment.duration;
    return total;
}

const MoviePlaylist::Segment* MoviePlaylist::segmentAtTime(double time) const
{
    double start = 0;
    for (auto& segment : segments) {
        // After the addition this is the segment's end. With lengths 10 and 5, time 10 fails 10 <
        // 10 and falls to the second segment.
        start += segment.duration;
        if (time < start)
            return &segment;
    }
    return segments.empty() ? nullptr : &segments.back();
}

} // namespace platform
