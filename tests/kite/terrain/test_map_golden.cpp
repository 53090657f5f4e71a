// Pictures of a map as kite_map view shows it: the terrain of a 2 x 2 slice
// map, a csprite image tile standing on its sort point and an animated
// csprite tile standing on its box, from two camera positions.
//
// tests/data/maptiles/view.mapspec says what each slice and tile shows. The
// first picture has the camera where both tiles show (the tree's image
// covering its box, 100..164 x 312..344 with y up, anchored by its sort
// point; the rock standing at (308, 160), its box's height below its
// position); the second over the map's right half, where the tree is off
// the view and the rock sits near its left edge.
// JPEG slices allow 3 steps a channel (decoders may round differently).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "linux/gl/FrameCapture.h"
#include "tests/support/gl_test.h"

namespace kite {
namespace {

std::string Shoot(const std::string& name, const std::string& camera) {
    std::filesystem::create_directories(KITE_TEST_OUTPUT_DIR);
    const std::string out = std::string(KITE_TEST_OUTPUT_DIR) + "/" + name + ".shot.png";
    const std::string command = std::string(KITE_MAP_TOOL) + " view --root " + KITE_MAPTILE_DATA +
                                " --map /view.map --size 256x192 --camera " + camera +
                                " --frames 40 --png-at 40:" + out + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

void Check(const std::string& name, const std::string& camera) {
    RGBAImage image;
    std::string why;
    ASSERT_TRUE(ReadPNG(Shoot(name, camera), &image, &why)) << why;
    EXPECT_MATCHES_GOLDEN_TOL(image, "MapGolden." + name, 3);
}

TEST(MapGolden, BothTilesOverFourSlices) { Check("both_tiles", "212,252"); }

TEST(MapGolden, TheRightHalf) { Check("right_half", "400,200"); }

}  // namespace
}  // namespace kite
