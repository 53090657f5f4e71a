/*
 * Holds a process-wide list of noted call names, appended only while recording is on.
 */
#include "kite/doubles/Record.h"

namespace kite {
namespace doubles {

namespace {
std::vector<std::string>& Calls() {
    // Never freed, so the list outlives static destruction.
    static auto* calls = new std::vector<std::string>();
    return *calls;
}
bool g_recording = true;
}  // namespace

void Note(const std::string& call) {
    if (g_recording) Calls().push_back(call);
}

const std::vector<std::string>& Record() { return Calls(); }

void ClearRecord() { Calls().clear(); }

void SetRecording(bool on) { g_recording = on; }

bool IsRecording() { return g_recording; }

}  // namespace doubles
}  // namespace kite
