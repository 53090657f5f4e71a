/*
 * Turns a text script of "[start+]FRAME VERB ARGS" lines into actions run at given director
 * frames. A table of verb readers checks each line's arguments and builds a closure. parse keeps
 * absolute entries and "start+" entries apart, each sorted by frame. anchor folds the relative
 * ones in once, offset by a frame. post runs every due entry in order on each tick. The shot
 * writer, the failure count and the verb table are shared by every script.
 */
#include "linux/EventScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostSystem.h"
#include "linux/RootViewController.h"
#include "linux/gl/FrameCapture.h"

namespace kite {

namespace {

// Rejects empty text, trailing characters, out-of-range values, and the infinities and NaN that
// strtod accepts: "1.5x" and "inf" both fail.
bool ReadDouble(const std::string& word, double* out) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// Base 10 only; the explicit int32 bounds matter where long is wider than int, so "3000000000"
// fails instead of wrapping.
bool ReadId(const std::string& word, int* out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// Splits on any whitespace; runs of blanks give no empty words.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// N numbers and nothing else.
bool ReadNumbers(const std::string& args, size_t count, double* out, const char* shape, std::string* error) {
    const std::vector<std::string> words = Words(args);
    bool ok = words.size() == count;
    for (size_t i = 0; ok && i < count; ++i) ok = ReadDouble(words[i], &out[i]);
    if (!ok) *error = std::string("needs ") + shape;
    return ok;
}

// Arguments reach the reader with leading blanks removed, and blank-only arguments arrive empty,
// so "backspace   " is accepted.
EventScript::VerbReader NoArguments(std::function<void()> run) {
    return [run](const std::string& args, EventScript::Action* action, std::string* error) {
        if (!args.empty()) {
            *error = "takes no arguments";
            return false;
        }
        *action = run;
        return true;
    };
}

// Words come in triples: "1 10 20 2 30 40" gives touches 1 at (10, 20) and 2 at (30, 40); no
// words, or a count that is not a multiple of 3, is rejected. The points are copied into the
// action.
EventScript::VerbReader Touches(HostInput::TouchPhase phase) {
    return [phase](const std::string& args, EventScript::Action* action, std::string* error) {
        const std::vector<std::string> words = Words(args);
        std::vector<HostInput::TouchPoint> points;
        bool ok = !words.empty() && words.size() % 3 == 0;
        for (size_t i = 0; ok && i < words.size(); i += 3) {
            HostInput::TouchPoint p;
            double x = 0, y = 0;
            ok = ReadId(words[i], &p.id) && ReadDouble(words[i + 1], &x) && ReadDouble(words[i + 2], &y);
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
            points.push_back(p);
        }
        if (!ok) {
            *error = "needs ID X Y [ID X Y ...]";
            return false;
        }
        *action = [phase, points] { HostInput::touches(phase, points); };
        return true;
    };
}

// The text is kept as written, inner and trailing blanks included.
EventScript::VerbReader Text(std::function<void(const std::string&)> run) {
    return [run](const std::string& args, EventScript::Action* action, std::string* error) {
        if (args.empty()) {
            *error = "needs a text";
            return false;
        }
        *action = [run, args] { run(args); };
        return true;
    };
}

// Created on first use; until SetShotWriter gives one, the writer is empty and every shot fails.
EventScript::ShotWriter& Shots() {
    static EventScript::ShotWriter* writer = new EventScript::ShotWriter();
    return *writer;
}

// Counts failed shots over all scripts for the whole process.
int s_failedShots = 0;

// Built once on first call; RegisterVerb can later add, replace or remove verbs. Each of the six
// host events is a verb under the name HostEventName gives it.
std::map<std::string, EventScript::VerbReader>& Verbs() {
    static std::map<std::string, EventScript::VerbReader>* verbs = [] {
        auto* v = new std::map<std::string, EventScript::VerbReader>();
        for (HostEvent event : {HostEvent::kResign, HostEvent::kActive, HostEvent::kBackground, HostEvent::kForeground,
                                HostEvent::kMemoryWarning, HostEvent::kTerminate})
            (*v)[HostEventName(event)] = NoArguments([event] { HostSystem::postEvent(event); });
        (*v)["begin"] = Touches(HostInput::TouchPhase::kBegin);
        (*v)["move"] = Touches(HostInput::TouchPhase::kMove);
        (*v)["end"] = Touches(HostInput::TouchPhase::kEnd);
        (*v)["cancel"] = Touches(HostInput::TouchPhase::kCancel);
        (*v)["text"] = Text([](const std::string& t) { HostInput::insertText(t); });
        (*v)["mark"] = Text([](const std::string& t) { HostInput::setMarkedText(t); });
        (*v)["backspace"] = NoArguments([] { HostInput::deleteBackward(); });
        (*v)["unmark"] = NoArguments([] { HostInput::unmarkText(); });
        (*v)["return"] = NoArguments([] { HostInput::returnKey(); });
        (*v)["accel"] = [](const std::string& args, EventScript::Action* action, std::string* error) {
            double a[3];
            if (!ReadNumbers(args, 3, a, "X Y Z", error)) return false;
            *action = [x = a[0], y = a[1], z = a[2]] { HostInput::accelerate(x, y, z); };
            return true;
        };
        (*v)["loc"] = [](const std::string& args, EventScript::Action* action, std::string* error) {
            double a[2];
            if (!ReadNumbers(args, 2, a, "LAT LON", error)) return false;
            // The bounds are inclusive: 90 and -180 pass.
            if (a[0] < -90 || a[0] > 90 || a[1] < -180 || a[1] > 180) {
                *error = "needs a latitude within ±90 and a longitude within ±180";
                return false;
            }
            *action = [lat = a[0], lon = a[1]] { HostInput::location(lat, lon); };
            return true;
        };
        // A press on the update dialog's button: 0 cancel, 1 OK.
        (*v)["alert"] = [](const std::string& args, EventScript::Action* action, std::string* error) {
            const std::vector<std::string> words = Words(args);
            if (words.size() != 1 || (words[0] != "0" && words[0] != "1")) {
                *error = "needs 0 (cancel) or 1 (OK)";
                return false;
            }
            *action = [button = words[0] == "1" ? 1 : 0] { PressUpdateAlertButton(button); };
            return true;
        };
        (*v)["shot"] = [](const std::string& args, EventScript::Action* action, std::string* error) {
            if (args.empty()) {
                *error = "needs a file";
                return false;
            }
            // Found now rather than when the frame comes, after a run that
            // may have taken minutes.
            std::string why;
            // The path is checked when the script is parsed, so a bad path stops the script before
            // it runs.
            if (!CanWriteFile(args, &why)) {
                *error = "cannot be written to " + args + ": " + why;
                return false;
            }
            *action = [path = args] {
                // Kept as the reason when no writer is set; a writer that fails supplies its own.
                std::string why = "no frame capture in this run";
                if (Shots() && Shots()(path, &why)) {
                    CCLog(kLogInfo, "kite: shot written to %s", path.c_str());
                    return;
                }
                ++s_failedShots;
                CCLog(kLogError, "kite: shot %s not written: %s", path.c_str(), why.c_str());
                std::fprintf(stderr, "kite: shot %s not written: %s\n", path.c_str(), why.c_str());
            };
            return true;
        };
        return v;
    }();
    return *verbs;
}

}  // namespace

// An empty writer makes every later shot fail.
void EventScript::SetShotWriter(ShotWriter writer) { Shots() = std::move(writer); }

int EventScript::FailedShots() { return s_failedShots; }

// An empty reader removes the verb instead of storing one that cannot be called.
void EventScript::RegisterVerb(const std::string& verb, VerbReader reader) {
    if (reader)
        Verbs()[verb] = std::move(reader);
    else
        Verbs().erase(verb);
}

// The whole file is read first. When parsing fails, every problem is joined into *error, one per
// line, replacing what it held.
bool EventScript::load(const std::string& path, std::string* error) {
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read the input file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (parse(text.str(), path)) return true;
    error->clear();
    for (const std::string& problem : m_problems) *error += (error->empty() ? "" : "\n") + problem;
    return false;
}

// Lines are numbered from 1; a trailing CR is cut so CRLF files parse, and blank lines and lines
// whose first word begins with '#' are skipped.
bool EventScript::parse(const std::string& text, const std::string& source) {
    std::vector<Entry> entries, waiting;
    m_problems.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string tickText, verb;
        // "#x" and "# x" both count as comments; a '#' later in the line is not one.
        if (!(words >> tickText) || tickText[0] == '#') continue;
        std::string problem;
        Action action;
        static const std::string kStart = "start+";
        const bool fromStart = tickText.compare(0, kStart.size(), kStart) == 0;
        if (fromStart) tickText.erase(0, kStart.size());
        // At most 18 digits, so stoull below cannot overflow. "start+30" gives 30 in the waiting
        // list, while "start+" alone gives an empty frame and is reported.
        const bool digits = !tickText.empty() &&
                            tickText.find_first_not_of("0123456789") == std::string::npos && tickText.size() <= 18;
        if (!digits) {
            problem = "\"" + tickText + "\" is not a frame number";
        } else if (!(words >> verb)) {
            problem = "no verb after the frame";
        } else {
            // The arguments: the rest of the line after the verb's blank.
            std::string args;
            std::getline(words, args);
            const size_t start = args.find_first_not_of(" \t");
            args = start == std::string::npos ? std::string() : args.substr(start);
            auto found = Verbs().find(verb);
            std::string error;
            if (found == Verbs().end())
                problem = "unknown verb \"" + verb + "\"";
            else if (!found->second(args, &action, &error))
                problem = "\"" + verb + "\" " + error;
        }
        // Every bad line is recorded, so a single parse reports all problems at once.
        if (!problem.empty()) {
            m_problems.push_back(source + " line " + std::to_string(number) + ": " + problem);
            continue;
        }
        (fromStart ? waiting : entries).push_back({std::stoull(tickText), std::move(action)});
    }
    // Frames ascending, file order within one.
    const auto earlier = [](const Entry& a, const Entry& b) { return a.tick < b.tick; };
    // A stable sort keeps file order among entries of the same frame.
    std::stable_sort(entries.begin(), entries.end(), earlier);
    std::stable_sort(waiting.begin(), waiting.end(), earlier);
    // Progress and anchoring are reset even on failure; a script with any problem keeps no entries
    // at all.
    m_anchored = false;
    m_next = 0;
    if (!m_problems.empty()) {
        m_entries.clear();
        m_waiting.clear();
        return false;
    }
    m_entries = std::move(entries);
    m_waiting = std::move(waiting);
    return true;
}

// Only the first call has effect until the next parse. Entries already run are dropped. For
// example, a waiting entry at 5 anchored at 100 runs at 105, after any absolute entry at 105.
void EventScript::anchor(uint64_t tick) {
    if (m_anchored) return;
    m_anchored = true;
    // The entries not yet run keep their order; the waiting ones join them,
    // after any absolute entry of the same frame.
    std::vector<Entry> rest(std::make_move_iterator(m_entries.begin() + static_cast<std::ptrdiff_t>(m_next)),
                            std::make_move_iterator(m_entries.end()));
    for (Entry& entry : m_waiting) {
        entry.tick += tick;
        rest.push_back(std::move(entry));
    }
    m_waiting.clear();
    std::stable_sort(rest.begin(), rest.end(), [](const Entry& a, const Entry& b) { return a.tick < b.tick; });
    m_entries = std::move(rest);
    m_next = 0;
}

// Every entry at or before `tick` runs, so a late tick catches up on all overdue entries in their
// sorted order.
void EventScript::post(uint64_t tick) {
    // An entry may post an event that ends the run; each is taken off first.
    while (m_next < m_entries.size() && m_entries[m_next].tick <= tick) {
        Action action = m_entries[m_next++].action;
        if (action) action();
    }
}

}  // namespace kite
