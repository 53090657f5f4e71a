// A headless stage for fuzz targets whose readers make textures or nodes:
// a GL context of its own, the texture and sprite services and a director
// drawing into it, made once per process and kept to its end (tearing
// Mesa down leaves driver allocations that read as leaks).
#pragma once

namespace kite {
namespace fuzz {

// True when the stage runs; false (once, with a line on stderr) when no GL
// context can be made, and the target then reads without drawing.
bool HeadlessStage();
// One frame of the director: draws whatever the target put on stage.
void StepFrame();
// Lets go of what the autorelease pool holds, as the end of a frame does.
void DrainAutorelease();

}  // namespace fuzz
}  // namespace kite
