"""The meadow's pictures: the ground's three brushes, and the things that
stand on it (trees, rocks, the chest, the old gate) and the pond's water.

Every picture is drawn at half size and enlarged twice, so one art pixel is
2 x 2 screen pixels; brushes and water repeat seamlessly (their noise tiles
with their side). A thing's picture returns with its foot: the point, in
picture pixels from the top left, that stands on the ground.
"""

from .canvas import Canvas, hash01, mix, smooth_noise
from .palette import EARTH, GOLD, GRASS, IRON, LEAF, MOSS, OUTLINE, SAND, SHADOW, STONE, WATER, WOOD, FLOWERS


def shade(ramp, value):
    """The ramp's shade for a value in 0..1 (dark to light)."""
    return ramp[min(len(ramp) - 1, max(0, int(value * len(ramp))))]


# ------------------------------------------------------------------ brushes

BRUSH = 128  # art pixels a side; 256 on screen, one terrain slice


def grass():
    """Meadow grass: patches of darker and lighter green, tufts of blades
    (a light tip over a dark root) and a few flowers."""
    c = Canvas(BRUSH, BRUSH)
    for y in range(BRUSH):
        for x in range(BRUSH):
            # Small patches over a faint large swell: a slice's brush is the
            # same on every slice, and large patches would show its repeat.
            n = 0.25 * smooth_noise(x, y, 32, BRUSH, 1) + 0.75 * smooth_noise(x, y, 8, BRUSH, 2)
            n += (hash01(x, y, 3) - 0.5) * 0.25
            c.put(x, y, GRASS[0] if n < 0.28 else GRASS[1] if n < 0.64 else GRASS[2])
    for y in range(BRUSH):
        for x in range(BRUSH):
            h = hash01(x, y, 4)
            if h < 0.035:
                c.put(x, y, GRASS[3])
                c.put(x, (y + 1) % BRUSH, GRASS[0])
            elif h < 0.037:
                c.put(x, y, FLOWERS[int(hash01(x, y, 5) * 2)])
    return c


def earth():
    """A trodden path: brown earth, a darker rut here and there, pebbles
    (a light top over a dark underside)."""
    c = Canvas(BRUSH, BRUSH)
    for y in range(BRUSH):
        for x in range(BRUSH):
            n = 0.6 * smooth_noise(x, y, 16, BRUSH, 11) + 0.4 * smooth_noise(x, y, 4, BRUSH, 12)
            c.put(x, y, EARTH[0] if n < 0.28 else EARTH[1] if n < 0.66 else EARTH[2])
    for y in range(BRUSH):
        for x in range(BRUSH):
            if hash01(x, y, 13) < 0.012:
                c.put(x, y, EARTH[3])
                c.put((x + 1) % BRUSH, y, EARTH[3])
                c.put(x, (y + 1) % BRUSH, EARTH[0])
                c.put((x + 1) % BRUSH, (y + 1) % BRUSH, EARTH[0])
    return c


def sand():
    """The pond's shore: pale sand in soft ripples, speckled with grains."""
    c = Canvas(BRUSH, BRUSH)
    for y in range(BRUSH):
        for x in range(BRUSH):
            ripple = smooth_noise(x, y * 3, 16, BRUSH, 21) * 0.5 + smooth_noise(x, y, 32, BRUSH, 22) * 0.5
            n = ripple + (hash01(x, y, 23) - 0.5) * 0.3
            c.put(x, y, SAND[0] if n < 0.25 else SAND[1] if n < 0.62 else SAND[2])
    return c


def water():
    """The pond's water, one quarter of a water cell (64 art pixels, 128 on
    screen): deep blue with lighter bands and glints of ripples. The water
    effect plays its one animation, "flow", of this one frame: every
    quarter's animation runs on the engine's clock from its start, which
    the sample's frames do not count from, so a moving one would differ
    from run to run."""
    side = 64
    c = Canvas(side, side)
    for y in range(side):
        for x in range(side):
            n = 0.6 * smooth_noise(x, y * 2, 16, side, 31) + 0.4 * smooth_noise(x, y, 8, side, 32)
            c.put(x, y, WATER[0] if n < 0.3 else WATER[1] if n < 0.7 else WATER[2])
    for y in range(0, side, 4):
        for x in range(side):
            if hash01(x // 3, y, 33) < 0.08:
                for k in range(3):
                    c.put((x + k) % side, y + (1 if k == 1 else 0), WATER[3] if k == 1 else WATER[2])
    return c.enlarged(2), [("flow", [(0, 0, 2 * side, 2 * side)])]


# ------------------------------------------------------------------- things

def lit(dx, dy, radius):
    """How much light a point of a round shape gets, 0..1: the part facing
    the top left is light, the far side dark."""
    return max(0.0, min(1.0, 0.5 + 0.55 * (dx * -0.6 + dy * -0.8) / radius))


def with_shadow(thing, foot, rx, ry):
    """`thing` outlined, standing on an oval shadow centred on its foot."""
    thing.outline(OUTLINE)
    out = Canvas(thing.width, thing.height)
    out.ellipse(foot[0], foot[1], rx, ry, SHADOW)
    out.blit(thing, 0, 0)
    return out


def tree():
    """An oak: a round crown of four lobes, lit from the top left and
    dappled, on a short trunk whose roots spread on the ground."""
    w, h = 32, 40
    c = Canvas(w, h)
    # The trunk first: the crown hangs over its top.
    for y in range(22, 36):
        flare = 2 if y >= 33 else 1 if y >= 31 else 0
        for x in range(13 - flare, 19 + flare):
            c.put(x, y, WOOD[2] if x < 15 else WOOD[1] if x < 17 else WOOD[0])
    lobes = ((16, 14, 12.5), (8, 18, 7.5), (24, 18, 7.5), (15, 7, 8.5), (21, 9, 7))
    for y in range(h):
        for x in range(w):
            best = None
            for cx, cy, r in lobes:
                dx, dy = x - cx, y - cy
                if dx * dx + dy * dy <= r * r:
                    light = lit(dx, dy, r)
                    best = light if best is None else max(best, light)
            if best is None:
                continue
            value = best + (smooth_noise(x, y, 4, 32, 41) - 0.5) * 0.45
            c.put(x, y, shade(LEAF, value))
    return with_shadow(c, (16, 36), 12, 3.5).enlarged(2), (32, 72)


def boulder(seed, w, h, blobs):
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            best = None
            for cx, cy, rx, ry in blobs:
                dx, dy = (x - cx) / rx, (y - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    light = lit(dx, dy, 1.0)
                    best = light if best is None else max(best, light)
            if best is None:
                continue
            value = best + (smooth_noise(x, y, 4, 32, seed) - 0.5) * 0.35
            c.put(x, y, shade(STONE, value))
    # Cracks, and moss on the tops.
    for y in range(h):
        for x in range(w):
            colour = c.get(x, y)
            if not colour[3]:
                continue
            if hash01(x, y, seed + 1) < 0.05 and y > 2:
                c.put(x, y, STONE[0])
            elif y < h // 2 and smooth_noise(x, y, 4, 32, seed + 2) > 0.72:
                c.put(x, y, MOSS[1] if hash01(x, y, seed + 3) < 0.6 else MOSS[0])
    return c


def rock():
    """A big grey boulder, mossy on top, cracked: the rock wall is a column
    of these and crag()s."""
    c = boulder(51, 32, 26, ((16, 15, 14, 9), (11, 11, 8, 7), (21, 10, 8, 6)))
    return with_shadow(c, (16, 23), 14, 3).enlarged(2), (32, 46)


def crag():
    """A taller, narrower rock of the wall, split in two."""
    c = boulder(55, 32, 26, ((12, 13, 10, 11), (22, 16, 8, 8), (17, 8, 7, 6)))
    return with_shadow(c, (16, 23), 14, 3).enlarged(2), (32, 46)


def stone():
    """A small stone lying in the grass."""
    c = boulder(61, 16, 12, ((8, 7, 6.5, 4.5), (6, 5, 4, 3)))
    return with_shadow(c, (8, 10), 7, 2).enlarged(2), (16, 20)


def chest():
    """A wooden chest bound with gold, its lock in front."""
    w, h = 18, 16
    c = Canvas(w, h)
    c.rect(1, 6, 16, 14, WOOD[1])             # the box
    c.rect(1, 10, 16, 10, WOOD[0])            # a plank's joint
    c.rect(1, 2, 16, 5, WOOD[2])              # the lid, rounded on top
    c.rect(2, 1, 15, 1, WOOD[3])
    c.rect(1, 6, 16, 6, WOOD[0])              # the lid's edge
    for x in (3, 14):                         # the bands
        c.rect(x, 1, x, 14, GOLD[1])
        c.put(x, 1, GOLD[2])
    c.rect(7, 5, 10, 8, GOLD[1])              # the lock
    c.rect(7, 5, 10, 5, GOLD[2])
    c.rect(8, 7, 9, 8, IRON[0])
    return with_shadow(c, (9, 14), 9, 2).enlarged(2), (18, 30)


def gate():
    """The old gate: two pillars of weathered stone blocks under an arch,
    ivy up the left pillar, the road running through it."""
    w, h = 52, 50
    c = Canvas(w, h)

    def block(x, y):
        # Blocks of four rows, every other course shifted by half a block.
        row = y // 4
        shift = 3 if row % 2 else 0
        edge = (y % 4 == 3) or ((x + shift) % 6 == 5)
        n = hash01((x + shift) // 6, row, 71)
        if edge:
            return STONE[0]
        return STONE[1] if n < 0.3 else STONE[2] if n < 0.85 else STONE[3]

    cx, cy = 26, 22
    for y in range(h):
        for x in range(w):
            pillar = (3 <= x <= 13 or 38 <= x <= 48) and 12 <= y <= 46
            dx, dy = x - cx, y - cy
            ring = dy <= 0 and 144 <= dx * dx + dy * dy <= 23 * 23
            cap = (1 <= x <= 15 or 36 <= x <= 50) and 10 <= y <= 13
            if pillar or ring or cap:
                colour = block(x, y)
                # The pillars' inner faces in shade.
                if pillar and (x == 13 or x == 38):
                    colour = STONE[0] if colour == STONE[0] else STONE[1]
                c.put(x, y, colour)
    # Ivy climbing the left pillar and over the arch's foot.
    for y in range(4, 47):
        for x in range(1, 20):
            if c.get(x, y)[3] and smooth_noise(x, y, 4, 52, 72) > 0.62 and y > 14 - (x // 3):
                c.put(x, y, LEAF[2] if hash01(x, y, 73) < 0.5 else LEAF[1])
    return with_shadow(c, (26, 46), 25, 3).enlarged(2), (52, 92)
