"""A small anti-aliased rasteriser: shapes are signed distance functions, paints are colours or gradients.

A pixel's coverage is 0.5 minus the shape's signed distance at the pixel centre, clamped to 0..1;
this gives one-pixel soft edges without supersampling.
"""

import math


def hex_colour(text):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16))


def mix(a, b, t):
    """a where t is 0, b where t is 1."""
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


# ---- shapes -------------------------------------------------------------------------------

class Shape:
    def sdf(self, x, y):
        raise NotImplementedError

    def bbox(self):
        """(x0, y0, x1, y1) that holds every point with sdf < 1."""
        raise NotImplementedError



class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)

    def sdf(self, x, y):
        cx, cy = (self.x0 + self.x1) / 2, (self.y0 + self.y1) / 2
        hx, hy = (self.x1 - self.x0) / 2 - self.r, (self.y1 - self.y0) / 2 - self.r
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - self.r

    def bbox(self):
        return (self.x0 - 1, self.y0 - 1, self.x1 + 1, self.y1 + 1)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def sdf(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r

    def bbox(self):
        return (self.cx - self.r - 1, self.cy - self.r - 1, self.cx + self.r + 1, self.cy + self.r + 1)


class Ellipse(Shape):
    """An axis-aligned ellipse; its distance is approximate but exact enough for edges."""

    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry

    def sdf(self, x, y):
        dx, dy = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        k = math.hypot(dx, dy)
        if k == 0.0:
            return -min(self.rx, self.ry)
        gx, gy = dx / self.rx, dy / self.ry
        return (k - 1.0) * k / math.hypot(gx, gy)

    def bbox(self):
        return (self.cx - self.rx - 1, self.cy - self.ry - 1, self.cx + self.rx + 1, self.cy + self.ry + 1)


def _segment_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    wx, wy = px - ax, py - ay
    length2 = vx * vx + vy * vy
    t = 0.0 if length2 == 0.0 else clamp01((wx * vx + wy * vy) / length2)
    return math.hypot(wx - vx * t, wy - vy * t)


class Stroke(Shape):
    """A polyline of the given width with round caps and joins."""

    def __init__(self, points, width):
        self.points = list(points)
        self.half = width / 2

    def sdf(self, x, y):
        pts = self.points
        if len(pts) == 1:
            return math.hypot(x - pts[0][0], y - pts[0][1]) - self.half
        best = min(_segment_distance(x, y, *pts[i], *pts[i + 1]) for i in range(len(pts) - 1))
        return best - self.half

    def bbox(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        h = self.half + 1
        return (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h)


class Polygon(Shape):
    def __init__(self, points):
        self.points = list(points)

    def sdf(self, x, y):
        pts = self.points
        n = len(pts)
        inside = False
        best = float("inf")
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            best = min(best, _segment_distance(x, y, ax, ay, bx, by))
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -best if inside else best

    def bbox(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1)


class Union(Shape):
    def __init__(self, shapes):
        self.shapes = list(shapes)

    def sdf(self, x, y):
        return min(s.sdf(x, y) for s in self.shapes)

    def bbox(self):
        boxes = [s.bbox() for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))


class Difference(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def sdf(self, x, y):
        return max(self.a.sdf(x, y), -self.b.sdf(x, y))

    def bbox(self):
        return self.a.bbox()


class Intersection(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def sdf(self, x, y):
        return max(self.a.sdf(x, y), self.b.sdf(x, y))

    def bbox(self):
        a, b = self.a.bbox(), self.b.bbox()
        return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


class Outline(Shape):
    """The band of the given width along a shape's edge, inside it."""

    def __init__(self, shape, width):
        self.shape, self.width = shape, width

    def sdf(self, x, y):
        d = self.shape.sdf(x, y)
        return max(d, -d - self.width)

    def bbox(self):
        return self.shape.bbox()


class Grown(Shape):
    """A shape made wider on every side by the given amount."""

    def __init__(self, shape, amount):
        self.shape, self.amount = shape, amount

    def sdf(self, x, y):
        return self.shape.sdf(x, y) - self.amount

    def bbox(self):
        b = self.shape.bbox()
        a = self.amount
        return (b[0] - a, b[1] - a, b[2] + a, b[3] + a)


class Rotated(Shape):
    """A shape turned by the given degrees (clockwise on screen) about a centre."""

    def __init__(self, shape, degrees, cx, cy):
        self.shape, self.cx, self.cy = shape, cx, cy
        a = math.radians(degrees)
        self.c, self.s = math.cos(a), math.sin(a)

    def sdf(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return self.shape.sdf(self.cx + dx * self.c + dy * self.s, self.cy - dx * self.s + dy * self.c)

    def bbox(self):
        x0, y0, x1, y1 = self.shape.bbox()
        r = max(math.hypot(px - self.cx, py - self.cy) for px in (x0, x1) for py in (y0, y1))
        return (self.cx - r, self.cy - r, self.cx + r, self.cy + r)


def arc(cx, cy, rx, ry, start_deg, end_deg, steps=16):
    """Points along an elliptic arc, angles in degrees, 0 = right, 90 = down."""
    out = []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


# ---- paints -------------------------------------------------------------------------------

class Vertical:
    """A vertical gradient through colour stops [(position 0..1, colour)] between y0 and y1."""

    def __init__(self, y0, y1, stops):
        self.y0, self.y1 = y0, y1
        self.stops = [(p, tuple(float(c) for c in col)) for p, col in stops]

    def __call__(self, x, y):
        t = clamp01((y - self.y0) / (self.y1 - self.y0)) if self.y1 != self.y0 else 0.0
        stops = self.stops
        if t <= stops[0][0]:
            return stops[0][1]
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1:
                return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 1.0)
        return stops[-1][1]


class Radial:
    """Colour by distance from a centre, through the same kind of stops."""

    def __init__(self, cx, cy, radius, stops):
        self.cx, self.cy = cx, cy
        self.inner = Vertical(0.0, radius, stops)

    def __call__(self, x, y):
        return self.inner(0.0, math.hypot(x - self.cx, y - self.cy))


def solid(colour):
    c = tuple(float(v) for v in colour)
    return lambda x, y: c


# ---- canvas -------------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height, background=(0, 0, 0)):
        self.width, self.height = width, height
        bg = tuple(float(v) for v in background)
        self.px = [[bg] * width for _ in range(height)]

    def copy(self):
        out = Canvas(self.width, self.height)
        out.px = [list(row) for row in self.px]
        return out

    def fill(self, shape, paint, opacity=1.0):
        """Paints the shape, blending each pixel by its coverage."""
        if not callable(paint):
            paint = solid(paint)
        x0, y0, x1, y1 = shape.bbox()
        for y in range(max(0, int(math.floor(y0))), min(self.height, int(math.ceil(y1)) + 1)):
            row = self.px[y]
            for x in range(max(0, int(math.floor(x0))), min(self.width, int(math.ceil(x1)) + 1)):
                cover = 0.5 - shape.sdf(x + 0.5, y + 0.5)
                if cover >= 1.0 and opacity == 1.0:
                    row[x] = paint(x + 0.5, y + 0.5)
                elif cover > 0.0:
                    row[x] = mix(row[x], paint(x + 0.5, y + 0.5), min(cover, 1.0) * opacity)

    def fill_all(self, paint):
        if not callable(paint):
            paint = solid(paint)
        for y in range(self.height):
            self.px[y] = [paint(x + 0.5, y + 0.5) for x in range(self.width)]

    def key_outside(self, shape, key, backdrop):
        """Makes pixels the shape covers less than half the key colour; edge pixels covered more
        than half are blended toward the backdrop that will show around them, never toward the key."""
        key = tuple(float(v) for v in key)
        backdrop = tuple(float(v) for v in backdrop)
        for y in range(self.height):
            row = self.px[y]
            for x in range(self.width):
                cover = clamp01(0.5 - shape.sdf(x + 0.5, y + 0.5))
                if cover < 0.5:
                    row[x] = key
                elif cover < 1.0:
                    row[x] = mix(backdrop, row[x], cover)

    def paste(self, other, dx, dy, skip=None):
        """Copies another canvas onto this one; pixels of colour skip are left out."""
        for y in range(other.height):
            ty = y + dy
            if 0 <= ty < self.height:
                for x in range(other.width):
                    tx = x + dx
                    if 0 <= tx < self.width:
                        p = other.px[y][x]
                        if skip is None or tuple(int(round(v)) for v in p) != skip:
                            self.px[ty][tx] = p

    def rows(self):
        """Pixels as integer (r, g, b) tuples, top row first."""
        return [[(int(r + 0.5), int(g + 0.5), int(b + 0.5)) for r, g, b in row] for row in self.px]

