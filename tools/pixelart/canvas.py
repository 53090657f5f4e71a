"""The pixel-art writers' drawing surface: an RGBA canvas with a few shapes,
an outline pass, nearest-neighbour enlargement, a PNG encoder (and the
decoder the checks read frames with) and a deterministic noise that tiles.

Everything is plain Python and deterministic: the same drawing gives the
same bytes on every machine, so the pictures the samples ship (and the
goldens that show them) never depend on a library's version. Colours are
(r, g, b) or (r, g, b, a) tuples of 0..255; y counts down from the top row,
as in the PNG.
"""

import struct
import zlib


def rgba(colour, alpha=None):
    """A colour as (r, g, b, a); `alpha` replaces its own."""
    if len(colour) == 3:
        colour = (colour[0], colour[1], colour[2], 255)
    return colour if alpha is None else (colour[0], colour[1], colour[2], alpha)


def mix(a, b, t):
    """The colour t of the way from a to b (t in 0..1), rounded."""
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def png(width, height, pixels):
    """An 8-bit PNG of RGBA `pixels` (bytes, rows from the top): RGB when
    every pixel is opaque, so no reader has alpha to premultiply."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    opaque = pixels[3::4].count(255) == width * height
    if opaque:
        pixels = bytearray(pixels)
        del pixels[3::4]
    stride = width * (3 if opaque else 4)
    raw = b"".join(b"\x00" + bytes(pixels[y * stride:(y + 1) * stride]) for y in range(height))
    kind = 2 if opaque else 6
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path, alpha=False):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG; with
    `alpha`, RGBA tuples (alpha 255 for an RGB PNG)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        size, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            if depth != 8 or kind not in (2, 6):
                raise ValueError("%s: only 8-bit RGB or RGBA" % path)
        elif tag == b"IDAT":
            idat += body
        at += 12 + size
    raw = zlib.decompress(idat)
    bpp = 4 if kind == 6 else 3
    stride = width * bpp
    rows, prior, at = [], bytearray(stride), 0
    for _ in range(height):
        kind_of_filter, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, corner = prior[i], (prior[i - bpp] if i >= bpp else 0)
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if alpha:
            rows.append([tuple(line[x * bpp:x * bpp + 4]) + ((255,) if bpp == 3 else ()) for x in range(width)])
        else:
            rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prior = line
    return width, height, rows


def translucent(path):
    """The number of pixels of a PNG whose alpha is below 255."""
    _, _, rows = read_png(path, alpha=True)
    return sum(1 for row in rows for pixel in row if pixel[3] != 255)


def hash01(x, y, seed=0):
    """A value in 0..1 fixed by the integers x, y and seed (a small integer
    hash: no library random generator, whose sequence may change)."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def smooth_noise(x, y, cell, period, seed=0):
    """Value noise at pixel (x, y): random values on a lattice of `cell`
    pixels, blended smoothly between them. It repeats every `period` pixels
    both ways (a multiple of `cell`), so a picture of that side tiles."""
    cells = period // cell
    gx, gy = x // cell, y // cell
    fx, fy = (x % cell) / cell, (y % cell) / cell
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        return hash01(i % cells, j % cells, seed)

    top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * fx
    bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * fx
    return top + (bottom - top) * fy


class Canvas:
    """An RGBA picture, transparent when made."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = bytearray(bytes(rgba(fill)) * (width * height))

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def get(self, x, y):
        at = (y * self.width + x) * 4
        return tuple(self.pixels[at:at + 4])

    def put(self, x, y, colour):
        """One pixel, blended over what is there by the colour's alpha;
        pixels off the canvas are dropped."""
        if not self.inside(x, y):
            return
        colour = rgba(colour)
        at = (y * self.width + x) * 4
        if colour[3] == 255 or self.pixels[at + 3] == 0:
            self.pixels[at:at + 4] = bytes(colour)
            return
        a = colour[3] / 255.0
        under = self.pixels[at:at + 4]
        out_a = a + under[3] / 255.0 * (1 - a)
        for i in range(3):
            self.pixels[at + i] = int(round((colour[i] * a + under[i] * (under[3] / 255.0) * (1 - a)) / out_a))
        self.pixels[at + 3] = int(round(out_a * 255))

    def rect(self, x0, y0, x1, y1, colour):
        """The rectangle from (x0, y0) to (x1, y1), both ends included."""
        for y in range(max(y0, 0), min(y1, self.height - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.width - 1) + 1):
                self.put(x, y, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        """A filled ellipse round the pixel centre (cx, cy) (halves allowed)."""
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                dx, dy = (x - cx) / rx, (y - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        error = dx + dy
        while True:
            self.put(x0, y0, colour)
            if (x0, y0) == (x1, y1):
                return
            twice = 2 * error
            if twice >= dy:
                error += dy
                x0 += sx
            if twice <= dx:
                error += dx
                y0 += sy

    def blit(self, other, x, y):
        """`other` drawn over this one with its top-left corner at (x, y)."""
        for j in range(other.height):
            for i in range(other.width):
                colour = other.get(i, j)
                if colour[3]:
                    self.put(x + i, y + j, colour)

    def outline(self, colour):
        """Every transparent pixel next to an opaque one (four ways) takes
        `colour`: the dark edge that makes a small figure read on any
        ground."""
        edge = []
        for y in range(self.height):
            for x in range(self.width):
                if self.get(x, y)[3]:
                    continue
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if self.inside(nx, ny) and self.get(nx, ny)[3] == 255:
                        edge.append((x, y))
                        break
        for x, y in edge:
            self.put(x, y, colour)
        return self

    def flipped(self):
        """The picture mirrored left to right."""
        out = Canvas(self.width, self.height)
        for y in range(self.height):
            for x in range(self.width):
                at, to = (y * self.width + x) * 4, (y * self.width + self.width - 1 - x) * 4
                out.pixels[to:to + 4] = self.pixels[at:at + 4]
        return out

    def enlarged(self, factor):
        """Each pixel a factor x factor block: the chunky look of the art."""
        out = Canvas(self.width * factor, self.height * factor)
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                row += self.pixels[(y * self.width + x) * 4:(y * self.width + x) * 4 + 4] * factor
            for k in range(factor):
                at = ((y * factor + k) * out.width) * 4
                out.pixels[at:at + len(row)] = row
        return out

    def png(self):
        return png(self.width, self.height, self.pixels)
