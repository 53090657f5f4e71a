/*
 * Keeps one GL context for the whole process and compares captured frames with golden PNGs. The
 * first suite to set up creates the context, and each test's SetUp makes it current again. If
 * creation fails, the error text is kept so every later SetUp can report it, failing under CI and
 * skipping elsewhere. MatchesGolden reads the golden image and checks its size. It then scores
 * each pixel by its largest channel difference and writes the actual and diff images only when
 * some pixel is over the tolerance.
 */
#include "tests/support/gl_test.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kite {
namespace test {

namespace {

// Heap-allocated and never deleted, so static destruction at exit does not tear the context down.
std::unique_ptr<GLContext>& SharedContext() {
    static auto* ctx = new std::unique_ptr<GLContext>();
    return *ctx;
}
// Holds the error from the last failed GLContext::Create, which SetUp then reports.
std::string& ContextError() {
    static std::string error;
    return error;
}

// Calls mkdir on each prefix that ends before a slash and on the full path, like mkdir -p,
// ignoring errors such as an existing directory. Starting at 1 skips a leading slash, so
// "/tmp/out" makes "/tmp" and then "/tmp/out".
void MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
}

// Drops the directories and only the last extension: "golden/sprite.v2.png" gives "sprite.v2".
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void GLTest::SetUpTestSuite() {
    // A context made for an earlier suite is reused; while none exists, each suite tries creating
    // it again.
    if (SharedContext()) return;
    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    SharedContext() = GLContext::Create(config, &ContextError());
}

// The context lives until the process ends: tearing the display down unloads
// Mesa's driver, whose remaining allocations then read as leaks to LSan.
void GLTest::TearDownTestSuite() {}

void GLTest::SetUp() {
    if (SharedContext()) {
        SharedContext()->MakeCurrent();
        return;
    }
    // FAIL returns from SetUp, so under CI the skip below is not reached.
    if (std::getenv("CI")) {
        FAIL() << "no GL context under CI: " << ContextError();
    }
    GTEST_SKIP() << "no GL context: " << ContextError();
}

GLContext* GLTest::Context() {
    return SharedContext().get();
}

RGBAImage GLTest::Capture() {
    return CaptureFrame(kWidth, kHeight);
}

::testing::AssertionResult MatchesGolden(const RGBAImage& actual, const std::string& goldenPath,
                                         const std::string& outputDir, int tolerance) {
    RGBAImage golden;
    std::string error;
    const std::string name = BaseName(goldenPath);
    if (!ReadPNG(goldenPath, &golden, &error)) {
        MakeDirs(outputDir);
        WritePNG(outputDir + "/" + name + ".actual.png", actual, nullptr);
        return ::testing::AssertionFailure() << "golden image unreadable: " << error
                                             << " (actual written to " << outputDir << ")";
    }
    if (golden.width != actual.width || golden.height != actual.height) {
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << " differs from golden " << golden.width << "x"
                                             << golden.height;
    }
    RGBAImage diff = actual;
    size_t bad = 0;
    int worst = 0;
    // Pixels are four RGBA bytes, and d is the largest of the four channel differences. With
    // differences 3, 0, 1, 0 and tolerance 2, the pixel counts as bad.
    for (size_t p = 0; p < actual.pixels.size(); p += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(actual.pixels[p + c] - golden.pixels[p + c]));
        worst = std::max(worst, d);
        if (d > tolerance) {
            ++bad;
            diff.pixels[p] = 255;
            diff.pixels[p + 1] = 0;
            diff.pixels[p + 2] = 0;
        } else {
            // Passing pixels become a quarter-brightness copy (200 becomes 50), so the red
            // failures stand out.
            for (int c = 0; c < 3; ++c) diff.pixels[p + c] = static_cast<uint8_t>(actual.pixels[p + c] / 4);
        }
        // Alpha is forced opaque so that every pixel of the diff is visible, whatever the actual
        // image's alpha was.
        diff.pixels[p + 3] = 255;
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    MakeDirs(outputDir);
    const std::string actualPath = outputDir + "/" + name + ".actual.png";
    const std::string diffPath = outputDir + "/" + name + ".diff.png";
    WritePNG(actualPath, actual, nullptr);
    WritePNG(diffPath, diff, nullptr);
    return ::testing::AssertionFailure() << bad << " pixels differ from " << goldenPath
                                         << " (worst channel difference " << worst << ", tolerance "
                                         << tolerance << "); wrote " << actualPath << " and " << diffPath;
}

}  // namespace test
}  // namespace kite
