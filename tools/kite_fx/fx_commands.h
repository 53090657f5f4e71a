// The commands of kite_fx. Each takes the arguments after its own name and
// returns the exit status: 0 done, 1 the work failed, 2 bad arguments (it
// has printed why and its usage to stderr, through BadArguments, before
// doing anything). A command's usage is its lines of `kite_fx --help`, each
// indented by the width of "usage: ":
//
//   "       kite_fx mesh build SPEC OUT\n"
//   "       kite_fx mesh info FILE\n"
#pragma once

#include <string>

namespace kite_fx {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// "kite_fx COMMAND: why", then the command's usage (its first line under
// "usage: "), on stderr; returns 2.
int BadArguments(const char* command, const std::string& why, const char* usage);

int RunValue(int argc, char** argv);
extern const char kValueUsage[];
int RunRun(int argc, char** argv);
extern const char kRunUsage[];
int RunRoundtrip(int argc, char** argv);
extern const char kRoundtripUsage[];
// fx_actions.cpp: the action manager's order, frame by frame.
int RunActions(int argc, char** argv);
extern const char kActionsUsage[];
// fx_eases.cpp: what every ease hands its inner action.
int RunEaseTable(int argc, char** argv);
extern const char kEaseTableUsage[];
// fx_transforms.cpp: transform and spline actions, frame by frame.
int RunTransforms(int argc, char** argv);
extern const char kTransformsUsage[];
// fx_grids.cpp: one grid effect over a full-window scene.
int RunGrids(int argc, char** argv);
extern const char kGridsUsage[];
// fx_tiles.cpp: one tile effect over a full-window scene, and the orbit camera.
int RunTiles(int argc, char** argv);
extern const char kTilesUsage[];
int RunOrbit(int argc, char** argv);
extern const char kOrbitUsage[];
// fx_artfont.cpp: art-font labels and floating numbers on stage.
int RunArtFont(int argc, char** argv);
extern const char kArtFontUsage[];
// fx_effectnodes.cpp: progress timers, a motion streak and a trail on stage.
int RunProgress(int argc, char** argv);
extern const char kProgressUsage[];
int RunStreak(int argc, char** argv);
extern const char kStreakUsage[];
int RunTrail(int argc, char** argv);
extern const char kTrailUsage[];
int RunGlyphCache(int argc, char** argv);
extern const char kGlyphCacheUsage[];
int RunMesh(int argc, char** argv);
extern const char kMeshUsage[];
int RunSkeleton(int argc, char** argv);
extern const char kSkeletonUsage[];
// fx_texture.cpp: the effect tests' fixture pictures.
int RunTexture(int argc, char** argv);
extern const char kTextureUsage[];

}  // namespace kite_fx
