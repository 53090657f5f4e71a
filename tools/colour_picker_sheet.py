#!/usr/bin/env python3
"""Writes the colour picker's sprite sheet: the image
"CCControlColourPickerSpriteSheet.png" and its format-0 property list
"CCControlColourPickerSpriteSheet.plist", into OUT_DIR/extensions/.

The frames are drawn to fit the picker's fixed geometry (the panel places
the ring at (8, 8) and the square at (28, 28) of its image's corner; the
ring's touch band runs from radius 59 to 80 around the ring's centre; the
square's value box is inset 35 with a side of half the square's width):

  frame                         size       what it shows
  menuColourPanelBackground.png 196 x 176  dark panel, lighter 2-pixel rim
  huePickerBackground.png       160 x 160  the hue band, radius 59 to 80,
                                           hue = the angle from the centre
                                           + 180 (red on the left, 90 below,
                                           270 above)
  colourPickerBackground.png    120 x 120  white (the picker tints it)
  colourPickerOverlay.png       120 x 120  white to the right, black to the
                                           bottom, over the tinted square
  colourPickerShadow.png        120 x 120  a dark 3-pixel rim
  colourPicker.png               12 x 12   the dragger: a white ring round a
                                           black one, clear inside

The frames sit on a 512 x 512 sheet, 4 pixels apart, the rest clear.

Usage: colour_picker_sheet.py OUT_DIR
"""

import argparse
import colorsys
import math
import os
import struct
import zlib

SHEET = 512
FRAMES = [
    # name, x, y, width, height
    ("menuColourPanelBackground.png", 0, 0, 196, 176),
    ("huePickerBackground.png", 200, 0, 160, 160),
    ("colourPickerBackground.png", 0, 180, 120, 120),
    ("colourPickerOverlay.png", 124, 180, 120, 120),
    ("colourPickerShadow.png", 248, 180, 120, 120),
    ("colourPicker.png", 372, 180, 12, 12),
]


def png(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def panel(x, y, w, h):
    rim = x < 2 or y < 2 or x >= w - 2 or y >= h - 2
    return (120, 120, 130, 255) if rim else (70, 70, 78, 255)


def ring(x, y, w, h):
    # Pixel centres, y up from the frame's bottom.
    dx = x + 0.5 - w / 2
    dy = h / 2 - (y + 0.5)
    r = math.hypot(dx, dy)
    if r < 59 or r > 80:
        return (0, 0, 0, 0)
    hue = (math.degrees(math.atan2(dy, dx)) + 180) % 360
    red, green, blue = colorsys.hsv_to_rgb(hue / 360, 1, 1)
    return (round(red * 255), round(green * 255), round(blue * 255), 255)


def square(x, y, w, h):
    return (255, 255, 255, 255)


def overlay(x, y, w, h):
    # White over the tint by x, then black over that by depth: one layer
    # of alpha a and grey g giving the same.
    white = (x + 0.5) / w
    black = (y + 0.5) / h
    alpha = 1 - (1 - black) * (1 - white)
    grey = (1 - black) * white / alpha if alpha > 0 else 0
    return (round(grey * 255), round(grey * 255), round(grey * 255), round(alpha * 255))


def shadow(x, y, w, h):
    edge = min(x, y, w - 1 - x, h - 1 - y)
    return (0, 0, 0, 96) if edge < 3 else (0, 0, 0, 0)


def dragger(x, y, w, h):
    r = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
    if 4 <= r <= 6:
        return (255, 255, 255, 255)
    if 2.5 <= r < 4:
        return (0, 0, 0, 255)
    return (0, 0, 0, 0)


PAINTERS = {
    "menuColourPanelBackground.png": panel,
    "huePickerBackground.png": ring,
    "colourPickerBackground.png": square,
    "colourPickerOverlay.png": overlay,
    "colourPickerShadow.png": shadow,
    "colourPicker.png": dragger,
}


def plist():
    entries = []
    for name, x, y, w, h in FRAMES:
        fields = [("x", x), ("y", y), ("width", w), ("height", h), ("offsetX", 0), ("offsetY", 0),
                  ("originalWidth", w), ("originalHeight", h)]
        body = "".join("<key>%s</key><integer>%d</integer>" % field for field in fields)
        entries.append("<key>%s</key><dict>%s</dict>" % (name, body))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
            "<key>frames</key><dict>\n%s\n</dict>"
            "<key>metadata</key><dict><key>format</key><integer>0</integer>"
            "<key>textureFileName</key><string>CCControlColourPickerSpriteSheet.png</string></dict>"
            "</dict></plist>\n" % "\n".join(entries))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", metavar="OUT_DIR")
    args = parser.parse_args()
    out = os.path.join(args.out, "extensions")
    os.makedirs(out, exist_ok=True)
    pixels = bytearray(SHEET * SHEET * 4)
    for name, fx, fy, w, h in FRAMES:
        paint = PAINTERS[name]
        for y in range(h):
            for x in range(w):
                at = ((fy + y) * SHEET + fx + x) * 4
                pixels[at:at + 4] = bytes(paint(x, y, w, h))
    with open(os.path.join(out, "CCControlColourPickerSpriteSheet.png"), "wb") as f:
        f.write(png(SHEET, SHEET, pixels))
    with open(os.path.join(out, "CCControlColourPickerSpriteSheet.plist"), "w", encoding="utf-8") as f:
        f.write(plist())


if __name__ == "__main__":
    main()
