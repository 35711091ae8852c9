#!/usr/bin/env python3
"""Writes the sample VMAP documents: the ones the sample data service answers for a clip's ad
request, and the variants the reader's tests and its fuzz target read, one fault or oddity each.

Served documents (resources/sample-data/vmap/) keep two marks that the service fills in per
request: {{BASE}} (the service's own address) and {{CLIP}} (the clip's name). Every address in them
points at the service: the tracking route /vmap/track, the sponsor page /vmap/sponsor.html, the
companion picture /vmap/companion.png, the ad media /vmap/media/<name>.mp4 and the clip's stream
/stream/<clip>/master.m3u8. The variants (kzcore/testdata/vmap/) and the fuzz seeds are written with
the marks filled in for the clip "sample-clip" on http://127.0.0.1:8080. The output is deterministic.
"""
import os
import struct
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SERVED = os.path.join(ROOT, "resources", "sample-data", "vmap")
VARIANTS = os.path.join(ROOT, "kzcore", "testdata", "vmap")
SEEDS = os.path.join(ROOT, "kzcore", "video", "vmap", "testdata", "fuzz", "KZVMAPParserFuzz")

TEST_BASE = "http://127.0.0.1:8080"
TEST_CLIP = "sample-clip"

HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n'
VMAP_OPEN = '<vmap:VMAP xmlns:vmap="http://www.iab.net/videosuite/vmap" version="1.0">\n'
VMAP_CLOSE = '</vmap:VMAP>\n'


def track(event, ad):
    return "{{BASE}}/vmap/track?event=%s&amp;clip={{CLIP}}&amp;ad=%s" % (event, ad)


def extension(content=60, payload=75, parameters=True, blank_value=False):
    """The ad-insertion service's stream extension inside the VMAP Extensions wrappers."""
    out = ['  <vmap:Extensions>\n', '    <vmap:Extension type="unicornOnce">\n',
           '      <unicornOnce ttl="3600" contenturi="{{BASE}}/stream/{{CLIP}}/master.m3u8" '
           'contentlength="%d" payloadlength="%d" contextid="{{CLIP}}-context">\n' % (content, payload)]
    if parameters:
        out.append('        <requestParameters>\n')
        out.append('          <parameter key="clip" value="{{CLIP}}"/>\n')
        out.append('          <parameter key="session" value="%s"/>\n'
                   % ("sample session" if blank_value else "sample-session"))
        out.append('          <parameter key="format" value="m3u8"/>\n')
        out.append('        </requestParameters>\n')
    out.append('      </unicornOnce>\n')
    out.append('    </vmap:Extension>\n')
    out.append('  </vmap:Extensions>\n')
    return "".join(out)


def linear(ad, duration, skipoffset=None, delivery="progressive", media=True):
    skip = ' skipoffset="%s"' % skipoffset if skipoffset else ""
    out = ['                  <Linear%s>\n' % skip,
           '                    <Duration>%s</Duration>\n' % duration,
           '                    <TrackingEvents>\n']
    for event in ("start", "firstQuartile", "midpoint", "thirdQuartile", "complete"):
        out.append('                      <Tracking event="%s">%s</Tracking>\n' % (event, track(event, ad)))
    out.append('                    </TrackingEvents>\n')
    out.append('                    <VideoClicks>\n')
    out.append('                      <ClickThrough>\n                        {{BASE}}/vmap/sponsor.html\n'
               '                      </ClickThrough>\n')
    out.append('                      <ClickTracking><![CDATA[{{BASE}}/vmap/track?event=click&clip={{CLIP}}&ad=%s]]>'
               '</ClickTracking>\n' % ad)
    out.append('                    </VideoClicks>\n')
    if media:
        out.append('                    <MediaFiles>\n')
        out.append('                      <MediaFile id="%s-mp4" delivery="%s" type="video/mp4" width="640" '
                   'height="360" bitrate="800" scalable="true" maintainAspectRatio="true">'
                   '{{BASE}}/vmap/media/%s.mp4</MediaFile>\n' % (ad, delivery, ad))
        out.append('                    </MediaFiles>\n')
    out.append('                  </Linear>\n')
    return "".join(out)


def companion(width=True):
    size = 'width="300" height="250"' if width else 'height="250"'
    return ('                <Creative id="%%s-companion" sequence="1">\n'
            '                  <CompanionAds required="any">\n'
            '                    <Companion id="own-id" %s assetWidth="300" assetHeight="250" adSlotId="sidebar">\n'
            '                      <StaticResource creativeType="image/png">{{BASE}}/vmap/companion.png</StaticResource>\n'
            '                      <CompanionClickThrough>{{BASE}}/vmap/sponsor.html</CompanionClickThrough>\n'
            '                    </Companion>\n'
            '                  </CompanionAds>\n'
            '                </Creative>\n' % size)


def inline_ad(ad, duration, title, skipoffset=None, delivery="progressive", with_companion=True,
              companion_width=True, impression_text=None, extra_creatives=""):
    out = ['          <Ad id="{{CLIP}}-%s" sequence="1">\n' % ad,
           '            <InLine>\n',
           '              <AdSystem>Norvane sample ads</AdSystem>\n',
           '              <AdTitle>%s</AdTitle>\n' % title,
           '              <Description>A sample advertisement of the sample data service.</Description>\n',
           '              <Advertiser>Sample Umbrella Company</Advertiser>\n',
           '              <Error><![CDATA[{{BASE}}/vmap/track?event=error&clip={{CLIP}}&ad=%s]]></Error>\n' % ad,
           '              <Impression><![CDATA[{{BASE}}/vmap/track?event=impression&clip={{CLIP}}&ad=%s]]>'
           '</Impression>\n' % ad,
           '              <Impression id="sponsor">%s</Impression>\n'
           % (impression_text if impression_text is not None else track("sponsor-impression", ad)),
           '              <Creatives>\n',
           '                <Creative id="%s-video" AdID="%s" sequence="1">\n' % (ad, ad),
           linear(ad, duration, skipoffset, delivery),
           '                </Creative>\n']
    if with_companion:
        out.append(companion(companion_width) % ad)
    out.append(extra_creatives)
    out.append('              </Creatives>\n')
    out.append('            </InLine>\n')
    out.append('          </Ad>\n')
    return "".join(out)


def ad_break(offset, break_id, ads, break_type="linear", extra=""):
    out = ['  <vmap:AdBreak timeOffset="%s" breakType="%s" breakId="%s">\n' % (offset, break_type, break_id),
           '    <vmap:AdSource id="%s-ads" allowMultipleAds="true" followRedirects="true">\n' % break_id,
           '      <vmap:VASTData>\n',
           '        <VAST version="3.0">\n',
           "".join(ads),
           '        </VAST>\n',
           '      </vmap:VASTData>\n',
           '    </vmap:AdSource>\n',
           '    <vmap:TrackingEvents>\n',
           '      <vmap:Tracking event="breakStart">%s</vmap:Tracking>\n' % track("breakStart", break_id),
           '      <vmap:Tracking event="breakEnd">%s</vmap:Tracking>\n' % track("breakEnd", break_id),
           '    </vmap:TrackingEvents>\n',
           extra,
           '  </vmap:AdBreak>\n']
    return "".join(out)


def vmap(*parts):
    return HEAD + VMAP_OPEN + "".join(parts) + VMAP_CLOSE


AD1 = inline_ad("ad-1", "00:00:15", "Umbrellas for every storm", skipoffset="25%")
AD2 = inline_ad("ad-2", "00:00:10", "Rain boots", with_companion=False)
AD3 = inline_ad("ad-3", "00:00:10", "Storm shutters", with_companion=False)

# The served documents: one pre-roll ad (its duration also comes from the extension before it), a
# pod of two, and a pod followed by a mid-roll at 30 s of content.
SERVED_DOCUMENTS = {
    "preroll.xml": vmap(extension(60, 75), ad_break("start", "preroll", [AD1])),
    "pod.xml": vmap(ad_break("start", "preroll", [AD1, AD2]), extension(60, 85)),
    "midroll.xml": vmap(ad_break("start", "preroll", [AD1, AD2]), ad_break("00:00:30.000", "midroll", [AD3]),
                        extension(60, 95)),
}

PAGE = ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Sample sponsor</title></head>\n'
        '<body><h1>Sample Umbrella Company</h1><p>The sponsor page of the sample advertisements.</p></body></html>\n')

SIMPLE_AD = inline_ad("ad-1", "00:00:15", "Umbrellas", with_companion=False)


def simple_break(offset, break_id="b", break_type="linear"):
    return ad_break(offset, break_id, [SIMPLE_AD], break_type)


def adtag_break(break_id, text):
    return ('  <vmap:AdBreak timeOffset="start" breakType="linear" breakId="%s">\n'
            '    <vmap:AdSource id="%s-source" allowMultipleAds="FALSE" followRedirects="TRUE">\n'
            '      <vmap:AdTagURI templateType="vast3">%s</vmap:AdTagURI>\n'
            '    </vmap:AdSource>\n'
            '  </vmap:AdBreak>\n' % (break_id, break_id, text))


VARIANT_DOCUMENTS = {
    # Reader I.
    "vast-root.xml": HEAD + '<VAST version="3.0">\n' + SIMPLE_AD + '</VAST>\n',
    "not-xml.txt": "503 Service Unavailable\nThe ad server is busy; try again later.\n",
    "web-page.html": '<!DOCTYPE html>\n<html><body><p>Service unavailable<br></p></body></html>\n',
    "adbreak-missing-attributes.xml": vmap('  <vmap:AdBreak breakId="nothing">\n  </vmap:AdBreak>\n'),
    "timeoffset-later.xml": vmap(simple_break("later")),
    "timeoffset-start-soon.xml": vmap(simple_break("start:soon"), extension()),
    "break-kinds.xml": vmap(simple_break("50%", "percent"), simple_break("end", "post"),
                            simple_break("#2", "position"), extension()),
    "adbreak-extensions.xml": vmap(ad_break("start", "preroll", [SIMPLE_AD], extra=(
        '    <vmap:Extensions>\n      <vmap:Extension type="sample">\n        <Note>passed over</Note>\n'
        '      </vmap:Extension>\n    </vmap:Extensions>\n')), simple_break("00:00:30", "midroll"), extension()),
    "extension-without-parameters.xml": vmap(extension(parameters=False), simple_break("start", "preroll"),
                                             simple_break("00:00:30", "midroll")),
    "parameter-with-blank.xml": vmap(simple_break("start"), extension(blank_value=True)),
    "adtag.xml": vmap(adtag_break("as-text", "{{BASE}}/vmap/adtag?clip={{CLIP}}"),
                      adtag_break("as-cdata", "<![CDATA[{{BASE}}/vmap/adtag?clip={{CLIP}}&kind=cdata]]>"),
                      extension()),
    # Reader II.
    "wrapper-then-breaks.xml": vmap(ad_break("start", "preroll", [
        '          <Ad id="wrapped">\n            <Wrapper>\n              <AdSystem>Elsewhere</AdSystem>\n'
        '              <VASTAdTagURI><![CDATA[{{BASE}}/vmap/adtag?clip={{CLIP}}]]></VASTAdTagURI>\n'
        '            </Wrapper>\n          </Ad>\n', SIMPLE_AD]), simple_break("00:00:30", "midroll"), extension()),
    "nonlinear-then-ad.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:15", "With a banner", with_companion=False, extra_creatives=(
            '                <Creative id="banner">\n                  <NonLinearAds>\n'
            '                    <Nonlinear width="300" height="50"/>\n'
            '                  </NonLinearAds>\n                </Creative>\n')),
        inline_ad("ad-2", "00:00:10", "After the banner", with_companion=False)]), extension()),
    "nonlinear-capital.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:15", "With a standard banner", with_companion=False, extra_creatives=(
            '                <Creative id="banner">\n                  <NonLinearAds>\n'
            '                    <NonLinear width="300" height="50">\n'
            '                      <StaticResource creativeType="image/png">{{BASE}}/vmap/companion.png'
            '</StaticResource>\n                    </NonLinear>\n'
            '                  </NonLinearAds>\n                </Creative>\n'))]), extension()),
    "mediafile-streaming-capital.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:15", "Streamed", delivery="Streaming", with_companion=False)])),
    "companion-without-width.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:15", "Narrow", companion_width=False)])),
    "two-linears-one-break.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:15", "First", with_companion=False),
        inline_ad("ad-2", "00:00:10", "Second", with_companion=False)]), extension(60, 85)),
    "extension-before-duration.xml": vmap(extension(30, 45), ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:30", "Length from the extension", skipoffset="20%", with_companion=False)])),
    "extension-after-duration.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:30", "Own length", with_companion=False)]), extension(30, 45)),
    "impression-not-address.xml": vmap(ad_break("start", "preroll", [
        inline_ad("ad-1", "00:00:15", "Odd impression", with_companion=False,
                  impression_text="\n                not an address\n              ")]), extension()),
}


def companion_png(width=300, height=250):
    """The companion picture: a sky-blue card with a darker band, drawn row by row."""
    rows = []
    for y in range(height):
        band = height // 3 <= y < 2 * height // 3
        pixel = bytes((24, 72, 140)) if band else bytes((120, 180, 230))
        rows.append(b"\x00" + pixel * width)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def filled(text, base=TEST_BASE, clip=TEST_CLIP):
    return text.replace("{{BASE}}", base).replace("{{CLIP}}", clip)


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    for name, text in SERVED_DOCUMENTS.items():
        write(SERVED, name, text)
        write(VARIANTS, "served-" + name, filled(text))
        write(SEEDS, "served-" + name, filled(text))
    write(SERVED, "sponsor.html", PAGE)
    with open(os.path.join(SERVED, "companion.png"), "wb") as out:
        out.write(companion_png())
    for name, text in VARIANT_DOCUMENTS.items():
        write(VARIANTS, name, filled(text))
        write(SEEDS, name, filled(text))


if __name__ == "__main__":
    main()
