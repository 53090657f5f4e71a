#include "linux/EventScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kite {

bool EventScript::load(const std::string& path, std::string* error) {
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read the events file " + path;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (!parse(text.str(), error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool EventScript::parse(const std::string& text, std::string* error) {
    std::vector<Entry> events;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string tickText, word, extra;
        if (!(words >> tickText) || tickText[0] == '#') continue;
        HostEvent event;
        const bool digits = tickText.find_first_not_of("0123456789") == std::string::npos && tickText.size() <= 18;
        if (!digits || !(words >> word) || !ParseHostEvent(word, &event) || (words >> extra)) {
            *error = "line " + std::to_string(number) + " is not \"FRAME resign|active|background|foreground|"
                     "memwarn|terminate\": " + line;
            return false;
        }
        events.push_back({std::stoull(tickText), event});
    }
    // Frames ascending, file order within one.
    std::stable_sort(events.begin(), events.end(), [](const Entry& a, const Entry& b) { return a.tick < b.tick; });
    m_events = std::move(events);
    m_next = 0;
    return true;
}

void EventScript::post(uint64_t tick) {
    while (m_next < m_events.size() && m_events[m_next].tick <= tick) HostSystem::postEvent(m_events[m_next++].event);
}

}  // namespace kite
