"""A world map's blend images: how much of each terrain layer shows at every
point of the ground, painted from a few shapes.

The terrain draws each 256-pixel slice as its brushes mixed by the slice's
blend image, a 64 x 64 picture stretched over the slice (4 map pixels a
texel): red weighs layer 0, green layer 1, blue layer 2, each mixed over
the layers before it (alpha would weigh a fourth; these maps have three
layers and keep it opaque, so the picture is plain RGB). Layer 0 (the
grass) weighs 1 everywhere; the shapes paint layers 1 and 2 over it:

  band LAYER WIDTH X,Y X,Y ...   a band WIDTH pixels wide along the line
                                 through the points (a path)
  pool LAYER X,Y R               a disc of radius R (a shore)

Points are in map pixels with y counted down from the map's top edge, as
the map file's tiles count it. Edges fade over a few pixels and wander a
little (a fixed noise), so a path looks trodden rather than ruled.
"""

import math

from .canvas import Canvas, smooth_noise

TEXELS = 64  # a blend image's side


def _distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


class Ground:
    def __init__(self, prefix, tile, width, height):
        self.prefix, self.tile, self.width, self.height = prefix, tile, width, height
        self.shapes = []  # (layer, kind, data)

    def band(self, layer, width, points):
        self.shapes.append((layer, "band", (width / 2.0, points)))

    def pool(self, layer, centre, radius):
        self.shapes.append((layer, "pool", (centre, radius)))

    def weight(self, layer, x, y):
        """Layer `layer`'s weight, 0..1, at map pixel (x, y) (y down)."""
        best = 0.0
        wobble = (smooth_noise(int(x), int(y), 16, 4096, 90 + layer) - 0.5) * 14
        for shape_layer, kind, data in self.shapes:
            if shape_layer != layer:
                continue
            if kind == "band":
                half, points = data
                d = min(_distance_to_segment(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))
                edge = half
            else:
                (cx, cy), edge = data
                d = math.hypot(x - cx, y - cy)
            # Full inside, none beyond a fade of 10 pixels past the edge.
            best = max(best, max(0.0, min(1.0, (edge + wobble + 5 - d) / 10.0)))
        return best

    def images(self):
        """(name, Canvas) of every slice's blend image, the name as the
        terrain asks for it: "." + prefix + row + column + "_a.png", rows
        counted from the bottom, both from 1 and two digits at least."""
        columns = (self.width + self.tile - 1) // self.tile
        rows = (self.height + self.tile - 1) // self.tile
        step = self.tile / TEXELS
        out = []
        for row in range(1, rows + 1):
            for column in range(1, columns + 1):
                c = Canvas(TEXELS, TEXELS)
                for j in range(TEXELS):
                    # Texel row 0 is the slice's top edge; map y counts
                    # down from the map's top, slice rows up from its bottom.
                    y = self.height - row * self.tile + (j + 0.5) * step
                    for i in range(TEXELS):
                        x = (column - 1) * self.tile + (i + 0.5) * step
                        g, b = (int(round(self.weight(k, x, y) * 255)) for k in (1, 2))
                        c.put(i, j, (255, g, b))
                out.append(("." + self.prefix + "%02d%02d_a.png" % (row, column), c))
        return out
