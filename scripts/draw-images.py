#!/usr/bin/env python3
"""Draws the program's own pictures into src/ui/images/ as indexed PNGs.

key_face.png        18 x 95   the face of every white key
all_notes_off.png   32 x 32   16 colours: a yellow face, black eyes, a sad mouth
tessaline_32.png    32 x 32   16 colours: the window icon
tessaline_64.png    64 x 64   the window icon, larger

and the same icon for the desktop's icon theme, into data/icons/hicolor/:
an SVG and PNGs of 16 to 256 pixels, named after the application id;
and for Windows, data/windows/tessaline.ico: 16 to 48 pixels as bitmaps,
256 as a PNG, as Explorer and the taskbar pick them.

Run it again only to change a picture; the PNGs are what the build uses.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "src", "ui", "images")
ICONS = os.path.join(os.path.dirname(__file__), "..", "data", "icons", "hicolor")
APP_ID = "fr.zemarro.Tessaline"


def write_png(path, width, height, palette, pixels):
    """pixels: rows of palette indexes; palette: list of (r, g, b, a)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
    png += chunk(b"tRNS", bytes(c[3] for c in palette))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def key_face():
    palette = [(250, 248, 240, 255), (236, 233, 222, 255), (214, 210, 198, 255),
               (160, 156, 150, 255), (120, 116, 128, 255)]
    w, h = 18, 95
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if x == 0:
                c = 4          # the gap to the key on the left
            elif x == w - 1:
                c = 3
            elif y >= h - 3:
                c = 2          # the front edge, in shadow
            elif y >= h - 12 or x >= w - 3:
                c = 1
            else:
                c = 0
            row.append(c)
        rows.append(row)
    write_png(os.path.join(OUT, "key_face.png"), w, h, palette, rows)


def face(size, name):
    # 0 transparent, 1 black, 2 yellow, 3 dark yellow, 4 white
    palette = [(0, 0, 0, 0), (0, 0, 0, 255), (255, 255, 0, 255), (192, 160, 0, 255),
               (255, 255, 255, 255)]
    c = (size - 1) / 2
    r = size / 2 - 1
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c)
            p = 0
            if d <= r:
                p = 3 if d > r - 1.5 else 2
                # eyes
                for ex in (c - r * 0.38, c + r * 0.38):
                    if math.hypot(x - ex, y - (c - r * 0.25)) <= r * 0.13:
                        p = 1
                # a downturned mouth: the upper part of a ring below the centre
                md = math.hypot(x - c, y - (c + r * 0.75))
                if r * 0.36 <= md <= r * 0.36 + max(1.2, r * 0.09) and y < c + r * 0.62:
                    p = 1
            row.append(p)
        rows.append(row)
    write_png(os.path.join(OUT, name), size, size, palette, rows)


def icon_pixels(size):
    # lavender tile, three white keys and two black keys, a yellow note dot
    palette = [(0, 0, 0, 0), (128, 128, 255, 255), (181, 171, 248, 255), (255, 255, 255, 255),
               (0, 0, 0, 255), (64, 64, 160, 255), (255, 255, 0, 255)]
    s = size / 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / s, y / s
            p = 0
            if 1 <= u < 31 and 1 <= v < 31:
                p = 1
                if 2 <= u < 30 and 2 <= v < 30:
                    p = 2
                if 4 <= u < 28 and 10 <= v < 28:
                    k = int((u - 4) // 8)
                    p = 5 if (u - 4) % 8 < 1 else 3
                    if v < 20 and any(bx <= u < bx + 5 for bx in (9.5, 17.5)):
                        p = 4
                if math.hypot(u - 24, v - 6) < 3:
                    p = 6
            row.append(p)
        rows.append(row)
    return palette, rows


def icon(size, name, out=OUT):
    palette, rows = icon_pixels(size)
    write_png(os.path.join(out, name), size, size, palette, rows)


def windows_icon(path):
    """An .ico: each small size a 32-bit bitmap with its mask, 256 a PNG."""
    images = []
    for size in (16, 32, 48):
        palette, rows = icon_pixels(size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        colour = b"".join(bytes((palette[p][2], palette[p][1], palette[p][0], palette[p][3]))
                          for row in reversed(rows) for p in row)
        stride = (size + 31) // 32 * 4
        mask = b""
        for row in reversed(rows):
            bits = 0
            for x, p in enumerate(row):
                if palette[p][3] == 0:
                    bits |= 1 << (stride * 8 - 1 - x)
            mask += bits.to_bytes(stride, "big")
        images.append((size, header + colour + mask))
    png_path = os.path.join(ICONS, "256x256", "apps", APP_ID + ".png")
    with open(png_path, "rb") as f:
        images.append((256, f.read()))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(image for _, image in images)
    with open(path, "wb") as f:
        f.write(data)


def icon_svg(path):
    """The icon above as shapes, on the same 32-unit grid."""
    white = "".join(f'<rect x="{4 + 8 * k}" y="10" width="8" height="18" fill="#ffffff"/>'
                    f'<rect x="{4 + 8 * k}" y="10" width="1" height="18" fill="#4040a0"/>'
                    for k in range(3))
    black = "".join(f'<rect x="{bx}" y="10" width="5" height="10" fill="#000000"/>'
                    for bx in (9.5, 17.5))
    svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
           '<rect x="1" y="1" width="30" height="30" fill="#8080ff"/>'
           '<rect x="2" y="2" width="28" height="28" fill="#b5abf8"/>'
           f'{white}{black}<circle cx="24" cy="6" r="3" fill="#ffff00"/>\n</svg>\n')
    with open(path, "w") as f:
        f.write(svg)


def theme_icons():
    for size in (16, 32, 48, 64, 128, 256):
        folder = os.path.join(ICONS, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        icon(size, APP_ID + ".png", folder)
    folder = os.path.join(ICONS, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    icon_svg(os.path.join(folder, APP_ID + ".svg"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    key_face()
    face(32, "all_notes_off.png")
    icon(32, "tessaline_32.png")
    icon(64, "tessaline_64.png")
    theme_icons()
    windows_icon(os.path.join(os.path.dirname(__file__), "..", "data", "windows", "tessaline.ico"))
