"""Soft lights for the particle effects of the loading and login screens:
white pictures whose alpha falls off smoothly, so that an effect's own
colours tint them and additive drawing adds light without edges. Each is
a sprite of one frame; the particle renderers draw its whole texture.
"""

import math

from .canvas import Canvas, smooth_noise


def _soft(t):
    """1 at the middle (t = 0) to 0 at the rim (t = 1), smoothly."""
    t = max(0.0, min(1.0, t))
    return (1 - t * t) ** 2


def _picture(width, height, alpha):
    c = Canvas(width, height)
    for y in range(height):
        for x in range(width):
            a = alpha(x + 0.5, y + 0.5)
            if a > 0:
                c.pixels[(y * width + x) * 4:(y * width + x) * 4 + 4] = bytes((255, 255, 255, int(round(255 * a))))
    return c


def spark():
    """A round light: bright at its middle, fading to nothing at its rim."""
    side = 32
    picture = _picture(side, side, lambda x, y: _soft(math.hypot(x - side / 2, y - side / 2) / (side / 2)))
    return picture, (side // 2, side // 2)


def puff():
    """A cloud's puff: a soft round shape whose rim is ragged with noise."""
    side = 64

    def alpha(x, y):
        r = math.hypot(x - side / 2, y - side / 2) / (side / 2)
        ragged = 0.75 + 0.25 * smooth_noise(int(x), int(y), 16, side, 41)
        return 0.8 * _soft(r / ragged)
    return _picture(side, side, alpha), (side // 2, side // 2)


def drop():
    """Falling water: a streak, long along y, soft at both ends."""
    width, height = 8, 32
    return _picture(width, height, lambda x, y: _soft(abs(x - width / 2) / (width / 2)) *
                    _soft(abs(y - height / 2) / (height / 2))), (width // 2, height // 2)


def ray():
    """A shaft of light: a long soft band, faint at its ends."""
    width, height = 32, 128
    return _picture(width, height, lambda x, y: 0.7 * _soft(abs(x - width / 2) / (width / 2)) *
                    _soft(abs(y - height / 2) / (height / 2))), (width // 2, height // 2)
