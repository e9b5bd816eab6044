"""A picture of the whole skin to look at: the main window and keypad put together as the
templates place their controls, and every bitmap on its own with its resource number."""

import glyphs
from raster import Canvas

SHEET_BACKGROUND = (0x8A, 0x8C, 0x92)
LABEL = (0x20, 0x22, 0x28)
MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)


def dlu_to_px(x, y):
    """Dialog units to pixels for "MS Sans Serif" 8 (base units 6 x 13), rounded as MulDiv does."""
    return (x * 6 + 2) // 4, (y * 13 + 4) // 8


def scaled(canvas, factor):
    out = Canvas(canvas.width * factor, canvas.height * factor)
    for y in range(out.height):
        src = canvas.px[y // factor]
        out.px[y] = [src[x // factor] for x in range(out.width)]
    return out


def cropped(canvas, w, h):
    """The part of a bitmap a control of w x h shows; where the bitmap ends, the window shows."""
    out = Canvas(w, h, MAGENTA)
    for y in range(min(h, canvas.height)):
        out.px[y][:min(w, canvas.width)] = canvas.px[y][:min(w, canvas.width)]
    return out


def assemble(images, desc, main_at, sheet):
    """Pastes the main window and the keypad docked to its right onto the sheet."""
    mx, my = main_at
    sheet.paste(images["IDB_MAIN_SHAPE"], mx, my, skip=MAGENTA)
    for entry in desc["preview"]["main"]:
        name, x, y = entry[0], entry[1], entry[2]
        px, py = dlu_to_px(x, y)
        if name == "number":
            w, h = dlu_to_px(entry[3], entry[4])
            field = Canvas(w, h, (0xD1, 0xD1, 0xD1))
            sheet.paste(field, mx + px, my + py)
            continue
        image = images[name]
        if len(entry) > 3:
            image = cropped(image, *dlu_to_px(entry[3], entry[4]))
        sheet.paste(image, mx + px, my + py, skip=MAGENTA)
        if name == "IDB_SLIDER_TRACK":
            sheet.paste(images["IDB_SLIDER_THUMB"], mx + px + 36, my + py)
    main = images["IDB_MAIN_SHAPE"]
    kx, ky = mx + main.width - 4, my + main.height // 3
    sheet.paste(images["IDB_KEYPAD_SHAPE_RIGHT"], kx, ky, skip=BLACK)
    for name, x, y in desc["preview"]["keypad"]:
        px, py = dlu_to_px(x, y)
        sheet.paste(images[name], kx + px, ky + py, skip=MAGENTA)
    return kx + images["IDB_KEYPAD_SHAPE_RIGHT"].width


def build(images, numbers, desc):
    """images: resource name -> canvas; numbers: resource name -> id."""
    margin = 16
    cells = []
    for name, image in images.items():
        factor = 2 if max(image.width, image.height) <= 80 else 1
        cells.append((numbers[name], scaled(image, factor)))
    cells.sort(key=lambda c: c[0])

    width = 1100
    x, y, row_h = margin, 470 + 2 * margin, 0
    placed = []
    for number, image in cells:
        if x + image.width > width - margin:
            x, y, row_h = margin, y + row_h + 22, 0
        placed.append((number, image, x, y))
        x += image.width + 14
        row_h = max(row_h, image.height)
    height = y + row_h + 22 + margin

    sheet = Canvas(width, height, SHEET_BACKGROUND)
    right = assemble(images, desc, (margin, margin), sheet)
    # The same window once more with its in-call faces, for comparing states side by side.
    alt = dict(images)
    alt.update({"IDB_DIAL_NORMAL": images["IDB_DIAL_PRESSED"], "IDB_CLEAR_NORMAL": images["IDB_HANGUP_NORMAL"],
                "IDB_MIC_NORMAL": images["IDB_MIC_MUTED"], "IDB_MENU_CLOSED": images["IDB_MENU_OPEN"],
                "IDB_KEYPAD_SHOW_NORMAL": images["IDB_KEYPAD_HIDE_NORMAL"]})
    assemble(alt, desc, (right + 3 * margin, margin), sheet)
    for number, image, px, py in placed:
        sheet.paste(image, px, py)
        text = str(number)
        sheet.fill(glyphs.text(text, px, py + image.height + 5, 9, 1.3), LABEL)
    return sheet
