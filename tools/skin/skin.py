"""Draws every bitmap of the skin from its description (UI/res/skin.json)."""

import functools

import glyphs
from raster import (Canvas, Circle, Intersection, Outline, Radial, RoundRect, Stroke, Union,
                    Vertical, hex_colour, mix)

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def grey(colour, amount):
    lum = 0.3 * colour[0] + 0.59 * colour[1] + 0.11 * colour[2]
    return mix(colour, (lum, lum, lum), amount)


class Skin:
    def __init__(self, desc):
        self.desc = desc
        self.pal = {name: hex_colour(value) for name, value in desc["palette"].items()}
        self.shell = desc["shell"]
        self.width, self.height = self.shell["size"]

    # ---- shared pieces ------------------------------------------------------------------

    def shell_paint(self, dx=0, dy=0):
        """The body's gradient in the coordinates of a bitmap placed at (dx, dy) on the main window."""
        return Vertical(-dy, self.height - dy, [(0.0, self.pal["shell_top"]), (1.0, self.pal["shell_bottom"])])

    def shell_at(self, y):
        return self.shell_paint()(0, y)

    def colour(self, name_or_y):
        if isinstance(name_or_y, str):
            return self.pal[name_or_y]
        return self.shell_at(name_or_y)

    def emblem(self, canvas, cx, cy, r):
        """The product's mark: a blue disc with a white receiver."""
        disc = Circle(cx, cy, r)
        canvas.fill(disc, (0x2B, 0x3F, 0x8F))
        canvas.fill(Circle(cx, cy, r - max(1.0, r * 0.06)),
                    Vertical(cy - r, cy + r, [(0.0, (0x7A, 0xA2, 0xF5)), (1.0, (0x35, 0x59, 0xC9))]))
        canvas.fill(Circle(cx, cy - r * 0.28, r * 0.62),
                    Radial(cx, cy - r * 0.45, r * 0.7, [(0.0, WHITE), (1.0, (0x7A, 0xA2, 0xF5))]), opacity=0.18)
        size = r * 1.18
        canvas.fill(glyphs.glyph("handset", cx - size / 2, cy - size / 2, size), WHITE)

    # ---- windows ------------------------------------------------------------------------

    def main_outline(self):
        return RoundRect(0, 0, self.width, self.height, self.shell["radius"])

    @functools.lru_cache(maxsize=None)
    def draw_shell(self):
        w, h, r = self.width, self.height, self.shell["radius"]
        c = Canvas(w, h, self.pal["shell_edge"])
        body = self.main_outline()
        c.fill(body, self.pal["shell_edge"])
        c.fill(RoundRect(1, 1, w - 1, h - 1, r - 1), self.shell_paint())
        rim = Vertical(0, h, [(0.0, self.pal["shell_rim"]), (0.5, self.shell_at(h / 2)), (1.0, self.shell_at(h))])
        c.fill(Outline(RoundRect(1, 1, w - 1, h - 1, r - 1), 1.0), rim)

        x0, y0, x1, y1 = self.shell["screen"]
        sr = self.shell["screen_radius"]
        c.fill(RoundRect(x0 - 1, y0 - 1, x1 + 1, y1 + 2, sr + 1), self.pal["shell_edge"], opacity=0.55)
        c.fill(RoundRect(x0, y0, x1, y1, sr), self.pal["screen_edge"])
        inner = RoundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, sr - 1)
        c.fill(inner, self.pal["screen"])
        bx0, by0, bx1, by1 = self.shell["band"]
        c.fill(Intersection(inner, RoundRect(bx0, by0, bx1, by1, 0)), self.pal["screen_band"])
        c.fill(Stroke([(x0 + 1, by1 + 0.5), (x1 - 1, by1 + 0.5)], 1.0), self.pal["screen_edge"], opacity=0.5)
        c.fill(Stroke([(x0 + sr, y0 + 1.5), (x1 - sr, y0 + 1.5)], 1.0), WHITE, opacity=0.6)

        gy = self.shell["deck_groove"]
        c.fill(Stroke([(14, gy + 0.5), (w - 14, gy + 0.5)], 1.0), self.pal["shell_edge"], opacity=0.7)
        c.fill(Stroke([(14, gy + 1.5), (w - 14, gy + 1.5)], 1.0), self.pal["shell_rim"], opacity=0.35)
        return c

    def draw_shell_shape(self):
        c = self.draw_shell().copy()
        c.key_outside(self.main_outline(), MAGENTA, self.pal["shell_edge"])
        return c

    def keypad_outline(self, side, w, h):
        r = self.shell["radius"]
        rounded = RoundRect(0, 0, w, h, r)
        square = RoundRect(0, 0, r + 1, h, 0) if side == "right" else RoundRect(w - r - 1, 0, w, h, 0)
        return Union([rounded, square])

    @functools.lru_cache(maxsize=None)
    def draw_keypad(self, side, w, h):
        top = self.shell["keypad_top"]
        c = Canvas(w, h, self.pal["shell_edge"])
        outline = self.keypad_outline(side, w, h)
        c.fill(outline, self.pal["shell_edge"])
        inner = Union([RoundRect(1, 1, w - 1, h - 1, self.shell["radius"] - 1),
                       RoundRect(1, 1, self.shell["radius"] + 1, h - 1, 0) if side == "right"
                       else RoundRect(w - self.shell["radius"] - 1, 1, w - 1, h - 1, 0)])
        c.fill(inner, self.shell_paint(0, top))
        c.fill(Outline(inner, 1.0), self.pal["shell_rim"], opacity=0.45)
        c.fill(RoundRect(12, 9, w - 11, h - 11, 9), self.pal["shell_edge"], opacity=0.6)
        c.fill(RoundRect(13, 10, w - 12, h - 12, 8), self.pal["plate"])
        c.fill(Stroke([(20, h - 10.5), (w - 19, h - 10.5)], 1.0), self.pal["shell_rim"], opacity=0.4)
        return c

    def draw_keypad_shape(self, side, w, h):
        c = self.draw_keypad(side, w, h).copy()
        c.key_outside(self.keypad_outline(side, w, h), BLACK, self.pal["shell_edge"])
        return c

    def draw_tree_background(self, w, h):
        c = Canvas(w, h, self.pal["screen"])
        size = 62
        c.fill(glyphs.glyph("handset", w - size - 10, h - size - 12, size), self.pal["accent_light"], opacity=0.12)
        return c

    def draw_logo(self, w, h, at):
        c = Canvas(w, h)
        c.fill_all(self.shell_paint(*at))
        r = 17
        self.emblem(c, 4 + r, h / 2, r)
        height = 22
        x = 4 + 2 * r + 8
        word = "quillora"
        top = h / 2 - height * 0.62
        c.fill(glyphs.text(word, x + 0.6, top + 1.0, height, 2.6), self.pal["shell_edge"], opacity=0.6)
        c.fill(glyphs.text(word, x, top, height, 2.6), self.pal["ink_light"])
        return c

    def draw_watermark(self, w, h):
        c = Canvas(w, h)
        c.fill_all(Vertical(0, h, [(0.0, self.pal["shell_top"]), (1.0, self.pal["shell_bottom"])]))
        cx, cy, r = w / 2, h * 0.36, 34
        for k, opacity in ((1.55, 0.22), (2.05, 0.14), (2.55, 0.08)):
            c.fill(Outline(Circle(cx, cy, r * k), 1.6), self.pal["accent_light"], opacity=opacity)
        self.emblem(c, cx, cy, r)
        height = 24
        width = glyphs.text_width("quillora", height)
        c.fill(glyphs.text("quillora", (w - width) / 2, h * 0.62, height, 2.8), self.pal["ink_light"])
        return c

    def draw_header(self, w, h):
        c = Canvas(w, h, WHITE)
        self.emblem(c, w / 2, h / 2, min(w, h) / 2 - 4)
        return c

    def draw_tile(self, w, h):
        c = Canvas(w, h, self.shell_at(self.height / 2))
        return c

    def draw_label(self, w, h, fill):
        return Canvas(w, h, self.pal[fill])

    # ---- controls -----------------------------------------------------------------------

    def face_colours(self, style_name, state_name):
        style = self.desc["face_styles"][style_name]
        state = self.desc["face_states"][state_name]
        top, bottom, border = (hex_colour(style[k]) for k in ("top", "bottom", "border"))
        ink = hex_colour(style["ink"])
        ink2 = hex_colour(style.get("ink2", style["ink"]))
        override = self.desc.get("pressed_styles", {}).get(style_name)
        if state.get("flip") and override:
            top, bottom, border = (hex_colour(override[k]) for k in ("top", "bottom", "border"))
        elif state.get("flip"):
            d = state["darken"]
            top, bottom, border = (mix(col, BLACK, d) for col in (bottom, top, border))
        if "grey" in state:
            g, light = state["grey"], state["lighten"]
            top, bottom, border = (mix(grey(col, g), WHITE, light) for col in (top, bottom, border))
            mid = mix(top, bottom, 0.5)
            ink = mix(grey(ink, g), mid, state["fade"])
            ink2 = mix(grey(ink2, g), mid, state["fade"])
        return top, bottom, border, ink, ink2, state

    def draw_face_base(self, w, h, radius, top, bottom, border, state, backdrop):
        c = Canvas(w, h, backdrop)
        outline = RoundRect(0, 0, w, h, radius)
        c.fill(outline, border)
        inner = RoundRect(1, 1, w - 1, h - 1, radius - 1)
        c.fill(inner, Vertical(1, h - 1, [(0.0, top), (1.0, bottom)]))
        if state.get("flip"):
            c.fill(Stroke([(radius, 1.5), (w - radius, 1.5)], 1.0), BLACK, opacity=0.18)
        else:
            c.fill(Stroke([(radius, 1.5), (w - radius, 1.5)], 1.0), WHITE, opacity=0.5)
        return c, outline

    def draw_face(self, item):
        w, h = item["size"]
        top, bottom, border, ink, _, state = self.face_colours(item["style"], item["state"])
        backdrop = self.colour(item["backdrop"])
        c, outline = self.draw_face_base(w, h, item["radius"], top, bottom, border, state, backdrop)
        shift = state.get("shift", 0)
        size = item["glyph_size"]
        if "second_glyph" in item:
            gx = (w - size) / 2 + shift
            c.fill(glyphs.glyph(item["glyph"], gx, h / 2 - size - 3 + shift, size), ink)
            c.fill(glyphs.glyph(item["second_glyph"], gx, h / 2 + 5 + shift, size), ink)
        else:
            gx, gy = (w - size) / 2 + shift, (h - size) / 2 + shift
            c.fill(glyphs.glyph(item["glyph"], gx, gy, size), ink)
        if state.get("mark") == "slash":
            gx, gy = (w - size) / 2 + shift, (h - size) / 2 + shift
            mid = mix(top, bottom, 0.5)
            c.fill(Stroke([(gx + size * 0.08, gy + size * 0.08), (gx + size * 0.92, gy + size * 0.92)],
                          max(3.0, size * 0.3)), mid)
            c.fill(glyphs.glyph("slash", gx, gy, size), self.pal["muted"])
        c.key_outside(outline, MAGENTA, backdrop)
        return c

    def draw_key(self, item):
        w, h = item["size"]
        top, bottom, border, ink, ink2, state = self.face_colours("key", item["state"])
        backdrop = self.pal["plate"]
        c, outline = self.draw_face_base(w, h, item["radius"], top, bottom, border, state, backdrop)
        shift = state.get("shift", 0)
        digit_h = 11
        dw = glyphs.text_width(item["digit"], digit_h)
        c.fill(glyphs.text(item["digit"], (w - dw) / 2 + shift, 4 + shift, digit_h, 1.9), ink)
        if item["letters"]:
            lh = 5
            lw = glyphs.text_width(item["letters"], lh, spacing=0.3)
            c.fill(glyphs.text(item["letters"], (w - lw) / 2 + shift, 18 + shift, lh, 1.05, spacing=0.3), ink2)
        c.key_outside(outline, MAGENTA, backdrop)
        return c

    def draw_menu(self, w, h, is_open):
        band = self.pal["screen_band"]
        top, bottom, border, ink, _, state = self.face_colours("key", "pressed" if is_open else "normal")
        c, outline = self.draw_face_base(w, h - 4, 4, top, bottom, border, state, band)
        full = Canvas(w, h, band)
        full.paste(c, 0, 2)
        split = w - 16
        full.fill(Stroke([(split + 0.5, 6), (split + 0.5, h - 6)], 1.0), border, opacity=0.6)
        shift = state.get("shift", 0)
        full.fill(glyphs.glyph("menu", 6 + shift, h / 2 - 6 + shift, 12), ink)
        full.fill(glyphs.glyph("chevron_up" if is_open else "chevron_down", split + 2 + shift,
                               h / 2 - 6 + shift, 12), ink)
        return full

    def draw_slider_track(self, w, h, at_y):
        c = Canvas(w, h)
        c.fill_all(self.shell_paint(0, at_y))
        c.fill(RoundRect(2, h / 2 - 2, w - 2, h / 2 + 1, 1.5), self.pal["shell_edge"])
        c.fill(Stroke([(3, h / 2 + 1.5), (w - 3, h / 2 + 1.5)], 1.0), self.pal["shell_rim"], opacity=0.5)
        return c

    def draw_slider_thumb(self, w, h, at_y):
        c = Canvas(w, h)
        c.fill_all(self.shell_paint(0, at_y))
        c.fill(RoundRect(0, 0, w, h, 2), self.pal["shell_edge"])
        c.fill(RoundRect(1, 1, w - 1, h - 1, 1.2), Vertical(1, h - 1, [(0.0, (0xF6, 0xF7, 0xFC)), (1.0, (0xB9, 0xC1, 0xDB))]))
        return c

    def draw_buddy(self, item):
        w, h = item["size"]
        backdrop = self.pal["screen"]
        c = Canvas(w, h, backdrop)
        size = h - 1
        shape = glyphs.glyph(item["glyph"], (w - size) / 2, 1, size)
        c.fill(shape, self.pal[item["colour"]])
        mask = shape
        if "dot" in item:
            dot = Circle(w / 2 + size * 0.38, h - 4, 3.2)
            c.fill(Circle(w / 2 + size * 0.38, h - 4, 3.2), WHITE)
            c.fill(Circle(w / 2 + size * 0.38, h - 4, 2.3), self.pal[item["dot"]])
            mask = Union([shape, dot])
        c.key_outside(mask, BLACK, backdrop)
        return c

    # ---- dispatch -----------------------------------------------------------------------

    def draw(self, item):
        kind = item["kind"]
        w, h = item["size"]
        if kind == "shell":
            return self.draw_shell()
        if kind == "shell_shape":
            return self.draw_shell_shape()
        if kind == "keypad":
            return self.draw_keypad(item["side"], w, h)
        if kind == "keypad_shape":
            return self.draw_keypad_shape(item["side"], w, h)
        if kind == "tree_background":
            return self.draw_tree_background(w, h)
        if kind == "logo":
            return self.draw_logo(w, h, item["at"])
        if kind == "label":
            return self.draw_label(w, h, item["fill"])
        if kind == "menu":
            return self.draw_menu(w, h, item["open"])
        if kind == "slider_track":
            return self.draw_slider_track(w, h, item["at_y"])
        if kind == "slider_thumb":
            return self.draw_slider_thumb(w, h, item["at_y"])
        if kind == "face":
            return self.draw_face(item)
        if kind == "key":
            return self.draw_key(item)
        if kind == "buddy":
            return self.draw_buddy(item)
        if kind == "watermark":
            return self.draw_watermark(w, h)
        if kind == "header":
            return self.draw_header(w, h)
        if kind == "tile":
            return self.draw_tile(w, h)
        raise ValueError("unknown bitmap kind " + kind)

    def draw_icon(self, size):
        """The program's icon at one size, as rows of (r, g, b, a)."""
        c = Canvas(size, size, (0x35, 0x59, 0xC9))
        r = size / 2 - 0.5
        self.emblem(c, size / 2, size / 2, r)
        disc = Circle(size / 2, size / 2, r)
        rows = c.rows()
        out = []
        for y in range(size):
            line = []
            for x in range(size):
                a = max(0.0, min(1.0, 0.5 - disc.sdf(x + 0.5, y + 0.5)))
                line.append(rows[y][x] + (int(round(a * 255)),))
            out.append(line)
        return out
