#!/usr/bin/env python3
"""Writes the six video feeds (the first copies among the application's resources, which the
sample data service also serves) and one small thumbnail picture for every clip.

    python3 tools/sampledata/make_video_feeds.py

Addresses name the sample service by its reserved host name, sample.norvane.test, which the
program maps to the service's loopback port.
"""

import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
RESOURCES = os.path.join(ROOT, "app", "resources")
THUMBNAILS = os.path.join(ROOT, "resources", "sample-data", "video", "thumbnails")
SERVER = "http://sample.norvane.test"

# (clip id, title as written in XML, dma, country, region)
FEEDS = {
    "NRVMustSeeVideoService": [
        ("ms-001", "Rain &amp; Snow Sweep the Plains", "", "US", ""),
        ("ms-002", "Storm Chasers Catch a Rotating Supercell", "", "US", ""),
        ("ms-003", "Why Fog Hugs the Valley Floor", "", "US", ""),
        ("ms-004", "Heat &amp; Humidity: What the Dew Point Says", "", "US", ""),
        ("ms-005", "Lightning Lights Up the Coast", "", "US", ""),
        ("ms-006", "The Week Ahead in Two Minutes", "", "US", ""),
    ],
    "NRVOnTVVideoService": [
        ("tv-001", "Morning Forecast Desk", "", "", ""),
        ("tv-002", "Weekend Planner", "", "", ""),
        ("tv-003", "Travel Weather &amp; Airport Delays", "", "", ""),
        ("tv-004", "Evening Outlook", "", "", ""),
    ],
    "NRVWorldVideoService": [
        ("wd-001", "Monsoon Rains Return", "", "IN", ""),
        ("wd-002", "A Grey Week for London", "", "GB", ""),
        ("wd-003", "Snow Closes Mountain Passes", "", "CA", ""),
        ("wd-004", "Typhoon Watch in the West Pacific", "", "JP", ""),
        ("wd-005", "Dry Season Fires", "", "BR", ""),
        ("wd-006", "Heat Wave Across the South", "", "US", ""),
        ("wd-007", "Storms &amp; Hail in Bavaria", "", "DE", ""),
    ],
    "NRVLocalVideoService": [
        ("lc-524", "Atlanta: Afternoon Storms Likely", "524", "US", "SOUTHEAST"),
        ("lc-528", "Miami: Sea Breeze Showers", "528", "US", "SOUTHEAST"),
        ("lc-501", "New York: Cooler &amp; Breezy", "501", "US", "NORTHEAST"),
        ("lc-602", "Chicago: Lake-Effect Clouds", "602", "US", "MIDWEST"),
        ("lc-803", "Los Angeles: Marine Layer Mornings", "803", "US", "WEST"),
        ("lc-623", "Dallas: Dry Line Storms", "623", "US", "SOUTH"),
    ],
    "NRVRegionalVideoService": [
        ("rg-se", "Southeast: Tropical Moisture Returns", "", "US", "SOUTHEAST"),
        ("rg-ne", "Northeast: Nor'easter Watch", "", "US", "NORTHEAST"),
        ("rg-mw", "Midwest: Severe Storms &amp; Hail", "", "US", "MIDWEST"),
        ("rg-so", "South: Heat Builds", "", "US", "SOUTH"),
        ("rg-we", "West: Fire Weather", "", "US", "WEST"),
        ("rg-nw", "Northwest: Atmospheric River", "", "US", "NORTHWEST"),
    ],
    "NRVUSVideoService": [
        ("us-001", "National Forecast", "", "US", ""),
        ("us-002", "Severe Weather Outlook", "", "US", ""),
        ("us-003", "Coast to Coast: Rain &amp; Snow", "", "US", ""),
        ("us-004", "Drought Update", "", "US", ""),
        ("us-005", "Allergy Forecast", "", "US", ""),
    ],
}


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def thumbnail(seed):
    """A still of the clip: a sky whose hue follows the clip over dark hills, 320 x 180 as a video
    frame is shown in a tile at scale 2. The tile draws its own play mark, so none is painted here."""
    width, height = 320, 180
    # Skies from deep blue to grey-blue, one for each clip.
    top = (30 + (seed * 23) % 60, 80 + (seed * 37) % 60, 160 + (seed * 13) % 60)
    bottom = (min(255, top[0] + 90), min(255, top[1] + 80), 235)
    ground = (30 + (seed * 17) % 30, 60 + (seed * 29) % 40, 40)
    phase = seed * 0.7
    rows = []
    for y in range(height):
        t = y / (height - 1)
        sky = [int(top[i] * (1 - t) + bottom[i] * t) for i in range(3)]
        row = []
        for x in range(width):
            hill = height * (0.68 + 0.08 * math.sin(x / 37.0 + phase) + 0.04 * math.sin(x / 13.0 + 2 * phase))
            if y >= hill:
                shade = 1 - 0.4 * (y - hill) / height
                row.extend(int(c * shade) for c in ground)
            else:
                row.extend(sky)
        rows.append(row)
    return png(width, height, rows)


def feed(clips):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<feed>"]
    for clip_id, title, dma, country, region in clips:
        lines.append("  <video>")
        lines.append("    <videoURL>%s/od/auto/norvane/%s.m3u8</videoURL>" % (SERVER, clip_id))
        lines.append("    <thumbnailURL>%s/video/thumbnails/%s.png</thumbnailURL>" % (SERVER, clip_id))
        lines.append("    <title>%s</title>" % title)
        if dma:
            lines.append("    <dma>%s</dma>" % dma)
        if country:
            lines.append("    <country>%s</country>" % country)
        if region:
            lines.append("    <region>%s</region>" % region)
        lines.append("    <clipid>%s</clipid>" % clip_id)
        lines.append("  </video>")
    lines.append("</feed>")
    return "\n".join(lines) + "\n"


def main():
    os.makedirs(THUMBNAILS, exist_ok=True)
    seed = 0
    for name, clips in FEEDS.items():
        with open(os.path.join(RESOURCES, name + ".xml"), "w", encoding="utf-8") as out:
            out.write(feed(clips))
        for clip in clips:
            seed += 1
            with open(os.path.join(THUMBNAILS, clip[0] + ".png"), "wb") as out:
                out.write(thumbnail(seed))


if __name__ == "__main__":
    main()
