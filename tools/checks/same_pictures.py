#!/usr/bin/env python3
"""Compares the numbered pictures of two runs pixel for pixel below the status bar.

Usage: same_pictures.py REFERENCE_RUN OTHER_RUN [NUMBERS] [--below ROWS] [--leave-out X0,Y0,X1,Y1]...

NUMBERS picks pictures by their number ("23,29-32"); without it every picture of the reference is
compared. ROWS (default 40: the status bar at scale 2) are left out at the top of each picture, since
the status bar shows the clock. Each --leave-out rectangle (pixels, ends included) is left out too:
the header's age ("As of now", "Updated 2 min ago") reads as late as the run was. Prints one line a picture that differs, with how many pixels differ
and the rectangle they lie in, then how many pictures each run holds. Exit 0 when the runs hold as
many pictures and every one compared is the same.
"""
import glob, os, re, sys

from banner_runs import read_png


def numbered(folder):
    pictures = {}
    for path in glob.glob(os.path.join(folder, '[0-9][0-9]-*.png')):
        pictures[int(os.path.basename(path)[:2])] = path
    return pictures


def parse_numbers(text):
    chosen = set()
    for part in text.split(','):
        low, _, high = part.partition('-')
        chosen.update(range(int(low), int(high or low) + 1))
    return chosen


def difference(first, second, below, leftOut=()):
    """None when the pictures are the same below `below` rows and outside the `leftOut` rectangles,
    else (pixels, (x0, y0, x1, y1))."""
    w1, h1, c1, rows1 = read_png(first)
    w2, h2, c2, rows2 = read_png(second)
    if (w1, h1, c1) != (w2, h2, c2):
        return (w1 * h1, (0, 0, w1, h1))
    count, box = 0, None
    for y in range(below, h1):
        a, b = rows1[y], rows2[y]
        if a == b:
            continue
        for x in range(w1):
            if a[x * c1:(x + 1) * c1] != b[x * c1:(x + 1) * c1]:
                if any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in leftOut):
                    continue
                count += 1
                box = (x, y, x, y) if box is None else (
                    min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return None if count == 0 else (count, box)


def main(argv):
    below = 40
    if '--below' in argv:
        at = argv.index('--below')
        below = int(argv[at + 1])
        del argv[at:at + 2]
    leftOut = []
    while '--leave-out' in argv:
        at = argv.index('--leave-out')
        leftOut.append(tuple(int(v) for v in argv[at + 1].split(',')))
        del argv[at:at + 2]
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    reference, other = numbered(argv[1]), numbered(argv[2])
    chosen = parse_numbers(argv[3]) if len(argv) == 4 else set(reference)
    same = len(reference) == len(other)
    for number in sorted(chosen):
        if number not in reference or number not in other:
            print('%02d: missing in %s' % (number, argv[1] if number not in reference else argv[2]))
            same = False
            continue
        name = os.path.basename(reference[number])
        if os.path.basename(other[number]) != name:
            print('%02d: %s against %s' % (number, name, os.path.basename(other[number])))
            same = False
            continue
        found = difference(reference[number], other[number], below, leftOut)
        if found:
            print('%s: %d pixels differ within %s' % (name, found[0], found[1]))
            same = False
    print('pictures: %d and %d; %s' % (len(reference), len(other), 'same' if same else 'different'))
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
