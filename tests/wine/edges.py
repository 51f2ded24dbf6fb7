#!/usr/bin/env python3
"""Checks in a picture of the screen that every frame, field and list has its four edges.

    edges.py SCREEN.ppm PLACES

PLACES has one line per widget, "KIND NAME LEFT TOP RIGHT BOTTOM TITLE", its place on the screen
in the screen's pixels (fractions where the display scaling puts them), and for a frame the
height of its title, through which its top edge runs. An edge is there when, near where the
widget ends, a line of pixels runs along it in a colour unlike both the widget's inside and the
window's background. Prints one line per missing edge; status 1 when any is missing.
"""
import math
import sys

# How far, in pixels, an edge may lie from where the widget ends, and how much of its length
# it must cover (a frame's top edge is broken by its title, so there only its far end counts).
REACH = 3
COVER = 0.9
CORNER = 4


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or fields[3] != b'255':
        raise SystemExit(f'{path}: not an 8-bit binary PPM')
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


class Screen:
    def __init__(self, path):
        self.width, self.height, self.pixels = read_ppm(path)

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (-1000, -1000, -1000)
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])


def unlike(a, b):
    return sum(abs(p - q) for p, q in zip(a, b)) > 30


def commonest(colours):
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    return max(counts, key=counts.get)


def edge_found(points_of, lines, span, unlike_all):
    """points_of(line, t) gives the pixel at offset t along the line `line`."""
    for line in lines:
        hits = sum(1 for t in span if all(unlike(points_of(line, t), c) for c in unlike_all))
        if hits >= COVER * len(span):
            return True
    return False


def main():
    screen = Screen(sys.argv[1])
    with open(sys.argv[2], encoding='utf-8') as f:
        places = [line.split() for line in f if line.strip()]
    if not places:
        print('no widgets to check')
        return 1
    widgets = []
    for kind, name, *numbers in places:
        left, top, right, bottom, title = (float(n) for n in numbers)
        widgets.append((kind, name, left, top, right, bottom, title))
    # The window's background: the commonest colour where the widgets are.
    background = commonest([screen.at(x, y)
                            for x in range(math.floor(min(w[2] for w in widgets)), math.ceil(max(w[4] for w in widgets)), 3)
                            for y in range(math.floor(min(w[3] for w in widgets)), math.ceil(max(w[5] for w in widgets)), 3)])
    row = lambda y, x: screen.at(x, y)
    column = lambda x, y: screen.at(x, y)
    missing = []
    for kind, name, left, top, right, bottom, title in widgets:
        x0, y0 = math.floor(left), math.floor(top)
        x1, y1 = math.ceil(right) - 1, math.ceil(bottom) - 1
        title_end = y0 + math.ceil(title)
        across = range(x0 + CORNER, x1 - CORNER + 1)
        down = range(max(y0, title_end) + CORNER, y1 - CORNER + 1)
        # A frame's title breaks its top edge: there only the far end of the edge counts.
        top_span = range(x1 - (x1 - x0) // 5, x1 - CORNER + 1) if title else across
        near = lambda edge: range(edge - REACH, edge + REACH + 1)
        # The widget's inside: its commonest colour away from its edges.
        inside = commonest([screen.at(x, y)
                            for x in range(x0 + 2 * REACH + 2, x1 - 2 * REACH - 1, 2)
                            for y in range(max(y0, title_end) + 2 * REACH + 2, y1 - 2 * REACH - 1, 2)])
        colours = (inside, background)
        edges = {
            'top': edge_found(row, range(y0 - REACH, max(y0 + REACH, title_end) + 1), top_span, colours),
            'bottom': edge_found(row, near(y1), across, colours),
            'left': edge_found(column, near(x0), down, colours),
            'right': edge_found(column, near(x1), down, colours),
        }
        gone = [side for side, there in edges.items() if not there]
        if gone:
            missing.append(f'{kind} {name} ({left:g},{top:g})-({right:g},{bottom:g}): '
                           f'no {", ".join(gone)} edge')
    for text in missing:
        print(text)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
