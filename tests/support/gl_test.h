// Test helpers for anything that draws: a GL context made once per suite on
// the headless path, and comparison against reviewed golden PNGs.
//
// Golden images live in tests/golden/ and are committed after review; the
// suite never writes them. On a mismatch the actual frame and a diff image
// (mismatching pixels red, the rest a dimmed copy) are written to the test's
// output folder so the failure can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"

namespace kite {
namespace test {

class GLTest : public ::testing::Test {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    // Without GL the test fails when CI is set and is skipped otherwise.
    void SetUp() override;
    static GLContext* Context();
    // The current frame, top-down.
    static RGBAImage Capture();
};

// Compares an image with a golden PNG; a channel may differ by at most
// `tolerance`. Writes <outputDir>/<name>.actual.png and .diff.png on mismatch.
::testing::AssertionResult MatchesGolden(const RGBAImage& actual, const std::string& goldenPath,
                                         const std::string& outputDir, int tolerance = 0);

}  // namespace test
}  // namespace kite

// Paths come from the test executable's own build settings.
#define KITE_GOLDEN(name) (std::string(KITE_TEST_SOURCE_DIR) + "/golden/" + (name) + ".png")
#define EXPECT_MATCHES_GOLDEN(image, name) \
    EXPECT_TRUE(::kite::test::MatchesGolden((image), KITE_GOLDEN(name), KITE_TEST_OUTPUT_DIR))
#define EXPECT_MATCHES_GOLDEN_TOL(image, name, tol) \
    EXPECT_TRUE(::kite::test::MatchesGolden((image), KITE_GOLDEN(name), KITE_TEST_OUTPUT_DIR, (tol)))
