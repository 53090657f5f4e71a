// kite_fx glyph_cache as a separate process: the frame of glyph-cache
// labels (two fonts, three colours, a stroke, a shadow, a fallback) and the
// first font's cache texture, against reviewed goldens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "linux/gl/FrameCapture.h"
#include "tests/kite/actions/fx_tool.h"
#include "tests/support/gl_test.h"

namespace kite {
namespace test {
namespace {

TEST(GlyphGolden, SceneAndCacheDump) {
    const std::string frame = std::string(KITE_TEST_OUTPUT_DIR) + "/glyph_cache_frame.png";
    const std::string dump = std::string(KITE_TEST_OUTPUT_DIR) + "/glyph_cache_dump.png";
    std::filesystem::create_directories(KITE_TEST_OUTPUT_DIR);
    RunFxTool("glyph_cache --frames 3 --out " + frame + " --dump-cache " + dump);
    RGBAImage picture, sheet;
    std::string error;
    ASSERT_TRUE(ReadPNG(frame, &picture, &error)) << error;
    ASSERT_TRUE(ReadPNG(dump, &sheet, &error)) << error;
    EXPECT_MATCHES_GOLDEN(picture, "glyph_cache_scene");
    EXPECT_MATCHES_GOLDEN(sheet, "glyph_cache_dump");
}

}  // namespace
}  // namespace test
}  // namespace kite
