// CCConfiguration on the headless GL context, and without any context.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "kite/CCConfiguration.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// Gets a headless GL context from GLTest; teardown purges the singleton so that each test reads
// the context afresh.
class ConfigurationTest : public test::GLTest {
protected:
    void TearDown() override { CCConfiguration::purgeConfiguration(); }
};

TEST_F(ConfigurationTest, ReadsAndLogsWhatTheContextCanDo) {
    test::LogCapture cap;
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    EXPECT_GT(conf->getMaxTextureSize(), 0);
    EXPECT_GT(conf->getMaxTextureUnits(), 0);
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the multisample query leaves no error behind";

    const char* lines[] = {"kite: GL_VENDOR:     ", "kite: GL_RENDERER:   ", "kite: GL_VERSION:    ",
                           "kite: GL_MAX_TEXTURE_SIZE: ", "kite: GL_MAX_TEXTURE_UNITS: ",
                           "kite: GL supports PVRTC: NO", "kite: GL supports BGRA8888 textures: ",
                           "kite: GL supports NPOT textures: YES", "kite: GL supports discard_framebuffer: ",
                           "kite: GL supports shareable VAO: YES", "kite: compiled with Profiling Support: NO"};
    // The capture must hold exactly one line per prefix, in this order. Each line is checked only
    // for starting with its prefix (rfind at position 0), so the driver-specific values after the
    // colon may vary.
    ASSERT_EQ(cap.Count(), sizeof lines / sizeof lines[0]);
    for (size_t i = 0; i < cap.Count(); ++i) {
        EXPECT_EQ(cap.Lines()[i].text.rfind(lines[i], 0), 0u) << cap.Lines()[i].text;
        EXPECT_EQ(cap.Lines()[i].level, kLogInfo);
    }
}

TEST_F(ConfigurationTest, ExtensionChecksAreSubstringTests) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(all, nullptr);
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"GL_OES_vertex_array_object", true},
        {"vertex_array_object", true},   // the tail of a name
        {"GL_OES_vertex_arr", true},     // the head of one
        {"GL_IMG_texture_compression_pvrtc", false},
        {"GL_NO_SUCH_extension", false},
    };
    // Matching is by substring, so a fragment from the head or the tail of an advertised name
    // counts as supported.
    for (const Case& c : cases) EXPECT_EQ(conf->checkForGLExtension(c.name), c.expected) << c.name;
}

TEST_F(ConfigurationTest, APurgedConfigurationReadsTheContextAgain) {
    CCConfiguration::sharedConfiguration();
    CCConfiguration::purgeConfiguration();
    test::LogCapture cap;
    CCConfiguration::sharedConfiguration();
    EXPECT_TRUE(cap.Contains("kite: GL_VENDOR:"));
}

// Without a context there is no extension string, so every extension check fails and the max
// texture size reads 0, while NPOT is still reported as supported.
TEST(ConfigurationWithoutContext, NoExtensionStringButNPOT) {
    test::LogCapture cap;
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    EXPECT_FALSE(conf->checkForGLExtension("vertex_array_object"));
    EXPECT_FALSE(conf->supportsShareableVAO());
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_TRUE(cap.Contains("kite: GL supports NPOT textures: YES"));
    // Purged so that later tests read the context again.
    CCConfiguration::purgeConfiguration();
    EXPECT_STREQ(kiteVersion(), "kite-2.1beta3-2.1.0");
}

}  // namespace
}  // namespace kite
