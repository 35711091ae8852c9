#!/usr/bin/env python3
"""Writes the Storm Desk's resource list (app/resources/StormDeskImages.plist) and the fixed
tropical pictures it names (resources/sample-data/images/stormdesk/), all drawn here.

    python3 tools/sampledata/make_storm_desk.py

The list's addresses name the sample service by its reserved host name, sample.norvane.test, which
the program's embedded default maps to the running service.
"""

import os
import plistlib

from make_video_feeds import png

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PICTURES = os.path.join(ROOT, "resources", "sample-data", "images", "stormdesk")
SERVER = "http://sample.norvane.test/images/stormdesk/"

# (name, type, file, loop interval, frames)
IMAGES = [
    ("Atlantic Satellite", "Satellite", "atlantic_satellite.png", None, None),
    ("Pacific Satellite", "Satellite", "pacific_satellite.png", None, None),
    ("Atlantic Sea Surface", "Sea Surface", "atlantic_sst.png", None, None),
    ("Pacific Sea Surface", "Sea Surface", "pacific_sst.png", None, None),
    ("Atlantic Outlook", "Info", "atlantic_outlook.png", None, None),
    ("Pacific Outlook", "Info", "pacific_outlook.png", None, None),
    ("Atlantic Satellite Loop", "Loop", "atlantic_loop.png", 900, 4),
]


def picture(seed, width=600, height=405):
    """Ocean blue with a swirl of cloud whose place follows the seed, at the size the Storm Desk's
    galleries show a picture (280 points wide at scale 2)."""
    scale = width / 160
    cx, cy = (30 + (seed * 37) % 100) * scale, (20 + (seed * 23) % 68) * scale
    radius = 18 * scale
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 < radius ** 2:
                shade = 255 - int(d2 ** 0.5 / scale) * 4
                row.extend((shade, shade, shade))
            else:
                row.extend((20 + seed * 9 % 40, 60 + int(y / scale) // 3, 140 + int(x / scale) // 4))
        rows.append(row)
    return png(width, height, rows)


def main():
    os.makedirs(PICTURES, exist_ok=True)
    entries = []
    for seed, (name, kind, file_name, interval, frames) in enumerate(IMAGES):
        with open(os.path.join(PICTURES, file_name), "wb") as out:
            out.write(picture(seed))
        entry = {"ImageName": name, "ImageURL": SERVER + file_name, "ImageType": kind}
        if interval:
            entry["LoopTimeInterval"] = interval
            entry["MaxLoop"] = frames
        entries.append(entry)
    with open(os.path.join(ROOT, "app", "resources", "StormDeskImages.plist"), "wb") as out:
        plistlib.dump(entries, out)


if __name__ == "__main__":
    main()
