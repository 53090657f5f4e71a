"""The town's pictures: its tile sheet (grass, cobbled roads, hedges, trees,
houses with red or blue roofs, a well, the tree line at the town's far
edge) and the sky behind it.

Tiles are 16 x 16 art pixels, 32 x 32 on screen, seen from above at a
slant: a house is two rows of roof (its upper slope lit, its lower one in
shade, ending in an eave) over a row of wall. The sheet is six tiles
across; TILES lists them in sheet order, and a tile's number in the map is
its place in that list plus one.
"""

from .canvas import Canvas, hash01, smooth_noise
from .palette import (EARTH, FLOWERS, GLASS, GRASS, LEAF, OUTLINE, PLASTER, ROOF_BLUE, ROOF_RED, SKY, STONE,
                      WATER, WOOD)

T = 16  # art pixels a tile side


def _grass(c, seed=0):
    for y in range(T):
        for x in range(T):
            n = smooth_noise(x, y, 8, T, 81) * 0.7 + hash01(x, y, 82 + seed) * 0.3
            c.put(x, y, GRASS[0] if n < 0.3 else GRASS[1] if n < 0.66 else GRASS[2])
            if hash01(x, y, 83) < 0.04:
                c.put(x, y, GRASS[3])


def grass():
    c = Canvas(T, T)
    _grass(c)
    return c


def flowers():
    c = grass()
    for k, (x, y) in enumerate(((3, 3), (11, 5), (6, 10), (13, 12), (2, 13), (9, 1))):
        c.put(x, y, FLOWERS[k % 4])
        c.put(x, y + 1, GRASS[0])
    return c


def _cobbles(c, y0, y1):
    # Rounded setts in staggered rows of four pixels, mortar between.
    for y in range(y0, y1 + 1):
        for x in range(T):
            row = y // 4
            sx = (x + (2 if row % 2 else 0)) % 4
            sy = y % 4
            if sx == 3 or sy == 3:
                c.put(x, y, STONE[0])
            else:
                n = hash01((x + (2 if row % 2 else 0)) // 4, row, 84)
                c.put(x, y, STONE[3] if sx == 0 and sy == 0 else STONE[1] if n < 0.35 else STONE[2])


def road():
    c = Canvas(T, T)
    _cobbles(c, 0, T - 1)
    return c


def road_top():
    """The road's upper edge: grass, a kerb, the cobbles."""
    c = Canvas(T, T)
    _grass(c, 1)
    _cobbles(c, 4, T - 1)
    c.rect(0, 3, T - 1, 3, STONE[3])
    c.rect(0, 4, T - 1, 4, STONE[0])
    return c


def road_bottom():
    c = Canvas(T, T)
    _grass(c, 2)
    _cobbles(c, 0, 11)
    c.rect(0, 12, T - 1, 12, STONE[3])
    c.rect(0, 13, T - 1, 13, STONE[0])
    return c


def _crown(c, cx, cy, r, seed):
    for y in range(T):
        for x in range(T):
            dx, dy = x - cx, y - cy
            if dx * dx + dy * dy <= r * r:
                light = 0.5 + 0.5 * (-dx * 0.6 - dy * 0.8) / r + (smooth_noise(x, y, 4, T, seed) - 0.5) * 0.5
                c.put(x, y, LEAF[min(3, max(0, int(light * 4)))])


def hedge():
    """A clipped hedge along a garden, over grass."""
    c = grass()
    for y in range(3, 13):
        for x in range(T):
            light = 1.0 - (y - 3) / 10.0 + (smooth_noise(x, y, 4, T, 85) - 0.5) * 0.6
            c.put(x, y, LEAF[min(3, max(0, int(light * 3.2)))])
    c.rect(0, 13, T - 1, 13, LEAF[0])
    return c


def tree():
    """A round tree seen from above, its shadow on the grass."""
    c = grass()
    for y in range(T):
        for x in range(T):
            dx, dy = x - 9.5, y - 9.5
            if dx * dx + dy * dy <= 42:
                c.put(x, y, GRASS[0])
    _crown(c, 7.5, 7, 6.8, 86)
    return c


def treeline():
    """The town's far edge: the crowns of a wood against the sky (the top of
    the tile is open), grass at their feet."""
    c = Canvas(T, T)
    c.rect(0, 13, T - 1, T - 1, GRASS[1])
    for cx, cy, r in ((3, 10, 5.5), (11, 8, 6.5), (17, 11, 5)):
        for y in range(T):
            for x in range(T):
                dx, dy = x - cx, y - cy
                if dx * dx + dy * dy <= r * r:
                    light = 0.5 + 0.5 * (-dx * 0.6 - dy * 0.8) / r + (hash01(x, y, 87) - 0.5) * 0.4
                    c.put(x, y, LEAF[min(3, max(0, int(light * 4)))])
    return c


def fence():
    c = grass()
    c.rect(0, 6, T - 1, 7, WOOD[2])
    c.rect(0, 8, T - 1, 8, WOOD[0])
    for x in (2, 10):
        c.rect(x, 3, x + 1, 12, WOOD[2])
        c.rect(x + 1, 3, x + 1, 12, WOOD[1])
        c.put(x, 3, WOOD[3])
    return c


def well():
    """A stone well with a ring of water, on grass."""
    c = grass()
    for y in range(T):
        for x in range(T):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 42:
                c.put(x, y, STONE[2] if (x + y) % 5 else STONE[1])
            if d <= 18:
                c.put(x, y, WATER[1] if d > 6 else WATER[0])
    c.rect(2, 2, 13, 2, WOOD[1])
    c.put(7, 3, WOOD[0])
    return c


def _roof(ramp, part, end):
    """One tile of a roof: `part` "top" (the upper slope, the ridge along its
    top edge) or "bottom" (the lower slope, the eave along its bottom);
    `end` "left", "right" or None (the gable ends carry a board)."""
    c = Canvas(T, T)
    light = 2 if part == "top" else 1
    for y in range(T):
        for x in range(T):
            row = y // 4
            shingle = (x + (3 if row % 2 else 0)) % 6
            colour = ramp[light]
            if y % 4 == 3:
                colour = ramp[light - 1]
            elif shingle == 0:
                colour = ramp[max(0, light - 1)]
            elif shingle == 1 and y % 4 == 0 and part == "top":
                colour = ramp[3]
            c.put(x, y, colour)
    if part == "top":
        c.rect(0, 0, T - 1, 1, ramp[3])
        c.rect(0, 2, T - 1, 2, ramp[0])
    else:
        c.rect(0, T - 3, T - 1, T - 2, ramp[0])
        c.rect(0, T - 1, T - 1, T - 1, OUTLINE)
    if end == "left":
        c.rect(0, 0, 1, T - 1, WOOD[1])
        c.rect(0, 0, 0, T - 1, OUTLINE)
    elif end == "right":
        c.rect(T - 2, 0, T - 1, T - 1, WOOD[0])
        c.rect(T - 1, 0, T - 1, T - 1, OUTLINE)
    return c


def _wall(kind):
    """Half-timbered plaster; `kind` "window", "door" or "plain"."""
    c = Canvas(T, T)
    c.rect(0, 0, T - 1, T - 1, PLASTER[1])
    c.rect(0, 0, T - 1, 1, PLASTER[0])          # under the eave
    c.rect(0, 0, 0, T - 1, WOOD[1])
    c.rect(T - 1, 0, T - 1, T - 1, WOOD[1])
    c.rect(0, T - 2, T - 1, T - 1, STONE[1])    # the footing
    if kind == "window":
        c.rect(4, 4, 11, 10, WOOD[0])
        c.rect(5, 5, 10, 9, GLASS[0])
        c.rect(5, 5, 6, 6, GLASS[1])
        c.rect(7, 5, 8, 9, WOOD[0])
        c.rect(5, 7, 10, 7, WOOD[0])
        c.rect(4, 11, 11, 11, WOOD[2])
    elif kind == "door":
        c.rect(4, 3, 11, T - 2, WOOD[0])
        c.rect(5, 4, 10, T - 2, WOOD[2])
        c.rect(7, 4, 8, T - 2, WOOD[1])
        c.put(9, 9, (214, 168, 56))
        c.rect(3, T - 1, 12, T - 1, STONE[2])
    else:
        c.rect(3, 7, 12, 7, WOOD[1])
    return c


def _house_tiles(ramp):
    return [_roof(ramp, part, end) for part in ("top", "bottom") for end in ("left", None, "right")]


# The sheet's tiles in order (a tile's number is its place here plus one):
#   1 grass        2 flowers      3 road         4 road_top     5 road_bottom  6 hedge
#   7 tree         8 fence        9 well        10 treeline    11 wall+window 12 wall+door
#  13 wall        14-19 red roof (top left, top, top right, bottom left, bottom, bottom right)
#  20-25 blue roof (the same)
def tiles():
    return ([grass(), flowers(), road(), road_top(), road_bottom(), hedge(), tree(), fence(), well(), treeline(),
             _wall("window"), _wall("door"), _wall("plain")] + _house_tiles(ROOF_RED) + _house_tiles(ROOF_BLUE))


COLUMNS = 6


def tile_sheet():
    """The tile sheet, enlarged twice: COLUMNS tiles across, as many rows as
    the tiles need."""
    pictures = tiles()
    rows = (len(pictures) + COLUMNS - 1) // COLUMNS
    sheet = Canvas(T * COLUMNS, T * rows)
    for k, picture in enumerate(pictures):
        sheet.blit(picture, (k % COLUMNS) * T, (k // COLUMNS) * T)
    return sheet.enlarged(2)


def sky():
    """The sky over the town's far edge: 640 x 64 art pixels (1280 x 128 on
    screen, wider than the view by the town's drift), pale at the horizon
    (the bottom), deeper above, with a few clouds."""
    w, h = 640, 64
    c = Canvas(w, h)
    for y in range(h):
        band = SKY[2] if y > 44 else SKY[1] if y > 18 else SKY[0]
        for x in range(w):
            # Dither the band edges so the steps do not read as stripes.
            if (y in (44, 45) or y in (18, 19)) and (x + y) % 2:
                band = SKY[1] if y > 30 else SKY[0]
            c.put(x, y, band)
            band = SKY[2] if y > 44 else SKY[1] if y > 18 else SKY[0]
    for cx, cy, s in ((60, 24, 1.0), (210, 14, 0.8), (350, 30, 1.2), (500, 18, 0.9), (600, 34, 0.7)):
        for dx, dy, r in ((0, 0, 8), (9, -3, 7), (18, 1, 6), (-8, 2, 5)):
            x0, y0, rr = cx + dx * s, cy + dy * s, r * s
            for y in range(int(y0 - rr), int(y0 + rr) + 1):
                for x in range(int(x0 - rr), int(x0 + rr) + 1):
                    if (x - x0) ** 2 + (y - y0) ** 2 <= rr * rr and c.inside(x, y):
                        c.put(x, y, SKY[3] if y < y0 + rr * 0.3 else SKY[2])
    return c.enlarged(2), [("sky", [(0, 0, 2 * w, 2 * h)])]
