// The call record of the engine's stand-ins.
//
// Until a subsystem exists, a stand-in with the real class name takes its
// place: the least classes that core's nodes are built on (action manager,
// grid, texture, atlas, sprite, label, render texture, transition scene) and
// the services the director drives, registered by the doubles library
// (texture decoder and caches, csprite, skeleton, mesh and particle managers,
// water effect, bitmap-font cache). Each notes what was done to it here, in
// call order, as one text per call:
//   "TexDecoder()"             construction, with its arguments
//   "TexDecoder::Start"        an operation
//   "~TexDecoder"              destruction
// Tests turn recording on and read the record to check the engine's orders.
// Recording is off unless a test turns it on; while it is off a note costs a
// flag test and nothing else, so a stand-in whose note needs a built text
// tests IsRecording() before building it. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace kite {
namespace doubles {

namespace detail {
inline bool g_recording = false;
void Append(const std::string& call);
void Append(const char* call);
}  // namespace detail

inline bool IsRecording() { return detail::g_recording; }
inline void SetRecording(bool on) { detail::g_recording = on; }

inline void Note(const char* call) {
    if (IsRecording()) detail::Append(call);
}
inline void Note(const std::string& call) {
    if (IsRecording()) detail::Append(call);
}

const std::vector<std::string>& Record();
void ClearRecord();

}  // namespace doubles
}  // namespace kite
