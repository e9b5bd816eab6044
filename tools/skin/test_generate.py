"""Checks of the generated skin and sounds, read back with readers of the test's own.

The generator runs once into $QUILLORA_SKIN_TEST_OUT (or a temporary folder); the files and a
contact sheet of the skin stay there to be looked at.
"""

import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RES = os.path.join(ROOT, "UI", "res")

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)


def read_bmp(path):
    """(width, height, rows) of an uncompressed 24-bit bottom-up BMP; rows[y][x] = (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM", path
    offset = struct.unpack_from("<I", data, 10)[0]
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    assert bits == 24 and compression == 0 and height > 0, path
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        line = data[start:start + width * 3]
        rows.append([(line[3 * x + 2], line[3 * x + 1], line[3 * x]) for x in range(width)])
    return width, height, rows


def read_wave(path):
    with open(path, "rb") as f:
        data = f.read()
    riff, size, wave, fmt, fmt_len, tag, channels, rate, byte_rate, align, bits, data_id, data_len = \
        struct.unpack_from("<4sI4s4sIHHIIHH4sI", data, 0)
    assert (riff, wave, fmt, data_id) == (b"RIFF", b"WAVE", b"fmt ", b"data"), path
    samples = struct.unpack_from("<%dh" % (data_len // 2), data, 44)
    return {"size": size, "tag": tag, "channels": channels, "rate": rate, "byte_rate": byte_rate,
            "align": align, "bits": bits, "data_len": data_len, "samples": samples, "bytes": data}


def goertzel_power(samples, rate, frequency):
    w = 2 * math.pi * frequency / rate
    coeff = 2 * math.cos(w)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coeff * s1 * s2


def key_pixels(rows, key):
    return {(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p == key}


def reachable_from_border(pixels, width, height):
    """The key pixels that connect to the bitmap's edge through key pixels."""
    todo = [p for p in pixels if p[0] in (0, width - 1) or p[1] in (0, height - 1)]
    seen = set(todo)
    while todo:
        x, y = todo.pop()
        for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if n in pixels and n not in seen:
                seen.add(n)
                todo.append(n)
    return seen


def in_corner_boxes(p, width, height):
    """True when the pixel lies in one of the four corners a nine-part copy keeps unscaled."""
    x, y = p
    return (x < width // 4 or x >= width - width // 4) and (y < height // 4 or y >= height - height // 4)


def near(colour, key, distance):
    return max(abs(a - b) for a, b in zip(colour, key)) <= distance


def read_ids():
    ids = {}
    with open(os.path.join(RES, "resource.h"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*#define\s+(\w+)\s+(\d+)\b", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


class GeneratedSkin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = os.environ.get("QUILLORA_SKIN_TEST_OUT")
        if not out:
            cls._tmp = tempfile.TemporaryDirectory()
            out = cls._tmp.name
        cls.out = out
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"),
                        "--description", os.path.join(RES, "skin.json"),
                        "--header", os.path.join(RES, "resource.h"),
                        "--out", out, "--sheet", os.path.join(out, "contact_sheet.png")], check=True)
        with open(os.path.join(RES, "skin.json"), encoding="utf-8") as f:
            cls.desc = json.load(f)
        cls.files = {item["id"]: os.path.join(out, item["file"]) for item in cls.desc["bitmaps"]}
        cls.bitmaps = {name: read_bmp(path) for name, path in cls.files.items()}

    def bitmaps_of(self, *kinds):
        return [(item["id"], self.bitmaps[item["id"]]) for item in self.desc["bitmaps"] if item["kind"] in kinds]

    # ---- bitmaps ----------------------------------------------------------------------

    def test_bitmaps_have_the_sizes_the_windows_rely_on(self):
        required = {
            "IDB_MAIN_SHAPE": (225, 444), "IDB_MAIN_BACKGROUND": (225, 444),
            "IDB_KEYPAD_SHAPE_RIGHT": (170, 180), "IDB_KEYPAD_SHAPE_LEFT": (170, 180),
            "IDB_KEYPAD_BACKGROUND_RIGHT": (170, 180), "IDB_KEYPAD_BACKGROUND_LEFT": (170, 180),
            "IDB_BUDDY_BACKGROUND": (166, 180),
            "IDB_BUDDY_GROUP": (23, 15), "IDB_BUDDY_GROUP_SELECTED": (23, 15),
            "IDB_BUDDY_CONTACT": (23, 15), "IDB_BUDDY_CONTACT_SELECTED": (23, 15),
            "IDB_SLIDER_TRACK": (63, None), "IDB_SLIDER_THUMB": (6, None),
        }
        for name, (width, height) in required.items():
            with self.subTest(name):
                w, h, _ = self.bitmaps[name]
                self.assertEqual(w, width)
                if height is not None:
                    self.assertEqual(h, height)
        for item in self.desc["bitmaps"]:
            with self.subTest(item["id"]):
                self.assertEqual(self.bitmaps[item["id"]][:2], tuple(item["size"]))

    def test_button_faces_are_transparent_only_outside_their_rounded_corners(self):
        for name, (w, h, rows) in self.bitmaps_of("face", "key"):
            with self.subTest(name):
                keyed = key_pixels(rows, MAGENTA)
                for corner in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                    self.assertIn(corner, keyed)
                self.assertNotIn((w // 2, h // 2), keyed)
                # Within the corners the nine-part stretch keeps, and never a hole in the face.
                self.assertTrue(all(in_corner_boxes(p, w, h) for p in keyed))
                self.assertEqual(reachable_from_border(keyed, w, h), keyed)
                # Edges are blended toward the face's surroundings, so no pink fringe.
                fringe = [p for row in rows for p in row if p != MAGENTA and near(p, MAGENTA, 90)]
                self.assertEqual(fringe, [])

    def test_main_window_shape_is_magenta_outside_its_rounded_outline_only(self):
        w, h, rows = self.bitmaps["IDB_MAIN_SHAPE"]
        keyed = key_pixels(rows, MAGENTA)
        for corner in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            self.assertIn(corner, keyed)
        radius = self.desc["shell"]["radius"]
        self.assertTrue(all((x < radius or x >= w - radius) and (y < radius or y >= h - radius)
                            for x, y in keyed))
        self.assertEqual(reachable_from_border(keyed, w, h), keyed)
        fringe = [p for row in rows for p in row if p != MAGENTA and near(p, MAGENTA, 90)]
        self.assertEqual(fringe, [])

    def test_keypad_shapes_are_black_outside_their_free_side_only(self):
        shapes = {}
        for name, flat_x in (("IDB_KEYPAD_SHAPE_RIGHT", 0), ("IDB_KEYPAD_SHAPE_LEFT", 169)):
            w, h, rows = self.bitmaps[name]
            keyed = key_pixels(rows, BLACK)
            with self.subTest(name):
                # The side that joins the main window is straight; the free side is rounded.
                free_x = w - 1 - flat_x
                self.assertNotIn((flat_x, 0), keyed)
                self.assertNotIn((flat_x, h - 1), keyed)
                self.assertIn((free_x, 0), keyed)
                self.assertIn((free_x, h - 1), keyed)
                self.assertTrue(keyed)
                self.assertTrue(all(in_corner_boxes(p, w, h) for p in keyed))
                self.assertEqual(reachable_from_border(keyed, w, h), keyed)
            shapes[name] = (w, keyed)
        w, right = shapes["IDB_KEYPAD_SHAPE_RIGHT"]
        self.assertEqual({(w - 1 - x, y) for x, y in right}, shapes["IDB_KEYPAD_SHAPE_LEFT"][1])

    def test_buddy_images_are_black_around_the_figure_and_never_inside_it(self):
        for name, (w, h, rows) in self.bitmaps_of("buddy"):
            with self.subTest(name):
                keyed = key_pixels(rows, BLACK)
                self.assertIn((0, 0), keyed)
                self.assertTrue(any((w // 2, y) not in keyed for y in range(h)), "a figure in the middle")
                self.assertEqual(reachable_from_border(keyed, w, h), keyed)

    def test_bitmaps_drawn_opaque_hold_no_key_colour(self):
        opaque = ("shell", "keypad", "tree_background", "logo", "label", "menu", "slider_track",
                  "slider_thumb", "watermark", "header", "tile")
        for name, (w, h, rows) in self.bitmaps_of(*opaque):
            with self.subTest(name):
                self.assertEqual(key_pixels(rows, MAGENTA), set())

    # ---- sounds -----------------------------------------------------------------------

    def test_key_tones_are_the_two_frequencies_of_their_key(self):
        pairs = {"1": (697, 1209), "2": (697, 1336), "3": (697, 1477), "4": (770, 1209),
                 "5": (770, 1336), "6": (770, 1477), "7": (852, 1209), "8": (852, 1336),
                 "9": (852, 1477), "*": (941, 1209), "0": (941, 1336), "#": (941, 1477)}
        all_frequencies = (697, 770, 852, 941, 1209, 1336, 1477, 1633)
        ids = read_ids()
        names = {"*": "STAR", "#": "HASH"}
        self.assertEqual([ids["IDR_WAVE_KEY_" + names.get(k, k)] for k in "0123456789#*"],
                         list(range(288, 300)))
        for key, (low, high) in pairs.items():
            with self.subTest(key):
                wave = read_wave(os.path.join(self.out, "key_%s.wav" % names.get(key, key).lower()))
                self.assertEqual((wave["tag"], wave["channels"], wave["rate"], wave["bits"]), (1, 1, 8000, 16))
                ms = 1000 * len(wave["samples"]) / wave["rate"]
                self.assertTrue(120 <= ms <= 200, ms)
                # Leave out the fades at both ends.
                body = wave["samples"][80:-80]
                power = {f: goertzel_power(body, 8000, f) for f in all_frequencies}
                strongest_other = max(p for f, p in power.items() if f not in (low, high))
                self.assertGreater(min(power[low], power[high]), 100 * strongest_other)
                energy = sum(x * x for x in body)
                in_tones = 2 * (power[low] + power[high]) / len(body)
                self.assertGreater(in_tones / energy, 0.9)
                self.assertLess(max(abs(x) for x in wave["samples"]), 32767)

    def test_test_sound_has_the_canonical_header_the_wizard_reads(self):
        with open(os.path.join(self.out, "ding.wav"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 44 + 80764)
        self.assertEqual(data[0:4], b"RIFF")
        self.assertEqual(struct.unpack_from("<I", data, 4)[0], 36 + 80764)
        self.assertEqual(data[8:16], b"WAVEfmt ")
        self.assertEqual(data[12:16], b"fmt ")
        self.assertEqual(struct.unpack_from("<IHHIIHH", data, 16), (16, 1, 2, 22050, 88200, 4, 16))
        self.assertEqual(data[36:40], b"data")
        self.assertEqual(struct.unpack_from("<I", data, 40)[0], 80764)
        samples = struct.unpack_from("<%dh" % (80764 // 2), data, 44)
        self.assertGreater(max(abs(s) for s in samples), 3000)
        self.assertLess(max(abs(s) for s in samples[-200:]), 300)

    def test_ring_tone_is_a_format_0_midi_file_that_plays_notes(self):
        with open(os.path.join(self.out, "ring.mid"), "rb") as f:
            data = f.read()
        self.assertEqual(data[0:4], b"MThd")
        length, fmt, tracks, division = struct.unpack_from(">IHHH", data, 4)
        self.assertEqual((length, fmt, tracks), (6, 0, 1))
        self.assertFalse(division & 0x8000)
        self.assertEqual(data[14:18], b"MTrk")
        track_len = struct.unpack_from(">I", data, 18)[0]
        self.assertEqual(22 + track_len, len(data))

        pos, end, status = 22, 22 + track_len, 0
        sounding, started, events = set(), 0, []
        while pos < end:
            delta = 0
            while True:
                byte = data[pos]
                pos += 1
                delta = (delta << 7) | (byte & 0x7F)
                if not byte & 0x80:
                    break
            if data[pos] & 0x80:
                status = data[pos]
                pos += 1
            if status == 0xFF:
                kind, size = data[pos], data[pos + 1]
                events.append(("meta", kind))
                pos += 2 + size
                if kind == 0x2F:
                    break
                continue
            high = status & 0xF0
            if high in (0x80, 0x90):
                note, velocity = data[pos], data[pos + 1]
                pos += 2
                if high == 0x90 and velocity:
                    sounding.add(note)
                    started += 1
                else:
                    sounding.discard(note)
            elif high in (0xC0, 0xD0):
                pos += 1
            else:
                pos += 2
        self.assertEqual(pos, end, "end-of-track is the last event")
        self.assertEqual(events[-1], ("meta", 0x2F))
        self.assertIn(("meta", 0x51), events)
        self.assertGreater(started, 2)
        self.assertEqual(sounding, set(), "every note is released")

    # ---- the resource lines -----------------------------------------------------------

    def test_every_bitmap_icon_and_sound_id_has_a_generated_resource(self):
        ids = read_ids()
        wanted = {n for n in ids if n.startswith(("IDB_", "IDI_", "IDR_WAVE_"))}
        with open(os.path.join(self.out, "skin.rc"), encoding="ascii") as f:
            named = {line.split()[0] for line in f if line.strip() and not line.startswith("//")}
        self.assertEqual(named, wanted)


if __name__ == "__main__":
    unittest.main()
