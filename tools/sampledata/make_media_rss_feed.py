#!/usr/bin/env python3
"""Writes the sample service's Media RSS feed and its small "videourl" document.

    python3 tools/sampledata/make_media_rss_feed.py

The feed is RSS 2.0 whose items hold media:group elements with several media:content children,
titles in CDATA, keyword lists, thumbnails with a time, credits and ratings. Addresses name the
sample service by its reserved host name, sample.norvane.test, which the program maps to the
service's loopback port. The thumbnails are the video feeds' pictures.
"""

import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
FOLDER = os.path.join(ROOT, "resources", "sample-data", "video")
SERVER = "http://sample.norvane.test"

# (clip id, title, keywords as written, credit, rating, bit rates)
CLIPS = [
    ("ms-001", "Rain & Snow Sweep the Plains", "rain, snow ,, plains", "Storm desk", "nonadult", (400, 1200)),
    ("ms-002", "Storm Chasers Catch a Rotating Supercell", "storm,supercell, chase", "Field team", "nonadult",
        (400, 1200, 2400)),
    ("ms-003", "Why Fog Hugs the Valley Floor", "fog, valley", "Science desk", "nonadult", (600,)),
]


def group(clip_id, title, keywords, credit, rating, rates):
    contents = []
    for index, rate in enumerate(rates):
        contents.append(
            '        <media:content url="{server}/clips/{clip}/{rate}.m3u8" type="application/x-mpegURL" '
            'medium="video" bitrate="{rate}" duration="95" width="{width}" height="{height}" '
            'isDefault="{default}">\n'
            "          <media:title><![CDATA[{title} ({rate} kbit/s)]]></media:title>\n"
            "        </media:content>\n".format(server=SERVER, clip=clip_id, rate=rate, width=320 * (index + 1),
                height=180 * (index + 1), default="true" if index == 0 else "false", title=title))
    return (
        "      <media:group>\n"
        + "".join(contents)
        + "        <media:title type=\"plain\"><![CDATA[{title}]]></media:title>\n"
        "        <media:keywords>{keywords}</media:keywords>\n"
        '        <media:thumbnail url="{server}/video/thumbnails/{clip}.png" width="120" height="68" '
        'time="12:05:01.123"/>\n'
        '        <media:credit role="producer">{credit}</media:credit>\n'
        '        <media:rating scheme="urn:simple">{rating}</media:rating>\n'
        "      </media:group>\n").format(title=title, keywords=keywords.replace("&", "&amp;"), server=SERVER,
            clip=clip_id, credit=credit, rating=rating)


def feed():
    items = []
    for clip in CLIPS:
        clip_id, title = clip[0], clip[1]
        items.append(
            "    <item>\n"
            "      <title>{title}</title>\n"
            "      <link>{server}/clips/{clip}</link>\n"
            "      <guid>{clip}</guid>\n"
            "      <pubDate>Mon, 14 Dec 2026 08:00:00 GMT</pubDate>\n".format(
                title=title.replace("&", "&amp;"), server=SERVER, clip=clip_id)
            + group(*clip)
            + "    </item>\n")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/">\n'
            "  <channel>\n"
            "    <title>Norvane sample clips</title>\n"
            "    <link>{server}/clips</link>\n"
            "    <description>Media RSS sample feed of the sample data service</description>\n"
            "{items}"
            "  </channel>\n"
            "</rss>\n").format(server=SERVER, items="".join(items))


def videourl():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            "<local>\n"
            "  <videourl>\n    {server}/clips/ms-001/400.m3u8\n  </videourl>\n"
            "</local>\n").format(server=SERVER)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


if __name__ == "__main__":
    write(os.path.join(FOLDER, "mrss", "feed.xml"), feed())
    write(os.path.join(FOLDER, "videourl.xml"), videourl())
