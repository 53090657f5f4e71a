// The effect runner behind `kite_fx run`, callable in-process by tests: a
// director with a headless view and a running game scene, the resource
// service over a loose-file pack on a folder, the recording script engine
// and a stepped engine clock. It creates one effect by name, waits until it
// is loaded, resets it and steps it frame by frame, writing a trace:
//
//   frame F elapsed=E active=A
//     tech I NAME group=G active=A
//       p TYPE pos=X,Y,Z dir=X,Y,Z ttl=T size=W,H,D rot=R col=R,G,B,A uv=L,T,R,B
//   play_end frame=F
//   ok frames=N
//
// or "failed: loading" (status 1) when the script's request ends without an
// effect, or 600 frames pass.
//
// With a picture asked for (png or picture), the run draws: it takes a
// headless GL context of its own (made once per size and kept for the
// process), registers the texture and csprite services, waits for every
// renderer's texture as well as for the script (and for the scripts and
// textures of the effects particles carry, and every mesh entity's mesh,
// skeleton and texture), and after the last frame
// draws the scene once more over the background, effect at the view's
// centre, and keeps that frame. GL errors of the run are traced as
// "gl error 0xNNNN"; a failed write as "failed: png ..." (status 1).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kite {
struct RGBAImage;
namespace test {

struct FxRunOptions {
    std::string root;              // the pack's folder
    std::string scripts = "fx/";   // the script root below it
    float dt = 0.016f;
    int frames = 1;
    unsigned seed = 1;
    int group = -1;                // -1: the effect's own
    bool once = false;             // SetCycleCustom(false)
    bool particles = false;        // one line per active particle
    bool testTypes = false;        // register the test emitter, affector, renderer
    std::string name;
    std::string textures = "fx/";  // the texture root below the pack's folder
    std::string meshes = "mesh/";  // the mesh root below the pack's folder
    std::string png;               // the last frame as a PNG file
    RGBAImage* picture = nullptr;  // the last frame, in process
    int width = 128;               // the view, when drawing
    int height = 128;
    unsigned char background[3] = {0, 0, 0};
    float place[3] = {0, 0, 0};    // the effect's position x, y and turn about z in degrees
};

// 0 done, 1 the effect did not load.
int RunFx(const FxRunOptions& options, std::FILE* out);

// RunFx into a string: the trace, and the status through `status` when
// given.
std::string RunFxTrace(const FxRunOptions& options, int* status = nullptr);
// The reviewed trace "<folder>/<name>.trace"; empty when there is none.
std::string ReviewedTrace(const std::string& folder, const std::string& name);

// Reads each plain script file into an effect, saves it, reads the saved
// file, saves again and compares the two saves; writes
// "N files, D differences" (a file that cannot be read counts as one).
// 0 without differences, else 1.
int RoundtripFx(const std::vector<std::string>& files, bool testTypes, std::FILE* out);

}  // namespace test
}  // namespace kite
