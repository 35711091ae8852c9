#!/usr/bin/env python3
"""Writes the fuzz seeds that stand for known costly shapes of input: deep nesting, a JPEG of many
scans, ad documents whose keys share one string hash, pages of unclosed anchors.

    tools/fuzz/seeds.py <target> <folder>          small seeds, as kept in the repository
    tools/fuzz/seeds.py --long <target> <folder>   the same shapes, long

The small ones show the shape for the fuzzer to grow; the long ones (written by run.sh into the
working corpus, never kept) are large enough that work growing faster than the input shows up
as a time-out, yet each takes at most a few tenths of a second alone in the fuzz build, so that
on a busy machine it stays far inside the time-out.
"""
import random
import struct
import sys
from pathlib import Path

MASK = (1 << 64) - 1
MUL = (0xC6A4A793 << 32) + 0x5BD1E995
MUL_INVERSE = pow(MUL, -1, 1 << 64)


# --- nesting ---------------------------------------------------------------------------------

def nested_json(depth):
    return ("[" * depth + "]" * depth).encode(), ('{"a":' * depth + "1" + "}" * depth).encode()


def nested_xml(depth, name="a"):
    return ("<%s>" % name * depth + "</%s>" % name * depth).encode()


def nested_plist_xml(depth):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + b"<array>" * depth
            + b"</array>" * depth + b"</plist>")


def nested_binary_plist(depth):
    """One-element arrays nested `depth` deep around an empty one."""
    ref_size = 2 if depth < 0xFFFF else 4
    count = depth + 1
    objects = bytearray()
    offsets = []
    for index in range(count):
        offsets.append(8 + len(objects))
        if index == depth:
            objects += b"\xa0"
        else:
            objects += b"\xa1" + (index + 1).to_bytes(ref_size, "big")
    table_offset = 8 + len(objects)
    offset_size = 4
    table = b"".join(offset.to_bytes(offset_size, "big") for offset in offsets)
    trailer = bytes(6) + bytes([offset_size, ref_size]) + struct.pack(">QQQ", count, 0, table_offset)
    return b"bplist00" + bytes(objects) + table + trailer


# --- a progressive JPEG whose last scan repeats ----------------------------------------------

def segment(marker, payload):
    return bytes([0xFF, marker]) + (len(payload) + 2).to_bytes(2, "big") + payload


def many_scan_jpeg(scans, side=256):
    """A grey picture `side` points square, every coefficient zero: one DC scan, then the same AC
    scan `scans` times. Each repeat costs a pass over every block of the picture."""
    blocks = (side // 8) ** 2
    huffman = bytes([1] + [0] * 15)
    data = segment(0xDB, b"\x00" + bytes([1] * 64))
    data += segment(0xC2, b"\x08" + side.to_bytes(2, "big") * 2 + b"\x01\x01\x11\x00")
    data += segment(0xC4, b"\x00" + huffman + b"\x00")
    # The one AC symbol is an end-of-band run covering every block.
    run_bits = blocks.bit_length() - 1
    data += segment(0xC4, b"\x10" + huffman + bytes([run_bits << 4]))
    # DC: the one code "0" a block, padded with ones.
    dc_bits = "0" * blocks
    dc_bits += "1" * (-len(dc_bits) % 8)
    dc = bytes(int(dc_bits[i:i + 8], 2) for i in range(0, len(dc_bits), 8))
    data += segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + dc
    # AC: the run symbol "0", then its extra bits (the run is exactly 2^run_bits blocks).
    ac_bits = "0" + "0" * run_bits
    ac_bits += "1" * (-len(ac_bits) % 8)
    ac = bytes(int(ac_bits[i:i + 8], 2) for i in range(0, len(ac_bits), 8))
    ac_scan = segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + ac
    return b"\xff\xd8" + data + ac_scan * scans + b"\xff\xd9"


# --- keys that share libstdc++'s string hash ---------------------------------------------------

def shift_mix(value):
    return value ^ (value >> 47)


def block_mix(raw):
    return (shift_mix((raw * MUL) & MASK) * MUL) & MASK


def block_unmix(mixed):
    return (shift_mix((mixed * MUL_INVERSE) & MASK) * MUL_INVERSE) & MASK


def is_safe(block):
    """Whether the bytes are whole UTF-8 characters that an XML attribute keeps as they are."""
    try:
        text = block.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return all(ord(c) > 0x20 and ord(c) != 0x7F and c not in "\"&'<>" for c in text)


def safe_block(rng):
    block = bytearray()
    while len(block) < 8:
        # Two-byte characters as well: the twin of an ASCII block always has a byte of 0x80 or more.
        c = chr(rng.randrange(0x80, 0x800)) if len(block) <= 6 and rng.random() < 0.5 else chr(rng.randrange(0x21, 0x7F))
        encoded = c.encode()
        if len(block) + len(encoded) <= 8 and is_safe(encoded):
            block += encoded
    return bytes(block)


def twin_block(rng):
    """Two 8-byte blocks whose mixed values differ only in the top bit: after either, the hash
    differs only there (the multiplier is odd), and a second such pair cancels it."""
    while True:
        first = safe_block(rng)
        twin = block_unmix(block_mix(int.from_bytes(first, "little")) ^ (1 << 63)).to_bytes(8, "little")
        if is_safe(twin):
            return first, twin


def colliding_keys(bits):
    """2^bits keys of 16 * bits characters with one std::hash value, whatever the seed."""
    rng = random.Random(87)
    a1, b1 = twin_block(rng)
    a2, b2 = twin_block(rng)
    choices = (a1 + a2, b1 + b2)
    keys = []
    for number in range(1 << bits):
        keys.append(b"".join(choices[(number >> bit) & 1] for bit in range(bits)).decode())
    return keys


def colliding_vmap(bits):
    keys = colliding_keys(bits)
    text = ('<VMAP><unicornOnce ttl="1" contenturi="http://127.0.0.1/c.m3u8" contentlength="60" '
            'payloadlength="75" contextid="c"><requestParameters>')
    text += "".join('<parameter key="%s" value="v"/>' % key for key in keys)
    text += ('</requestParameters></unicornOnce><AdBreak timeOffset="start" breakType="linear">'
             '<AdSource id="a"><VASTData><VAST><Ad><InLine>')
    text += "".join('<Impression id="%s">http://127.0.0.1/i</Impression>' % key for key in keys)
    text += "<Linear><Duration>00:00:15</Duration><TrackingEvents>"
    text += "".join('<Tracking event="%s">http://127.0.0.1/t</Tracking>' % key for key in keys)
    text += "</TrackingEvents></Linear></InLine></Ad></VAST></VASTData></AdSource></AdBreak></VMAP>"
    return text.encode()


# --- pages -----------------------------------------------------------------------------------

def unclosed_anchors(count):
    return ("<p>" + "<a href=x>w " * count + "</p>").encode()


def ampersands_without_names(count):
    return ("<p>" + "&amp &eacute &x" * count + "</p>").encode()


def long_word(length):
    return ("<p>" + "w" * length + "</p>").encode()


# --- a beacon configuration of many variables ----------------------------------------------------

def many_variables(count):
    """One beacon whose variables are each set twice, the second time in the same order: every
    repeat takes an entry out of the middle of a large dictionary."""
    names = ["v%d" % number for number in range(count)]
    variables = "".join('<var name="%s">x</var>' % name for name in names + names)
    return ('<beacons><baseurl name="b">http://127.0.0.1/?</baseurl><beacon name="t">'
            '<url baseurl="b">%%v0%%</url><setbefore>' + variables + "</setbefore></beacon></beacons>").encode()


# --- readers that kept a list, a text or a search per tag ----------------------------------------

def series_list_nesting(count):
    """Series lists whose records are closed again and again: "seriesInfo" nested around layers,
    one more filed before each closes; layers of one name nested around frames; frames nested
    around forecast frames."""
    layers = "".join("<l%d/></seriesInfo>" % number for number in range(count))
    dictionaries = "<tiles>" + "<seriesInfo>" * count + layers + "</tiles>"
    frames = ("<tiles><seriesInfo>" + "<radar>" * count + '<series date="a"/>' * count
              + '<series date="b">' * count + '<ff date="c"/></series>' * count + "</radar>" * count
              + "</seriesInfo></tiles>")
    return {"nested-dictionaries.xml": dictionaries.encode(), "nested-frames.xml": frames.encode()}


def series_list_long_names(length, count):
    """A frame of a long date over many forecast frames, and a layer of a long name over many frames:
    each frame would keep its own copy of the date or the name."""
    dates = ('<tiles><seriesInfo><radar><series date="' + "x" * length + '">' + "<ff/>" * count
             + "</series></radar></seriesInfo></tiles>")
    name = "l" * length
    layers = "<tiles><seriesInfo><%s>" % name + "<series/>" * count + "</%s></seriesInfo></tiles>" % name
    return {"date-over-frames.xml": dates.encode(), "name-over-frames.xml": layers.encode()}


def escaped_letters(count):
    """A sign-in reply of many backslash-w pairs around its parameters."""
    return ('<KassoResponse><Note>' + "\\w" * count + '</Note><P paramName="restApiToken" paramValue="a\\wb"/>'
            '<P paramName="userId" paramValue="4\\w2"/></KassoResponse>').encode()


def media_rss_pieces(count):
    """Media RSS whose keyword list comes in many pieces, whose element of a long name holds many
    character sections, and whose group holds many differently named elements."""
    head = '<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel><item><media:group>'
    tail = "</media:group></item></channel></rss>"
    name = "media:" + "n" * count
    return {
        "keyword-pieces.xml": (head + "<media:keywords>" + "k&amp;" * count + "</media:keywords>" + tail).encode(),
        "long-name-sections.xml": (head + "<%s>" % name + "<![CDATA[c]]>" * count + "</%s>" % name + tail).encode(),
        "many-elements.xml": (head + "".join("<media:e%d/>" % number for number in range(count)) + tail).encode(),
    }


def feed_long_name_runs(count):
    """An element of a long name whose text comes in many runs."""
    name = "n" * count
    return ("<rss><channel><item><%s>" % name + "t&amp;" * count + "</%s></item></channel></rss>" % name).encode()


def glass_mappings_at_front(count):
    """Glass mappings that each go to the front of their lists."""
    return ('<glassAndColorSchemesAndMappings><glassDefinitions><glass name="Default" fileName="g.png"/>'
            "</glassDefinitions><kzMappings>" + '<kzMapping kz="0"/>' * count
            + "</kzMappings></glassAndColorSchemesAndMappings>").encode()


def item_text_at_every_end(count):
    """An item whose nested elements each end with text after them, so each end files a text under
    the path of the element it closes, one shorter than the last. The item stands right inside
    "rss": the harness's item reader takes only elements at that level and passes over a "channel"
    whole."""
    return ("<rss><item>" + "<a>x" * count + "</a>x" * count + "</item></rss>").encode()


def reader_seeds(target, long):
    size = (lambda small, large: large if long else small)
    table = {
        "MapSeriesBuilderFuzz": lambda: {**series_list_nesting(size(300, 2000)),
                                         **series_list_long_names(size(1000, 200000), size(300, 10000))},
        "KickAppsDataSourceFuzz": lambda: {"escaped-letters.xml": escaped_letters(size(2000, 200000))},
        "NRVMRSSFeedParserFuzz": lambda: media_rss_pieces(size(300, 6000)),
        "FeedParserFuzz": lambda: {"long-name-runs.xml": feed_long_name_runs(size(300, 3000))},
        "ThemeBuildersFuzz": lambda: {"mappings-at-front.xml": glass_mappings_at_front(size(300, 5000))},
        "ApplicationConfigBuilderFuzz": lambda: {"text-at-every-end.xml": item_text_at_every_end(size(300, 1200))},
    }
    return table[target]() if target in table else {}


# --- what each target gets -------------------------------------------------------------------

def seeds(target, long):
    size = (lambda small, large: large if long else small)
    binary = lambda: {"deep.bplist": nested_binary_plist(size(600, 70000))}
    table = {
        "JSONFuzz": lambda: dict(zip(("deep-arrays.json", "deep-objects.json"), nested_json(size(600, 60000)))),
        "PropertyListFuzz": lambda: {**binary(), "deep.plist": nested_plist_xml(size(300, 60000))},
        "BinaryPropertyListFuzz": binary,
        "KeyedArchiveFuzz": binary,
        "XMLParserFuzz": lambda: {"deep.xml": nested_xml(size(400, 25000))},
        "FeedParserFuzz": lambda: {"deep.xml": nested_xml(size(400, 20000), "rss")},
        "NRVMRSSFeedParserFuzz": lambda: {"deep.xml": nested_xml(size(400, 12000), "rss")},
        "ImageCodecFuzz": lambda: {"many-scans.jpg": many_scan_jpeg(size(120, 80000), size(64, 512))},
        "KZVMAPParserFuzz": lambda: {"colliding-keys.xml": colliding_vmap(size(4, 9))},
        "NRVBeaconServiceParserDelegateFuzz": lambda: {"many-variables.xml": many_variables(size(40, 3000))},
        "WebViewDocumentFuzz": lambda: {
            "unclosed-anchors.html": unclosed_anchors(size(200, 80000)),
            "references.html": ampersands_without_names(size(100, 60000)),
            "long-word.html": long_word(size(2000, 1000000)),
        },
    }
    return table[target]() if target in table else {}


def main(arguments):
    long = "--long" in arguments
    arguments = [argument for argument in arguments if argument != "--long"]
    if len(arguments) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    target, folder = arguments
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in {**seeds(target, long), **reader_seeds(target, long)}.items():
        (folder / (("long-" if long else "") + name)).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
