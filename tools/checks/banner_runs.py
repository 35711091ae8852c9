#!/usr/bin/env python3
"""Cold runs of the program on fresh homes, two at a time: counts the runs whose picture 04 (the
weather tab's now section) shows the red severe-alert band under the header, and how many
distinct sets of pictures 02-11 they drew (the status bar's clock and the marquee's place in its
pass may differ between runs).

Usage: banner_runs.py PROGRAM RUNS OUTPUT_DIR [program arguments...]
Exit 0 when every run shows the band.

The band hangs under the 44-point header bar (status bar 20 points above it): window points
64 to 88. Two rows inside it, clear of the marquee's text, must be nearly all red. Reads the PNG
with zlib alone.
"""
import concurrent.futures, glob, hashlib, os, struct, subprocess, sys, tempfile, zlib


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG: ' + path)
    pos, idat, width = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError('unsupported PNG layout in ' + path)
            channels = 4 if colour == 6 else 3
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def has_banner(path):
    width, height, channels, rows = read_png(path)
    scale = width / 320.0
    # Rows just inside the band's top and bottom edges, clear of the marquee's text.
    red = 0
    samples = 0
    for y_points in (65, 86.5):
        row = rows[int(y_points * scale)]
        for x in range(width):
            r, g, b = row[x * channels:x * channels + 3]
            samples += 1
            if r > 110 and r > g + 60 and r > b + 60:
                red += 1
    return red >= 0.8 * samples


def one_run(program, index, output_root, extra):
    home = tempfile.mkdtemp(prefix='nrv-home-')
    output = os.path.join(output_root, 'run%02d' % index)
    os.makedirs(output, exist_ok=True)
    with open(os.path.join(output, 'stdout.txt'), 'w') as log:
        status = subprocess.call([program, '--home', home, '--output', output] + extra, stdout=log,
                                 stderr=subprocess.STDOUT)
    pictures = sorted(glob.glob(os.path.join(output, '[0-9][0-9]*.png')))
    fourth = [p for p in pictures if os.path.basename(p).startswith('04')]
    shown = bool(fourth) and has_banner(fourth[0])
    digest = hashlib.sha256()
    for picture in pictures:
        number = int(os.path.basename(picture)[:2])
        if 2 <= number <= 11:
            digest.update(os.path.basename(picture).encode())
            digest.update(open(picture, 'rb').read())
    return index, status, shown, fourth[0] if fourth else None, digest.hexdigest()[:12]


def main():
    program, runs, output_root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    extra = sys.argv[4:]
    os.makedirs(output_root, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda i: one_run(program, i, output_root, extra), range(1, runs + 1)))
    for index, status, shown, picture, digest in results:
        print('run %02d  exit %d  picture 04 %s  pictures 02-11 %s  %s' %
              (index, status, 'banner' if shown else 'NO BANNER', digest, picture or '(no picture 04)'))
    with_banner = sum(1 for r in results if r[2])
    digests = {r[4] for r in results}
    print('%d of %d runs show the banner in picture 04; %d distinct set(s) of pictures 02-11'
          % (with_banner, runs, len(digests)))
    return 0 if with_banner == runs else 1


if __name__ == '__main__':
    sys.exit(main())
