"""The hero: a young traveller in a blue tunic, drawn facing each of the
four ways, standing and in four steps of a walk.

A frame is 16 x 24 art pixels (32 x 48 on screen), his feet on its bottom
row. The walk's steps: 0 the left foot forward, 1 passing (feet together,
body up a pixel), 2 the right foot forward, 3 passing again; his arms swing
against his legs. Facing right is facing left mirrored.

            down           up            left
           ..hhhh..      ..hhhh..      ...hhhh.
           .hsssshh      .hhhhhh.      ..sshhh.
           .s.ss.s.      .hhhhhh.      ..s.shh.   h hair, s skin
           ..tttt..      ..tttt..      ...ttt..   t tunic
"""

from .canvas import Canvas
from .palette import BELT, BOOTS, HAIR, OUTLINE, SKIN, TROUSERS, TUNIC

WIDTH, HEIGHT = 16, 24
WAYS = ("down", "left", "right", "up")
STEPS = 4


def _legs_front(c, step, bob):
    # Seen from the front or the back: the leg forward reaches a row lower,
    # the one behind is lifted.
    lift_left = 2 if step == 2 else 0
    lift_right = 2 if step == 0 else 0
    for x0, lift in ((5, lift_left), (8, lift_right)):
        top, foot = 16 - bob, 21 - lift - bob
        c.rect(x0, top, x0 + 2, foot - 1, TROUSERS[1] if x0 == 5 else TROUSERS[0])
        c.rect(x0, foot, x0 + 2, foot + 1, BOOTS[1])
        c.put(x0 + 2, foot + 1, BOOTS[0])


def _legs_side(c, step, bob):
    # Seen from the left side: the legs apart in a stride, or together.
    if step in (1, 3):
        c.rect(6, 16 - bob, 9, 20 - bob, TROUSERS[1])
        c.rect(5, 21 - bob, 9, 22 - bob, BOOTS[1])
        return
    front, back = (TROUSERS[1], TROUSERS[0]) if step == 0 else (TROUSERS[0], TROUSERS[1])
    # The back leg reaching behind (to the right), the front one ahead.
    for y in range(16, 21):
        c.rect(7 + (y - 16) // 2, y, 9 + (y - 16) // 2, y, back)
    c.rect(10, 21, 12, 22, BOOTS[0])
    for y in range(16, 21):
        c.rect(6 - (y - 16) // 2, y, 8 - (y - 16) // 2, y, front)
    c.rect(2, 21, 5, 22, BOOTS[1])


def figure(way, step):
    """One frame: `way` one of WAYS, `step` 0..3 of the walk or None
    standing."""
    if way == "right":
        return figure("left", step).flipped()
    c = Canvas(WIDTH, HEIGHT)
    walking = step is not None
    bob = 1 if walking and step in (1, 3) else 0
    swing = 0 if not walking or step in (1, 3) else (1 if step == 0 else -1)
    top = 1 - bob
    if way in ("down", "up"):
        _legs_front(c, step if walking else 1, bob)
        # Tunic, belt, arms (the arm against the forward leg swings down).
        c.rect(4, 9 + top, 11, 15 + top, TUNIC[1])
        c.rect(4, 9 + top, 5, 15 + top, TUNIC[2] if way == "down" else TUNIC[0])
        c.rect(4, 14 + top, 11, 14 + top, BELT[0])
        if way == "down":
            c.put(7, 14 + top, BELT[1])
            c.put(8, 14 + top, BELT[1])
        for x, down in ((3, swing), (12, -swing)):
            c.rect(x, 10 + top, x, 13 + top + max(down, 0), TUNIC[0])
            c.put(x, 14 + top + max(down, 0), SKIN[1])
        # Head.
        c.rect(5, 2 + top, 10, 8 + top, SKIN[1])
        c.rect(4, 1 + top, 11, 2 + top, HAIR[1])
        c.rect(5, 0 + top, 10, 0 + top, HAIR[1])
        if way == "down":
            c.put(4, 3 + top, HAIR[1])
            c.put(11, 3 + top, HAIR[1])
            c.put(4, 4 + top, HAIR[0])
            c.put(11, 4 + top, HAIR[0])
            c.put(6, 5 + top, OUTLINE)
            c.put(9, 5 + top, OUTLINE)
            c.rect(5, 8 + top, 10, 8 + top, SKIN[0])
        else:
            c.rect(4, 3 + top, 11, 7 + top, HAIR[1])
            c.rect(5, 7 + top, 10, 7 + top, HAIR[0])
            c.rect(5, 8 + top, 10, 8 + top, SKIN[0])
    else:
        _legs_side(c, step if walking else 1, bob)
        c.rect(5, 9 + top, 10, 15 + top, TUNIC[1])
        c.rect(5, 9 + top, 6, 15 + top, TUNIC[2])
        c.rect(5, 14 + top, 10, 14 + top, BELT[0])
        c.put(5, 14 + top, BELT[1])
        # The near arm swings ahead (left) or behind (right) of the body.
        arm = 8 - 2 * swing
        c.rect(arm, 10 + top, arm, 13 + top, TUNIC[0])
        c.put(arm, 14 + top, SKIN[1])
        # Head in profile: face to the left, hair at the back.
        c.rect(4, 2 + top, 10, 8 + top, SKIN[1])
        c.rect(5, 0 + top, 10, 1 + top, HAIR[1])
        c.rect(7, 2 + top, 11, 6 + top, HAIR[1])
        c.rect(8, 7 + top, 10, 7 + top, HAIR[0])
        c.put(3, 5 + top, SKIN[1])
        c.put(5, 4 + top, OUTLINE)
        c.rect(5, 8 + top, 9, 8 + top, SKIN[0])
    return c.outline(OUTLINE)


def sheet():
    """Every frame on one picture, enlarged twice: a row a way (WAYS
    order), standing first, then the four steps. Returns the picture and
    the animations: (name, [(x, y, w, h) of each frame]) in the sheet's
    pixels."""
    fw, fh = WIDTH * 2, HEIGHT * 2
    out = Canvas(fw * (1 + STEPS), fh * len(WAYS))
    animations = []
    for row, way in enumerate(WAYS):
        frames = []
        for column, step in enumerate((None,) + tuple(range(STEPS))):
            out.blit(figure(way, step).enlarged(2), column * fw, row * fh)
            frames.append((column * fw, row * fh, fw, fh))
        animations.append(("stand_" + way, frames[:1]))
        animations.append(("walk_" + way, frames[1:]))
    return out, animations
