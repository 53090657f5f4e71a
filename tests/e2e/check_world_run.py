#!/usr/bin/env python3
"""The world sample end to end: tools/run_sample runs it against the local
update, login and game server with its events file, and this script checks
what the run left behind.

  check_world_run.py SOURCE_DIR BUILD_DIR OUT_DIR

Each run works in a folder of its own below OUT_DIR (run-XXXX, removed when
the run passes, kept and named when it fails), so two runs at once, of one
build tree or of two, never share a data folder.

- the runner's last line: the update, the login, four walks that arrived,
  the chat line back, three scenes and exit 0;
- the kept frames against the reviewed goldens tests/golden/WorldSample.*
  (tests/e2e/world_frames.md says what each shows), pixel for pixel but for
  the torch's flames (below); and, golden or not, no frame more than 5%
  the clear colour (the camera held to the map, the ground drawn) nor with
  a pure white square of 64 x 64 or more;
- the server's journal: the update's lists and files, the login's ticket
  request, the chat line going out on the game connection;
- the last frame (--screenshot) and the kept frames: opaque, as a screen
  shows them; no error lines of the sound libraries on stderr;
- the client log: no error line, no call into a closed Lua state, no
  warning (a clean run has nothing to warn of: the screens' effects ship
  with the sample); the interface's own lines: its layout
  loaded, the music switched on, the volume slider dragged, the names' box
  unticked; the map's area-of-interest reports as the hero walks: the tree,
  the chest and the tree along the east edge (ids 1, 2, 3) appear on his
  first walk, not before he sets out, and he walks into the old gate's zone
  on his second;
- a start killed during its update (the server holds back the world's map,
  the client is killed at a random moment while it waits) and started again
  on what it left: the same summary, the same frames.

The torch's flames draw from the C library's random sequence, which the
resource service also draws from whenever a load finishes, and loads finish
on worker threads: the flames' pixels differ from run to run. Their box
(TORCH, in view pixels, by frame) is left out of the comparison; it must
still hold flame-coloured pixels in the frames where the torch is lit, so a
torch that went out shows, and their middle must be over the hero's head.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from pixelart.canvas import read_png, translucent  # noqa: E402

FRAMES = ("world", "walk", "gate", "bag", "chat", "fade", "town", "back", "corner")
# Frames whose torch must show flames; "fade" is left out: the fade's black
# dims them below what counts as a flame here.
LIT = ("world", "walk", "gate", "bag", "chat", "back", "corner")
# The flames' box by frame: (x0, y0, x1, y1), ends excluded. The camera is
# held to the map, so the hero is not always at the view's centre: the box
# spans where his head stands in the kept frames (x 390 to 610), above his
# head (from y 288), which stays in the comparison with the rest of him; in
# "corner" he stands at the map's bottom-left corner (his feet at 112,624).
TORCH = {"corner": (70, 480, 160, 592)}
TORCH_ELSEWHERE = (320, 150, 660, 288)
# A flame's pixel: bright red, little blue; the path's lightest pebbles
# come near it, so a lit torch shows far more of them than the ground does.
FLAMES = 100
# Where the hero's head is across the view in the lit frames (x in view
# pixels; the stepped clock puts him there in every run): the torch's flames
# burn over it, their middle within FLAMES_OFF of it, whether he stands or
# walks (the air leans them back only a little). Flames left behind where
# they were born would trail far behind a walker, or stand off to one side.
HEAD = {"world": 400, "walk": 476, "gate": 481, "bag": 592, "chat": 592, "back": 592, "corner": 112}
FLAMES_OFF = 12
# What the game says of its interface in a run of the events file: the
# layout loaded, the music switched on, the volume dragged to 80 (from 50),
# the names' box unticked.
INTERFACE_SAID = ("interface loaded", "music on", "volume 80", "names off")


# What a frame of the world must not show: more than a twentieth of the view
# in the clear colour (ground beyond the map, or none drawn), or a pure white
# square of 64 x 64 or more (a picture that failed to load, a debug mark).
CLEAR = (0, 0, 0)
CLEAR_SHARE = 0.05
WHITE_SIDE = 64


def look_problems(name, rows):
    """What is wrong with how a frame looks, as text lines."""
    problems = []
    width, height = len(rows[0]), len(rows)
    clear = sum(row.count(CLEAR) for row in rows)
    if clear > CLEAR_SHARE * width * height:
        problems.append("%s: %.1f%% of the frame is the clear colour (at most %d%%)" %
                        (name, 100.0 * clear / (width * height), 100 * CLEAR_SHARE))
    # Each column's run of white ending at the row; a square ends on a row
    # where WHITE_SIDE columns side by side have runs that long.
    runs = [0] * width
    for y, row in enumerate(rows):
        side = 0
        for x, pixel in enumerate(row):
            runs[x] = runs[x] + 1 if pixel == (255, 255, 255) else 0
            side = side + 1 if runs[x] >= WHITE_SIDE else 0
            if side >= WHITE_SIDE:
                return problems + ["%s: a pure white square of %d x %d ends at %d,%d" %
                                   (name, WHITE_SIDE, WHITE_SIDE, x, y)]
    return problems


def in_torch(name, x, y):
    x0, y0, x1, y1 = TORCH.get(name, TORCH_ELSEWHERE)
    return x0 <= x < x1 and y0 <= y < y1


def compare(name, got_path, want_path):
    """Problems of one frame against its golden, as text lines."""
    if not os.path.exists(got_path):
        return ["%s: no frame kept" % name]
    if not os.path.exists(want_path):
        return ["%s: no golden %s (a new frame: renew the goldens and look at it)" % (name, want_path)]
    # Read once with its alpha: the colours compare, the alpha counts.
    gw, gh, seen_rgba = read_png(got_path, alpha=True)
    got = [[pixel[:3] for pixel in row] for row in seen_rgba]
    ww, wh, want = read_png(want_path)
    if (gw, gh) != (ww, wh):
        return ["%s: %dx%d, the golden is %dx%d" % (name, gw, gh, ww, wh)]
    masked = name != "town"
    wrong, first = 0, None
    for y in range(gh):
        if got[y] == want[y]:
            continue
        for x in range(gw):
            if got[y][x] != want[y][x] and not (masked and in_torch(name, x, y)):
                wrong += 1
                first = first or (x, y, got[y][x], want[y][x])
    problems = look_problems(name, got)
    seen = sum(1 for row in seen_rgba for pixel in row if pixel[3] != 255)
    if seen:
        problems.append("%s: %d translucent pixels; a frame is kept as the screen shows it, opaque" % (name, seen))
    if wrong:
        problems.append("%s: %d pixels differ from the golden, the first at %d,%d: %s, golden %s" %
                        ((name, wrong) + first))
    if name in LIT:
        flames = [x for y in range(gh) for x in range(gw)
                  if in_torch(name, x, y) and got[y][x][0] > 225 and got[y][x][2] < 150 and got[y][x][0] > got[y][x][2] + 90]
        if len(flames) < FLAMES:
            problems.append("%s: the torch shows no flames (%d flame pixels)" % (name, len(flames)))
        elif abs(sum(flames) / len(flames) - HEAD[name]) > FLAMES_OFF:
            problems.append("%s: the torch's flames burn about x %d, the hero's head is at x %d" %
                            (name, sum(flames) / len(flames), HEAD[name]))
    return problems


# A run's hang guard: the check's three runs end inside the test's own limit
# (2400 s), so a hung run is reported here, with the kept folder, rather than
# killed by the test runner.
RUN_SECONDS = 700


def sample(source, build, folder, shots, *options):
    env = dict(os.environ, KITE_SAMPLE_DIR=folder)
    command = [sys.executable, os.path.join(source, "tools", "run_sample"), build, "--sample", "world",
               "--shots", shots] + list(options)
    try:
        return subprocess.run(command, env=env, capture_output=True, text=True, timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired as hung:
        said = hung.stdout.decode(errors="replace") if isinstance(hung.stdout, bytes) else (hung.stdout or "")
        return subprocess.CompletedProcess(command, -1, said, "run_sample did not end within %d s" % RUN_SECONDS)


def frames_and_summary(source, run, shots, label):
    said = run.stdout.strip().splitlines()
    problems = []
    want = "world: updated=1 login=1 walked=4 chat=1 scenes=3 exit=0"
    if not said or said[-1] != want:
        problems.append("%s: the run ended with %r, not %r" % (label, said[-1] if said else "", want))
    goldens = os.path.join(source, "tests", "golden")
    for name in FRAMES:
        problems += ["%s: %s" % (label, p) for p in compare(name, os.path.join(shots, name + ".png"),
                                                            os.path.join(goldens, "WorldSample.%s.png" % name))]
    return problems


# The things the map reports as the hero comes near, by id.
THINGS = {1: "tree", 2: "chest", 3: "tree"}


def aoi_problems(said):
    """What is wrong with the area-of-interest reports among the client log's
    "world:" lines `said`."""
    def first(prefix):
        return next((i for i, line in enumerate(said) if line.startswith(prefix)), None)

    walk1, walk2, arrived1 = first("walk 1 "), first("walk 2 "), first("arrived ")
    if None in (walk1, walk2, arrived1):
        return ["the log has no first walk, arrival or second walk to place the reports by"]
    problems = []
    for thing_id, kind in sorted(THINGS.items()):
        seen = first("appears %s %d" % (kind, thing_id))
        if seen is None:
            problems.append("the %s %d never appeared" % (kind, thing_id))
        elif not walk1 < seen < arrived1:
            problems.append("the %s %d appeared at line %d, not on the first walk (lines %d to %d)" %
                            (kind, thing_id, seen, walk1, arrived1))
    gate = [i for i, line in enumerate(said) if line == "zone gate"]
    if not gate or gate[0] < walk2:
        problems.append("the hero did not walk into the gate's zone on his second walk (at %s, walk 2 at %d)" %
                        (gate, walk2))
    return problems


def main():
    source, build, parent = sys.argv[1:4]
    os.makedirs(parent, exist_ok=True)
    out = tempfile.mkdtemp(prefix="run-", dir=parent)
    shots = os.path.join(out, "shots")
    screenshot = os.path.join(out, "screenshot.png")
    run = sample(source, build, os.path.join(out, "run"), shots, "--screenshot", screenshot)
    problems = frames_and_summary(source, run, shots, "first start")
    # Without a sound device the client says so in one line; the sound
    # libraries' own search for one prints nothing.
    noise = [line for line in run.stderr.splitlines() if line.startswith(("ALSA lib", "AL lib"))]
    if noise:
        problems.append("%d lines of the sound libraries on stderr, the first: %s" % (len(noise), noise[0]))
    if not os.path.exists(screenshot):
        problems.append("no screenshot")
    else:
        seen = translucent(screenshot)
        if seen:
            problems.append("the screenshot has %d translucent pixels" % seen)

    journal = os.path.join(out, "run", "server.jsonl")
    lines = [json.loads(line) for line in open(journal)] if os.path.exists(journal) else []
    targets = [line.get("target", "") for line in lines]
    for needed in ("/diff/version/remote/version.wvf", "/scriptspak/game.pak", "/res/world/world.map",
                   "/res/town/town.tmx", "/login/ticket/test.php", "game:accept"):
        if not any(needed in target for target in targets):
            problems.append("the server journal has no request for %s" % needed)
    chat = "68656C6C 6F207468 657265"  # "hello there", as the connection's frame carries it
    if not any(line.get("target") == "game:recv" and chat in line.get("hex", "") for line in lines):
        problems.append("the chat line never reached the game server")

    log = os.path.join(out, "run", "data", "client.log")
    lines = [line for line in open(log, errors="replace")] if os.path.exists(log) else ["no client log"]
    errors = [line.strip() for line in lines if "(Error)" in line or line == "no client log"]
    problems += ["client log: %s" % line for line in errors[:5]]
    closed = [line.strip() for line in lines if "no Lua state" in line]
    if closed:
        problems.append("client log: %d calls met a closed Lua state, the first: %s" % (len(closed), closed[0]))
    warnings = [line.strip() for line in lines if "(Warning)" in line]
    if warnings:
        problems.append("client log: %d warnings, the first: %s" % (len(warnings), "; ".join(warnings[:3])))
    # The interface built from its layout, and the controls the events use
    # beyond the bag and the chat, each as the game tells of it.
    for said in INTERFACE_SAID:
        if not any("world: " + said in line for line in lines):
            problems.append("client log: no \"world: %s\" line" % said)
    said = [line.split("world: ", 1)[1].strip() for line in lines if "world: " in line] \
        if os.path.exists(log) else []
    problems += ["client log: %s" % problem for problem in aoi_problems(said)]

    # Killed halfway through the update, then started again on its folder.
    again = os.path.join(out, "again")
    killed = sample(source, build, again, os.path.join(out, "killed_shots"), "--kill-during-update")
    if "world: killed during the update" not in killed.stdout:
        problems.append("the client was not killed during its update: %s" % killed.stdout[-500:])
    elif os.path.exists(os.path.join(again, "data", "res", "world", "world.map")):
        problems.append("the held-back map is there after the kill: the kill came too late")
    restarted = sample(source, build, again, os.path.join(out, "again_shots"), "--keep-data")
    problems += frames_and_summary(source, restarted, os.path.join(out, "again_shots"), "after the kill")

    if problems:
        print("\n".join(problems))
        for label, what in (("first start", run), ("restart", restarted)):
            print("--- %s: runner output ---\n%s\n%s" % (label, what.stdout[-2000:], what.stderr[-2000:]))
        print("the runs' folders are kept in %s" % out)
        return 1
    print("ok: %d frames twice, the journal, the log and %s" % (len(FRAMES), killed.stdout.strip().splitlines()[-1]))
    shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
