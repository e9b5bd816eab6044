"""Glyphs of the skin as vector shapes, and a stroke font for the key faces and the logo.

Every glyph is drawn into a box (x, y, size): a square whose coordinates run from 0 to 1, so
one definition serves every size. Stroke widths are given in the box's units but never fall
below a pixel, so small glyphs stay readable.
"""

from raster import (Circle, Difference, Ellipse, Grown, Intersection, Polygon, RoundRect,
                    Rotated, Stroke, Union, arc)


class Box:
    def __init__(self, x, y, size):
        self.x, self.y, self.size = x, y, size

    def p(self, u, v):
        return (self.x + u * self.size, self.y + v * self.size)

    def pts(self, points):
        return [self.p(u, v) for u, v in points]

    def w(self, width, minimum=1.0):
        return max(minimum, width * self.size)


def hangup(b):
    """A receiver lying with its ear and mouth pieces down: the sign for ending a call."""
    handle = Stroke(b.pts(arc(0.5, 1.0, 0.45, 0.58, 208, 332, 20)), b.w(0.15))
    ear = Stroke(b.pts([(0.08, 0.62), (0.13, 0.8)]), b.w(0.27))
    mouth = Stroke(b.pts([(0.92, 0.62), (0.87, 0.8)]), b.w(0.27))
    return Union([handle, ear, mouth])


def handset(b):
    """The receiver lifted and tilted: the sign for calling."""
    cx, cy = b.p(0.5, 0.5)
    return Rotated(hangup(Box(b.x - 0.06 * b.size, b.y - 0.1 * b.size, b.size)), 225, cx, cy)


def backspace(b):
    """A key cap pointing left with a cross: clears the number."""
    body = Polygon(b.pts([(0.02, 0.5), (0.30, 0.18), (0.98, 0.18), (0.98, 0.82), (0.30, 0.82)]))
    inner = Polygon(b.pts([(0.14, 0.5), (0.35, 0.28), (0.88, 0.28), (0.88, 0.72), (0.35, 0.72)]))
    ring = Difference(body, inner)
    cross = Union([Stroke(b.pts([(0.47, 0.38), (0.71, 0.62)]), b.w(0.09)),
                   Stroke(b.pts([(0.71, 0.38), (0.47, 0.62)]), b.w(0.09))])
    return Union([ring, cross])


def microphone(b):
    capsule = RoundRect(*b.p(0.36, 0.04), *b.p(0.64, 0.58), 0.14 * b.size)
    holder = Stroke(b.pts(arc(0.5, 0.42, 0.25, 0.25, 0, 180, 12)), b.w(0.09))
    stem = Stroke(b.pts([(0.5, 0.68), (0.5, 0.88)]), b.w(0.09))
    foot = Stroke(b.pts([(0.32, 0.9), (0.68, 0.9)]), b.w(0.09))
    return Union([capsule, holder, stem, foot])


def speaker(b):
    cone = Polygon(b.pts([(0.08, 0.36), (0.26, 0.36), (0.50, 0.14), (0.50, 0.86), (0.26, 0.64),
                          (0.08, 0.64)]))
    wave1 = Stroke(b.pts(arc(0.50, 0.5, 0.18, 0.2, -50, 50, 8)), b.w(0.08))
    wave2 = Stroke(b.pts(arc(0.50, 0.5, 0.36, 0.38, -52, 52, 10)), b.w(0.08))
    return Union([cone, wave1, wave2])


def slash(b):
    return Stroke(b.pts([(0.12, 0.12), (0.88, 0.88)]), b.w(0.12))


def keypad(b):
    dots = [Circle(*b.p(0.2 + 0.3 * c, 0.12 + 0.25 * r), 0.085 * b.size)
            for r in range(3) for c in range(3)]
    dots.append(Circle(*b.p(0.5, 0.87), 0.085 * b.size))
    return Union(dots)


def chevron_right(b):
    return Stroke(b.pts([(0.36, 0.18), (0.66, 0.5), (0.36, 0.82)]), b.w(0.13))


def chevron_left(b):
    return Stroke(b.pts([(0.64, 0.18), (0.34, 0.5), (0.64, 0.82)]), b.w(0.13))


def chevron_down(b):
    return Stroke(b.pts([(0.2, 0.36), (0.5, 0.64), (0.8, 0.36)]), b.w(0.12))


def chevron_up(b):
    return Stroke(b.pts([(0.2, 0.64), (0.5, 0.36), (0.8, 0.64)]), b.w(0.12))


def close(b):
    return Union([Stroke(b.pts([(0.22, 0.22), (0.78, 0.78)]), b.w(0.13)),
                  Stroke(b.pts([(0.78, 0.22), (0.22, 0.78)]), b.w(0.13))])


def minimise(b):
    return Stroke(b.pts([(0.2, 0.74), (0.8, 0.74)]), b.w(0.14))


def menu(b):
    return Union([Stroke(b.pts([(0.12, y), (0.88, y)]), b.w(0.11)) for y in (0.24, 0.5, 0.76)])


def person(b):
    head = Circle(*b.p(0.5, 0.30), 0.21 * b.size)
    shoulders = Intersection(Ellipse(*b.p(0.5, 1.02), 0.40 * b.size, 0.42 * b.size),
                             RoundRect(*b.p(0.0, 0.0), *b.p(1.0, 0.96), 0))
    return Union([head, shoulders])


def group(b):
    back = person(Box(b.x + 0.34 * b.size, b.y - 0.02 * b.size, b.size * 0.86))
    front = person(Box(b.x - 0.16 * b.size, b.y + 0.04 * b.size, b.size * 0.96))
    return Union([Difference(back, Grown(front, b.w(0.1))), front])


GLYPHS = {
    "handset": handset, "hangup": hangup, "backspace": backspace, "microphone": microphone,
    "speaker": speaker, "slash": slash, "keypad": keypad, "chevron_right": chevron_right,
    "chevron_left": chevron_left, "chevron_down": chevron_down, "chevron_up": chevron_up,
    "close": close, "minimise": minimise, "menu": menu, "person": person, "group": group,
}


def glyph(name, x, y, size):
    return GLYPHS[name](Box(x, y, size))


# ---- stroke font --------------------------------------------------------------------------
# Each character: (advance width, strokes). Capitals and digits stand between y = 0 (top) and
# y = 1 (baseline); small letters have their x-height at 0.46 and descend to 1.3.

def _full(cx, cy, rx, ry):
    return arc(cx, cy, rx, ry, 0, 360, 28)


FONT = {
    "0": (0.6, [_full(0.3, 0.5, 0.27, 0.5)]),
    "1": (0.42, [[(0.06, 0.22), (0.3, 0.02), (0.3, 1.0)]]),
    "2": (0.6, [arc(0.3, 0.27, 0.26, 0.25, 195, 380, 14) + [(0.04, 1.0), (0.58, 1.0)]]),
    "3": (0.6, [arc(0.28, 0.26, 0.25, 0.24, -160, 90, 16), arc(0.28, 0.75, 0.28, 0.25, -90, 160, 16)]),
    "4": (0.62, [[(0.46, 1.0), (0.46, 0.0), (0.02, 0.68), (0.6, 0.68)]]),
    "5": (0.6, [[(0.54, 0.02), (0.1, 0.02), (0.07, 0.5)], arc(0.3, 0.68, 0.28, 0.31, -145, 150, 16)]),
    "6": (0.6, [arc(0.33, 0.55, 0.29, 0.53, -72, -190, 12), _full(0.31, 0.72, 0.27, 0.28)]),
    "7": (0.6, [[(0.02, 0.02), (0.58, 0.02), (0.2, 1.0)]]),
    "8": (0.6, [_full(0.3, 0.26, 0.22, 0.24), _full(0.3, 0.74, 0.27, 0.26)]),
    "9": (0.6, [_full(0.29, 0.28, 0.27, 0.28), arc(0.27, 0.45, 0.29, 0.55, -10, 115, 12)]),
    "*": (0.6, [[(0.3, 0.2), (0.3, 0.8)], [(0.04, 0.35), (0.56, 0.65)], [(0.04, 0.65), (0.56, 0.35)]]),
    "#": (0.64, [[(0.24, 0.08), (0.16, 0.92)], [(0.48, 0.08), (0.4, 0.92)],
                 [(0.04, 0.34), (0.62, 0.34)], [(0.02, 0.66), (0.6, 0.66)]]),
    "+": (0.6, [[(0.3, 0.2), (0.3, 0.8)], [(0.02, 0.5), (0.58, 0.5)]]),
    "A": (0.62, [[(0.0, 1.0), (0.31, 0.0), (0.62, 1.0)], [(0.11, 0.66), (0.51, 0.66)]]),
    "B": (0.6, [[(0.05, 0.49), (0.05, 0.0), (0.33, 0.0)] + arc(0.33, 0.245, 0.21, 0.245, -90, 90, 10)
                + [(0.05, 0.49), (0.36, 0.49)] + arc(0.36, 0.745, 0.22, 0.255, -90, 90, 10)
                + [(0.05, 1.0), (0.05, 0.49)]]),
    "C": (0.64, [arc(0.34, 0.5, 0.31, 0.5, -48, -312, 20)]),
    "D": (0.62, [[(0.25, 1.0), (0.05, 1.0), (0.05, 0.0), (0.25, 0.0)] + arc(0.25, 0.5, 0.33, 0.5, -90, 90, 16)]),
    "E": (0.56, [[(0.54, 0.0), (0.05, 0.0), (0.05, 1.0), (0.54, 1.0)], [(0.05, 0.5), (0.44, 0.5)]]),
    "F": (0.54, [[(0.54, 0.0), (0.05, 0.0), (0.05, 1.0)], [(0.05, 0.5), (0.44, 0.5)]]),
    "G": (0.66, [arc(0.34, 0.5, 0.31, 0.5, -48, -330, 20) + [(0.63, 0.54), (0.38, 0.54)]]),
    "H": (0.6, [[(0.05, 0.0), (0.05, 1.0)], [(0.55, 0.0), (0.55, 1.0)], [(0.05, 0.5), (0.55, 0.5)]]),
    "I": (0.2, [[(0.1, 0.0), (0.1, 1.0)]]),
    "J": (0.52, [[(0.46, 0.0), (0.46, 0.7)] + arc(0.26, 0.7, 0.2, 0.3, 0, 180, 10)]),
    "K": (0.6, [[(0.05, 0.0), (0.05, 1.0)], [(0.56, 0.0), (0.05, 0.62)], [(0.22, 0.42), (0.58, 1.0)]]),
    "L": (0.52, [[(0.05, 0.0), (0.05, 1.0), (0.52, 1.0)]]),
    "M": (0.72, [[(0.04, 1.0), (0.06, 0.0), (0.36, 0.7), (0.66, 0.0), (0.68, 1.0)]]),
    "N": (0.62, [[(0.05, 1.0), (0.05, 0.0), (0.56, 1.0), (0.56, 0.0)]]),
    "O": (0.68, [_full(0.34, 0.5, 0.31, 0.5)]),
    "P": (0.58, [[(0.05, 1.0), (0.05, 0.0), (0.33, 0.0)] + arc(0.33, 0.26, 0.22, 0.26, -90, 90, 10)
                 + [(0.05, 0.52)]]),
    "Q": (0.68, [_full(0.34, 0.5, 0.31, 0.5), [(0.4, 0.68), (0.68, 1.02)]]),
    "R": (0.6, [[(0.05, 1.0), (0.05, 0.0), (0.33, 0.0)] + arc(0.33, 0.26, 0.22, 0.26, -90, 90, 10)
                + [(0.05, 0.52)], [(0.3, 0.52), (0.58, 1.0)]]),
    "S": (0.6, [arc(0.3, 0.255, 0.25, 0.245, -20, -270, 14) + arc(0.3, 0.75, 0.27, 0.25, -90, 160, 14)]),
    "T": (0.6, [[(0.0, 0.0), (0.6, 0.0)], [(0.3, 0.0), (0.3, 1.0)]]),
    "U": (0.6, [[(0.05, 0.0), (0.05, 0.7)] + arc(0.3, 0.7, 0.25, 0.3, 180, 0, 12) + [(0.55, 0.0)]]),
    "V": (0.62, [[(0.0, 0.0), (0.31, 1.0), (0.62, 0.0)]]),
    "W": (0.78, [[(0.0, 0.0), (0.19, 1.0), (0.39, 0.25), (0.59, 1.0), (0.78, 0.0)]]),
    "X": (0.6, [[(0.02, 0.0), (0.58, 1.0)], [(0.58, 0.0), (0.02, 1.0)]]),
    "Y": (0.6, [[(0.0, 0.0), (0.3, 0.5), (0.6, 0.0)], [(0.3, 0.5), (0.3, 1.0)]]),
    "Z": (0.58, [[(0.03, 0.0), (0.56, 0.0), (0.03, 1.0), (0.56, 1.0)]]),
    "q": (0.56, [_full(0.27, 0.73, 0.24, 0.27), [(0.51, 0.46), (0.51, 1.3)]]),
    "u": (0.54, [[(0.05, 0.46), (0.05, 0.78)] + arc(0.27, 0.78, 0.22, 0.22, 180, 0, 10) + [(0.49, 0.46)],
                 [(0.49, 0.46), (0.49, 1.0)]]),
    "i": (0.16, [[(0.08, 0.46), (0.08, 1.0)], [(0.08, 0.2)]]),
    "l": (0.16, [[(0.08, 0.0), (0.08, 1.0)]]),
    "o": (0.54, [_full(0.27, 0.73, 0.24, 0.27)]),
    "r": (0.38, [[(0.05, 0.46), (0.05, 1.0)], arc(0.3, 0.74, 0.25, 0.27, 180, 285, 8)]),
    "a": (0.54, [_full(0.25, 0.73, 0.22, 0.27), [(0.49, 0.46), (0.49, 1.0)]]),
}


def text_width(text, height, spacing=0.16):
    return sum(FONT[ch][0] for ch in text) * height + spacing * height * max(0, len(text) - 1)


def text(text_, x, y, height, stroke, spacing=0.16):
    """The strokes of a text whose capitals stand height pixels tall with their top at y."""
    shapes = []
    for ch in text_:
        advance, strokes = FONT[ch]
        for line in strokes:
            shapes.append(Stroke([(x + u * height, y + v * height) for u, v in line], stroke))
        x += (advance + spacing) * height
    return Union(shapes)

