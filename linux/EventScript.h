// EventScript: what a device's user and system would do, injected from a
// file for runs without a window system (`kite --input FILE`, also read as
// `--events FILE`).
//
// One entry a line, "FRAME VERB [ARGS]". FRAME counts the process's frames,
// the frame driver's ticks, not the frames the director drew: a paused
// director still ticks (4 times a second) without drawing, so a script can
// make it active again. The entries of frame F run just before tick F (frame
// 0 before the first), in file order, so a position given for a frame is
// there when that frame polls for it. The verbs:
//
//   resign | active | background | foreground | memwarn | terminate
//                                       an application event
//   begin|move|end|cancel ID X Y [ID X Y ...]
//                                       one touch event, places in pixels
//   text UTF8                           typed text (the rest of the line)
//   backspace                           delete backward
//   mark TEXT | unmark                  a composition, and its commit
//   return                              the keyboard's return key
//   accel X Y Z                         an accelerometer sample (gravities)
//   loc LAT LON                         a position (degrees)
//   alert 0|1                           a press on the update dialog's
//                                       cancel (0) or OK (1) button
//
// More verbs can be registered (RegisterVerb) before a file is read; the
// host's channel kit adds "kit relogin|logout|leave|session-invalid", the
// user centre's actions (HostChannelKit.h), and the host "stats", a line of
// what a long run holds (RunStats.h). Blank
// lines and lines starting with "#" are skipped. A line with an unknown verb
// or arguments its verb cannot read refuses the whole file: every such line
// is reported with its number and nothing of the file runs, since a run
// steered by a file is meant to go the same way every time, and a typo that
// dropped a line would change it without a word.
//
// A frame written "start+N" counts from the game's start instead: the tick
// at which the host saw the scripts' Start run (anchor()), so a run whose
// update and login take a varying number of frames still meets the game
// at the same frames. Such entries wait, and keep done() false, until the
// anchor is set; "start+0" runs just before the first tick after it.
//
//   shot FILE                           the last frame drawn, as a PNG (the
//                                       host's capture, ShotWriter); the
//                                       file's folder must exist and be
//                                       writable when the line is read
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kite {

class EventScript {
public:
    using Action = std::function<void()>;
    // Reads the arguments of one line (the text after the verb, leading
    // blanks removed) into the action to run at its frame; false with
    // *error set when they do not fit the verb.
    using VerbReader = std::function<bool(const std::string& args, Action* action, std::string* error)>;

    // Adds a verb for every file read afterwards, or replaces one; a null
    // reader removes it.
    static void RegisterVerb(const std::string& verb, VerbReader reader);

    // False with *error set when the file cannot be read or holds lines
    // that cannot be (then *error holds their reports, a line each).
    bool load(const std::string& path, std::string* error);
    // False when a line cannot be read: then the script holds no entry and
    // problems() reports each bad line, "SOURCE line N: what is wrong".
    bool parse(const std::string& text, const std::string& source = "input");

    // Runs every entry due by frame `tick` not yet run.
    void post(uint64_t tick);
    // The entries counted from the game's start are due from `tick` on; only
    // the first call counts.
    void anchor(uint64_t tick);
    bool anchored() const { return m_anchored; }
    bool done() const { return m_next >= m_entries.size() && m_waiting.empty(); }

    // What the "shot" verb calls: writes the last drawn frame to the path,
    // false with *error set when it could not. The host sets it; without
    // one a shot is reported and skipped at its frame.
    using ShotWriter = std::function<bool(const std::string& path, std::string* error)>;
    static void SetShotWriter(ShotWriter writer);
    // The frame of the last entry, 0 without entries.
    uint64_t lastTick() const { return m_entries.empty() ? 0 : m_entries.back().tick; }
    size_t entryCount() const { return m_entries.size(); }
    // The reports of the lines the last parse could not read.
    const std::vector<std::string>& problems() const { return m_problems; }
    // Shots whose writer failed, in this process so far.
    static int FailedShots();

private:
    struct Entry {
        uint64_t tick;
        Action action;
    };
    std::vector<Entry> m_entries;
    // "start+N" entries until the anchor: N in place of the tick.
    std::vector<Entry> m_waiting;
    bool m_anchored = false;
    size_t m_next = 0;
    std::vector<std::string> m_problems;
};

}  // namespace kite
