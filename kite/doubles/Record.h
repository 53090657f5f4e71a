// The call record shared by the engine's stand-in doubles.
//
// Until a subsystem exists, the director drives a double with the real class
// name in its place (resource service, texture decoder and caches, csprite,
// skeleton, mesh and particle managers, action manager, labels, transition
// scene, water effect, accelerometer, device queries). Each
// double notes what was done to it here, in call order, as one text per call:
//   "ResService(1)"            construction, with its arguments
//   "ResService::Start"        an operation
//   "~ResService"              destruction
// Tests read the record to check the director's orders; the client switches
// recording off. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace kite {
namespace doubles {

void Note(const std::string& call);
const std::vector<std::string>& Record();
void ClearRecord();
// On by default.
void SetRecording(bool on);
bool IsRecording();

}  // namespace doubles
}  // namespace kite
