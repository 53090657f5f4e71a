// The built-in programs: every key compiles and links on the real GL,
// attributes sit at their indices, the uniforms each source needs are there
// and samplers point at their units; the cache's lifetime; and what a
// broken source does.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCString.h"
#include "kite/doubles/Record.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/shaders/ccShaders.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using Names = std::vector<std::string>;

// Where every program binds its attributes, and the unit of every sampler.
const std::map<std::string, GLint> kAttributeIndex = {
    {"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}, {"a_texCoord1", 3}};
// Terrain samplers take units 1 to 5 and blendTex shares unit 0 with CC_Texture0. A sampler
// missing from this map, such as CC_Texture1, u_texture or u_mask, gets only its location checked.
const std::map<std::string, GLint> kSamplerUnit = {
    {"CC_Texture0", 0}, {"blendTex", 0}, {"layer0", 1}, {"brightTex", 2}, {"layer1", 3}, {"layer2", 4}, {"layer3", 5}};

// A lower level is more severe, so any captured line at kLogError or below counts. An empty
// capture gives false.
bool HasErrorLine(const test::LogCapture& log) {
    for (const test::LogCapture::Line& l : log.Lines())
        if (l.level <= kLogError) return true;
    return false;
}

// TearDown purges the shared shader cache and the pool after every case. The count() expectations
// below rely on each case starting with an empty cache.
class ShaderTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // When the base fixture skipped (no GL context) or failed, no GL call may be made, so
        // setup stops here.
        if (IsSkipped() || HasFatalFailure()) return;
        // Forgets the program and bindings remembered from the previous case, whose GL names may
        // have been deleted and reused.
        ccGLInvalidateStateCache();
        test::ResetGLCallCounts();
    }
    void TearDown() override {
        CCShaderCache::purgeSharedShaderCache();
        CCPoolManager::purgePoolManager();
        ccGLInvalidateStateCache();
    }

    // Every active attribute at the index its name is bound to.
    static void ExpectAttributesAtTheirIndices(GLuint program) {
        // Attributes the linker dropped are not active, so only those the source really uses are
        // checked.
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
        bool position = false;
        for (GLint i = 0; i < count; ++i) {
            char name[64] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
            SCOPED_TRACE(name);
            auto wanted = kAttributeIndex.find(name);
            // ASSERT in this void helper returns from the helper only, so the calling test goes on
            // to its uniform checks.
            ASSERT_NE(wanted, kAttributeIndex.end()) << "unexpected attribute";
            EXPECT_EQ(glGetAttribLocation(program, name), wanted->second);
            // Only a_position maps to index 0, so this records whether it was among the active
            // attributes.
            position = position || wanted->second == 0;
        }
        EXPECT_TRUE(position) << "a_position is used by every program";
    }

    // Each named uniform found; samplers set to their units.
    static void ExpectUniforms(GLuint program, const Names& uniforms) {
        for (const std::string& u : uniforms) {
            SCOPED_TRACE(u);
            const GLint location = glGetUniformLocation(program, u.c_str());
            // -1 means the uniform is absent or was optimised out because the source never reads
            // it.
            EXPECT_GE(location, 0);
            auto unit = kSamplerUnit.find(u);
            // The value is read only when the location is valid, so a missing sampler is reported
            // once rather than again as a wrong unit.
            if (location >= 0 && unit != kSamplerUnit.end()) {
                GLint value = -1;
                glGetUniformiv(program, location, &value);
                EXPECT_EQ(value, unit->second);
            }
        }
    }
};

// A cache key and the uniforms that must be active in its linked program.
struct BuiltinCase {
    const char* key;
    Names uniforms;
};

// Makes gtest print a failing parameter by its key instead of as raw bytes.
void PrintTo(const BuiltinCase& c, std::ostream* os) { *os << c.key; }

// Plus takes its base by value, so appending never changes kTerrain. For example, Plus(kTerrain,
// {"layer1"}) gives four names.
const Names kTerrain = {"CC_MVPMatrix", "blendTex", "layer0"};
Names Plus(Names base, const Names& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Holds 28 keys, the number ReloadBuildsEveryProgram expects the cache to hold once every type is
// built.
const BuiltinCase kBuiltins[] = {
    {"ShaderPositionTextureColor", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderPositionTextureColorRY", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderPositionTextureColorAlphaTest", {"CC_MVPMatrix", "CC_Texture0", "CC_alpha_value"}},
    {"ShaderPositionColor", {"CC_MVPMatrix"}},
    {"ShaderPositionTexture", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderPositionTexture_uColor", {"CC_MVPMatrix", "CC_Texture0", "u_color"}},
    {"ShaderPositionTextureA8Color", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderPosition_uColor", {"CC_MVPMatrix", "u_color", "u_pointSize"}},
    {"ShaderPositionLengthTextureColor", {"CC_MVPMatrix"}},
    {"ShaderSpriteMaskBlender", {"CC_MVPMatrix", "CC_Texture0", "CC_Texture1"}},
    {"ShaderParticleAddBlend", {"CC_MVPMatrix", "CC_Texture0", "CC_mansual_alpha"}},
    {"ShaderModelBlend", {"CC_MVPMatrix", "CC_Texture0", "CC_blend_color", "uv_offset"}},
    {"ShaderModelBlendNC", {"CC_MVPMatrix", "CC_Texture0", "CC_blend_color", "uv_offset"}},
    {"ShaderTerrainLayer1", kTerrain},
    {"ShaderTerrainLayer1_s", Plus(kTerrain, {"brightTex", "spec_color"})},
    {"ShaderTerrainLayer2", Plus(kTerrain, {"layer1"})},
    {"ShaderTerrainLayer2_s", Plus(kTerrain, {"layer1", "brightTex", "spec_color"})},
    {"ShaderTerrainLayer3", Plus(kTerrain, {"layer1", "layer2"})},
    {"ShaderTerrainLayer3_s", Plus(kTerrain, {"layer1", "layer2", "brightTex", "spec_color"})},
    {"ShaderTerrainLayer4", Plus(kTerrain, {"layer1", "layer2", "layer3"})},
    {"ShaderTerrainLayer4_s", Plus(kTerrain, {"layer1", "layer2", "layer3", "brightTex", "spec_color"})},
    {"ShaderPositionGray", {"CC_MVPMatrix", "u_texture"}},
    {"ShaderPositionRed", {"CC_MVPMatrix", "u_texture"}},
    {"ShaderChannelRenderAlpha", {"CC_MVPMatrix", "CC_Texture0", "u_color"}},
    {"ShaderChannelWriteAlpha1", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderChannelWriteAlpha2", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderChannelWriteAlpha3", {"CC_MVPMatrix", "CC_Texture0"}},
    {"ShaderChannelWriteAlpha4", {"CC_MVPMatrix", "CC_Texture0"}},
};

class ShaderCache : public ShaderTest, public testing::WithParamInterface<BuiltinCase> {};

TEST_P(ShaderCache, AllBuiltinProgramsLink) {
    const BuiltinCase& c = GetParam();
    test::LogCapture log;
    // The capture starts before the first lookup, so compile and link messages from building the
    // program are seen.
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(c.key);
    ASSERT_NE(program, nullptr);
    const GLuint name = program->getProgram();
    ASSERT_NE(name, 0u);
    GLint linked = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    EXPECT_FALSE(HasErrorLine(log));
    ExpectAttributesAtTheirIndices(name);
    ExpectUniforms(name, c.uniforms);
    // A key containing "Terrain" must yield a CCTerrainProgram, and every other key a plain
    // program.
    EXPECT_EQ(dynamic_cast<CCTerrainProgram*>(program) != nullptr, std::string(c.key).find("Terrain") != std::string::npos);
}

// Each case is named by its key. The keys are letters, digits and underscores only, which gtest
// accepts as names.
INSTANTIATE_TEST_SUITE_P(Keys, ShaderCache, testing::ValuesIn(kBuiltins),
                         [](const testing::TestParamInfo<BuiltinCase>& info) { return std::string(info.param.key); });

// The three-layer source has no fourth layer sampler, so index 5 must stay -1 and not take a stray
// location.
TEST_F(ShaderTest, TerrainSamplerTheSourceLacksIsLeftAlone) {
    auto* program = dynamic_cast<CCTerrainProgram*>(
        CCShaderCache::sharedShaderCache()->programForKey(kCCShader_TerrainLayer3_s));
    ASSERT_NE(program, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_GE(program->getSamplerLocation(i), 0) << i;
    EXPECT_EQ(program->getSamplerLocation(5), -1) << "layer3";
}

TEST_F(ShaderTest, SwitchMaskSourceLinksWithTheTextureColourVertex) {
    test::LogCapture log;
    CCGLProgram* program = new CCGLProgram();
    // This pairing has no cache key, so the program is built by hand. Attributes must be added
    // before link() for their indices to take effect.
    ASSERT_TRUE(program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccExSwitchMask_frag));
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    EXPECT_TRUE(program->link());
    // Called after link(), because ExpectUniforms reads the sampler values it is expected to set.
    program->updateUniforms();
    ExpectAttributesAtTheirIndices(program->getProgram());
    ExpectUniforms(program->getProgram(), {"CC_MVPMatrix", "u_texture", "u_mask"});
    EXPECT_FALSE(HasErrorLine(log));
    // Programs are reference counted, so they are released, never deleted.
    program->release();
}

// A second lookup of the same key returns the cached object without building again.
TEST_F(ShaderTest, KeysAreBuiltOnceAndUnknownKeysGetTheirOwnProgram) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* gray = cache->programForKey(kCCShader_PositionGray);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionGray), gray);
    EXPECT_EQ(cache->count(), 1u);

    // A key the cache doesn't know still gets a linked program of its own, with the MVP and
    // texture uniforms.
    CCGLProgram* unknown = cache->programForKey("NoSuchShader");
    CCGLProgram* textureColor = cache->programForKey(kCCShader_PositionTextureColor);
    EXPECT_NE(unknown, textureColor);
    EXPECT_NE(unknown->getProgram(), textureColor->getProgram());
    EXPECT_EQ(cache->programForKey("NoSuchShader"), unknown);
    GLint linked = 0;
    glGetProgramiv(unknown->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    ExpectUniforms(unknown->getProgram(), {"CC_MVPMatrix", "CC_Texture0"});
    // Counts PositionGray, NoSuchShader and PositionTextureColor, so the unknown key was cached as
    // well.
    EXPECT_EQ(cache->count(), 3u);
}

TEST_F(ShaderTest, PurgeDeletesTheProgramsAndStartsAfresh) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    // Only the GL names are kept, since the purge releases the program objects.
    const GLuint a = cache->programForKey(kCCShader_PositionColor)->getProgram();
    const GLuint b = cache->programForKey(kCCShader_PositionTexture)->getProgram();
    // Counting starts here, so the two expected deletions come from the purge alone, one per
    // cached program.
    test::ResetGLCallCounts();
    CCShaderCache::purgeSharedShaderCache();
    EXPECT_EQ(test::GLCallCount(test::kGLDeleteProgram), 2u);
    ccGLUseProgram(0);  // a program still current is only flagged for deletion
    EXPECT_FALSE(glIsProgram(a));
    EXPECT_FALSE(glIsProgram(b));
    // After a purge the shared accessor hands out a new, empty cache.
    EXPECT_EQ(CCShaderCache::sharedShaderCache()->count(), 0u);
}

TEST_F(ShaderTest, ReloadBuildsEveryProgram) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* color = cache->programForKey(kCCShader_PositionColor);
    CCGLProgram* terrain = cache->programForKey(kCCShader_TerrainLayer2);
    test::LogCapture log;
    // Builds every type, not just the two requested, so the count reaches all 28 built-in keys.
    cache->reloadDefaultShaders();
    EXPECT_EQ(cache->count(), 28u);
    // The reload recompiles into the existing objects, so pointers held by callers stay valid.
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), color) << "the same objects are rebuilt";
    EXPECT_EQ(cache->programForKey(kCCShader_TerrainLayer2), terrain);
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        const char* key = CCShaderCache::keyOfType(type);
        SCOPED_TRACE(key);
        GLint linked = 0;
        glGetProgramiv(cache->programForKey(key)->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
    }
    // A rebuilt terrain program must again have its samplers set to their units.
    ExpectUniforms(terrain->getProgram(), Plus(kTerrain, {"layer1"}));
    EXPECT_FALSE(HasErrorLine(log));
}

// CC_MVPMatrix is used without a declaration, so this compiles only because the program puts its
// own header in front of the source.
const char* const kGoodVertex =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = CC_MVPMatrix * a_position; }\n";
const char* const kGoodFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

TEST_F(ShaderTest, BrokenSourceIsReportedAndDrawsNothing) {
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        bool compiles;
        const char* logged;
    };
    // Only the link case compiles. Its fragment reads a varying the vertex stage never declares,
    // so the failure comes at link time.
    const Case cases[] = {
        {"vertex", "void main() { gl_Position = undeclared; }\n", kGoodFragment, false,
         "vertex shader did not compile"},
        {"fragment", kGoodVertex, "void main() { gl_FragColor = 1; }\n", false, "fragment shader did not compile"},
        {"a #version line after the header", "#version 100\nvoid main() { gl_Position = vec4(0.0); }\n",
         kGoodFragment, false, "vertex shader did not compile"},
        {"link", kGoodVertex,
         "varying vec4 v_never_written;\nvoid main() { gl_FragColor = v_never_written; }\n", true,
         "program did not link"},
    };
    // A fresh capture for each case keeps one case's messages from satisfying the next case's
    // checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        CCGLProgram* program = new CCGLProgram();
        EXPECT_EQ(program->initWithVertexShaderByteArray(c.vertex, c.fragment), c.compiles);
        if (c.compiles) {
            // link() is tried only when both stages compiled, since there is nothing to link
            // otherwise.
            EXPECT_FALSE(program->link());
        }
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(HasErrorLine(log));
        // A failed build leaves the GL program name at 0.
        EXPECT_EQ(program->getProgram(), 0u);

        // The per-frame calls still run on the broken program. Counting starts after
        // updateUniforms, so use() and setUniformsForBuiltins must issue no glUniform call between
        // them.
        program->updateUniforms();
        test::ResetGLCallCounts();
        program->use();
        program->setUniformsForBuiltins();
        EXPECT_EQ(test::GLCallCount(test::kGLUniform), 0u);
        EXPECT_EQ(program->getBuiltinUniformLocation(kCCUniformMVPMatrix), -1);
        program->release();
    }
}

// A program without time or random uniforms must not start the director, which is the only source
// of the frame count.
TEST_F(ShaderTest, TimeAndRandomOnlyWhenTheSourceUsesThem) {
    // A director announces itself in the log as it starts.
    test::LogCapture started;
    CCGLProgram* plain = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    plain->use();
    plain->setUniformsForBuiltins();
    EXPECT_FALSE(started.Contains("kite: kite-")) << "no director was started for the frame count";

    CCGLProgram* timed = new CCGLProgram();
    ASSERT_TRUE(timed->initWithVertexShaderByteArray(
        kGoodVertex, "void main() { gl_FragColor = CC_CosTime + CC_Random01; }\n"));
    timed->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    ASSERT_TRUE(timed->link());
    timed->updateUniforms();
    // The time uniforms make this call start the director, which logs its start line.
    timed->setUniformsForBuiltins();
    EXPECT_TRUE(started.Contains("kite: kite-")) << "the director gives the frame count";
    GLfloat cosTime[4] = {}, random[4] = {};
    glGetUniformfv(timed->getProgram(), timed->getBuiltinUniformLocation(kCCUniformCosTime), cosTime);
    glGetUniformfv(timed->getProgram(), timed->getBuiltinUniformLocation(kCCUniformRandom01), random);
    // The fourth component holds cos(0) = 1 because the just-started director is on its first
    // frame.
    EXPECT_FLOAT_EQ(cosTime[3], 1.0f) << "cos of time 0, the director's first frame";
    for (GLfloat r : random) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
    // The random values must differ from one another, not be one value repeated.
    EXPECT_NE(random[0], random[1]);
    timed->release();

    // end() followed by one mainLoop() shuts down the director this case started, so later cases
    // begin without one.
    CCDirector* director = CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
}

TEST_F(ShaderTest, SourcesFromFiles) {
    test::ScratchDir dir;
    // Write returns the full path of the file it created inside the scratch folder.
    const std::string vertex = dir.Write("a.vsh", kGoodVertex);
    const std::string fragment = dir.Write("a.fsh", kGoodFragment);
    {
        CCGLProgram* program = new CCGLProgram();
        EXPECT_TRUE(program->initWithVertexShaderFilename(vertex.c_str(), fragment.c_str()));
        program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
        EXPECT_TRUE(program->link());
        program->release();
    }
    {
        test::LogCapture log;
        CCGLProgram* program = new CCGLProgram();
        // This file is never written, so init must fail, and the log must name the path that could
        // not be read.
        EXPECT_FALSE(program->initWithVertexShaderFilename(vertex.c_str(), (dir / "missing.fsh").c_str()));
        EXPECT_TRUE(log.Contains("missing.fsh"));
        program->release();
    }
}

TEST_F(ShaderTest, DescriptionNamesTheGLObjects) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    const std::string text = program->description()->getCString();
    // Both shader names must read 0 in the description of a linked program.
    EXPECT_NE(text.find("| Program = " + std::to_string(program->getProgram()) +
                        ", VertexShader = 0, FragmentShader = 0>"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace kite
