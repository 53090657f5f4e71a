// EventScript: application events injected from a file, for runs without a
// window system to send them.
//
// One event a line, "FRAME EVENT", EVENT one of resign, active, background,
// foreground, memwarn, terminate. FRAME counts the process's frames, the
// frame driver's ticks, not the frames the director drew: a paused director
// still ticks (4 times a second) without drawing, so a script can make it
// active again. Blank lines and lines starting with "#" are skipped. Events
// of a frame are posted right after it, in file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/platform/linux/HostSystem.h"

namespace kite {

class EventScript {
public:
    // False with *error naming the line when the file cannot be read or a
    // line is not "FRAME EVENT".
    bool load(const std::string& path, std::string* error);
    bool parse(const std::string& text, std::string* error);

    // Posts (HostSystem::postEvent) every event due by frame `tick` not yet
    // posted.
    void post(uint64_t tick);
    bool done() const { return m_next >= m_events.size(); }
    // The frame of the last event, 0 without events.
    uint64_t lastTick() const { return m_events.empty() ? 0 : m_events.back().tick; }

    struct Entry {
        uint64_t tick;
        HostEvent event;
    };
    const std::vector<Entry>& events() const { return m_events; }

private:
    std::vector<Entry> m_events;
    size_t m_next = 0;
};

}  // namespace kite
