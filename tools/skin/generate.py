#!/usr/bin/env python3
"""Generates the dialer's bitmaps, icon and sounds from the skin description.

    generate.py --description UI/res/skin.json --header UI/res/resource.h --out DIR [--sheet FILE]

Writes every file into DIR together with skin.rc, the resource lines that name them (included
by the dialer's resource script). The output depends only on the description and this code.
"""

import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import contact_sheet  # noqa: E402
import imagefiles  # noqa: E402
import sounds  # noqa: E402
from skin import Skin  # noqa: E402


def read_ids(header_path):
    """Resource names and numbers from the dialer's resource header."""
    ids = {}
    with open(header_path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*#define\s+(\w+)\s+(\d+)\b", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


def key_tone_file(key):
    return "key_%s.wav" % {"*": "star", "#": "hash"}.get(key, key)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def generate(desc, ids, out_dir, sheet_path=None):
    os.makedirs(out_dir, exist_ok=True)
    missing = [n for n in names_used(desc) if n not in ids]
    if missing:
        raise SystemExit("not in the resource header: " + ", ".join(missing))

    skin = Skin(desc)
    rc = ["// Generated from the skin description by tools/skin/generate.py; do not edit.", ""]

    def line(name, kind, file_name):
        path = os.path.abspath(os.path.join(out_dir, file_name)).replace("\\", "/")
        rc.append('%-28s %-7s "%s"' % (name, kind, path))

    images = {}
    for item in desc["bitmaps"]:
        canvas = skin.draw(item)
        images[item["id"]] = canvas
        write(os.path.join(out_dir, item["file"]), imagefiles.bmp_bytes(canvas.width, canvas.height, canvas.rows()))
        line(item["id"], "BITMAP", item["file"])

    for icon in desc["icons"]:
        write(os.path.join(out_dir, icon["file"]),
              imagefiles.ico_bytes([(s, skin.draw_icon(s)) for s in icon["sizes"]]))
        line(icon["id"], "ICON", icon["file"])

    snd = desc["sounds"]
    tones = snd["key_tones"]
    for key, name in sorted(tones["ids"].items(), key=lambda kv: ids[kv[1]]):
        write(os.path.join(out_dir, key_tone_file(key)),
              sounds.key_tone(key, tones["ms"], tones["rate"], tones["level"], tones["fade_ms"]))
        line(name, "WAVE", key_tone_file(key))

    ring = snd["ring"]
    write(os.path.join(out_dir, ring["file"]),
          sounds.ring_midi(ring["program"], ring["tempo_bpm"], ring["velocity"], ring["phrase"],
                           ring["repeats"], ring["rest_beats"]))
    line(ring["id"], "WAVE", ring["file"])

    test = snd["test"]
    write(os.path.join(out_dir, test["file"]),
          sounds.test_sound(test["frequency"], test["decay"], test["partials"], test["level"]))
    line(test["id"], "WAVE", test["file"])

    write(os.path.join(out_dir, "skin.rc"), ("\n".join(rc) + "\n").encode("ascii"))

    if sheet_path:
        sheet = contact_sheet.build(images, ids, desc)
        write(sheet_path, imagefiles.png_bytes(sheet.width, sheet.height, sheet.rows()))
    return images


def names_used(desc):
    names = [item["id"] for item in desc["bitmaps"]] + [icon["id"] for icon in desc["icons"]]
    names += list(desc["sounds"]["key_tones"]["ids"].values())
    names += [desc["sounds"]["ring"]["id"], desc["sounds"]["test"]["id"]]
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--description", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--sheet")
    args = parser.parse_args()
    with open(args.description, encoding="utf-8") as f:
        desc = json.load(f)
    generate(desc, read_ids(args.header), args.out, args.sheet)


if __name__ == "__main__":
    main()
