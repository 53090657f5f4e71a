// The render buffer and the billboard renderer on a headless GL context,
// with the real texture and csprite services over the fixture root:
//  - the buffer: the fixed quad index pattern, the draws it refuses, what one
//    draw uploads and calls (GL entry points counted), the material table;
//  - the renderer's settings: templates keep the texture name only and their
//    clones load it, unknown names, what saving writes;
//  - the quads: which particles a frame draws (newest first, emitters
//    skipped, cut to the quota and to what 16-bit indices reach), the axes of
//    every billboard type read back from the vertices (an origin at the
//    top-left corner puts X and Y on the corners c1 and c3), origins,
//    rotation, texture rectangles and colour bytes, local and world space.
// Particles are records the test makes and hands to Draw in a list; the
// effect has no game scene, so the camera is the identity.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <unistd.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/particle_system/CCBillboardParticleRenderer.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/resource/CCResService.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_application.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {
namespace {

class BillboardTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // GLTest::SetUp can skip or fail; returning here leaves director null, which is how
        // TearDown knows there is nothing to undo.
        if (IsSkipped() || HasFatalFailure()) return;
        // Services left over from an earlier test are cleared before this test registers its own.
        CCClearEngineServices();
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        UseDataFolder(KITE_FX_ROOT);
        director = CCDirector::sharedDirector();
        // The view is given a fixed size and the projection is set to 2D.
        director->setOpenGLView(new SizedTestView(kWidth, kHeight));
        director->setProjection(kCCDirectorProjection2D);
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(KITE_FX_ROOT);
        service->AddDevelopFilePack("/", "loose");
        manager = CCParticleDataManager::SharedParticleDataMgr();
        // Texture names are resolved under this prefix, so "quad.png" becomes "fx/quad.png" as the
        // settings tests read back.
        manager->SetTextureRootPath("fx/");
        effect = new CCMyParticleSystem("unit");
        technique = effect->CreateTechnique();
        // The cast relies on the "Billboard" name making a CCBillboardParticleRenderer; the
        // assertion ends SetUp if nothing was made.
        renderer = static_cast<CCBillboardParticleRenderer*>(technique->CreateRender("Billboard", true));
        ASSERT_NE(renderer, nullptr);
        // Sixteen bytes are 2 x 2 pixels of four RGBA channels, all at full value.
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        texture = new CCTexture2D();
        texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
        renderer->GetRenderBuffer()->setTexture(texture);
        // Clears any GL error the setup left behind so later GL_NO_ERROR checks see only the
        // test's own calls; the call counters are reset for the same reason.
        glGetError();
        ResetGLCallCounts();
    }
    void TearDown() override {
        // A null director means SetUp returned early and built nothing.
        if (!director) return;
        if (effect) effect->release();
        texture->release();
        // The director is ended and run through one more main loop pass before the autorelease
        // pools are purged and the data manager and services are dropped.
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
        CCParticleDataManager::PurgeParticleDataMgr();
        CCClearEngineServices();
        // The texture makers are emptied so the next test starts without the makers
        // RegisterTextureServices installed.
        CCTextureBase::setMakers(CCTextureBase::Makers());
        CCTextureBase::setCachedMaker(nullptr);
    }

    // A visual particle at (x, y, 0) of the size, whole texture, white.
    CCParticle* Particle(float x, float y = 0, float w = 4, float h = 2) {
        // The fixture owns each particle through m_particles until the test ends, so the raw
        // pointers put in draw lists stay valid across frames.
        m_particles.emplace_back(new CCParticle());
        CCParticle* p = m_particles.back().get();
        p->m_nParticleType = CCParticle::PT_VISUAL;
        p->m_vPosition = kmVec3{x, y, 0};
        p->m_vDirection = kmVec3{0, 0, 0};
        p->m_fRotation = 0;
        p->m_Color = ccColor4F{1, 1, 1, 1};
        p->m_fWidth = w;
        p->m_fHeight = h;
        p->m_fTexLeft = 0;
        p->m_fTexTop = 0;
        p->m_fTexRight = 1;
        p->m_fTexBottom = 1;
        return p;
    }
    // Reads the buffer's CPU-side vertex array as the last Draw filled it; Corner takes just its
    // position.
    const ParticleRenderVertex& Vertex(unsigned long i) { return renderer->GetRenderBuffer()->GetVertexData()[i]; }
    kmVec3 Corner(unsigned long i) { return kmVec3{Vertex(i).x, Vertex(i).y, Vertex(i).z}; }
    // One 16 ms frame on the fake clock; the texture tests repeat it to let an asynchronous load
    // be delivered.
    void Tick() {
        clock.AdvanceMicros(16000);
        director->mainLoop();
    }

    FakeClock clock;
    CCDirector* director = nullptr;
    CCParticleDataManager* manager = nullptr;
    CCMyParticleSystem* effect = nullptr;
    CCParticleTechnique* technique = nullptr;
    CCBillboardParticleRenderer* renderer = nullptr;
    CCTexture2D* texture = nullptr;
    std::vector<std::unique_ptr<CCParticle>> m_particles;
};

// Compares each component within 1e-3 and tags every failure with what.
void ExpectNear(const kmVec3& actual, const kmVec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

// ----- the buffer

TEST_F(BillboardTest, FixedIndicesJoinEachQuadAndLeaveTheRemainderZero) {
    struct Case {
        bool dynamic;
        unsigned long indices;
        std::vector<unsigned short> expected;
    };
    // A fixed buffer joins each quad of four vertices starting at k as k, k+1, k+3, k+3, k+2, k+1,
    // so 8 vertices fill 12 indices and the three asked beyond that stay zero; a dynamic buffer
    // leaves every index zero.
    const Case cases[] = {
        {false, 15, {0, 1, 3, 3, 2, 1, 4, 5, 7, 7, 6, 5, 0, 0, 0}},
        {true, 12, std::vector<unsigned short>(12, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dynamic ? "dynamic" : "fixed");
        CCParticleRenderBuffer buffer(c.dynamic);
        ResetGLCallCounts();
        buffer.NotitySizeChange(8, c.indices);
        const unsigned short* data = buffer.GetIndexData();
        EXPECT_EQ(std::vector<unsigned short>(data, data + c.indices), c.expected);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer.GetVertexData()[i].x, 0.0f);
        EXPECT_EQ(GLCallCount(kGLBufferData), 2u) << "the zeroed vertices and the indices, once";
        // Each vertex takes 24 bytes, so 8 vertices specify 8 x 24 = 192 bytes of array buffer.
        EXPECT_EQ(ArrayBufferBytesSpecified(), 8u * 24);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // A second size change throws the first arrays and buffers away.
        buffer.NotitySizeChange(4, 6);
        EXPECT_EQ(std::vector<unsigned short>(buffer.GetIndexData(), buffer.GetIndexData() + 6),
                  c.dynamic ? std::vector<unsigned short>(6, 0) : std::vector<unsigned short>({0, 1, 3, 3, 2, 1}));
        // The capacities follow the latest size, not the largest.
        EXPECT_EQ(buffer.GetVertexCapacity(), 4u);
    }
}

TEST_F(BillboardTest, DrawBufferRefusesPastItsCapacitiesAndDrawsOnceWithin) {
    struct Case {
        const char* what;
        bool dynamic;
        bool sized;
        bool program;
        unsigned long vertices, indices;
        unsigned draws;
        unsigned long long subDataBytes;
    };
    // Capacities are 8 vertices and 12 indices; a draw past either, or without buffers or a
    // program, is refused. A fixed buffer uploads only the vertices in use (8 x 24 = 192 or 4 x 24
    // = 96 bytes), while a dynamic one also uploads its whole index array, 12 x 2 = 24 bytes.
    const Case cases[] = {
        {"no buffers yet", false, false, true, 0, 0, 0, 0},
        {"no program", false, true, false, 4, 6, 0, 0},
        {"one vertex past", false, true, true, 9, 6, 0, 0},
        {"one index past", false, true, true, 8, 13, 0, 0},
        {"fixed, full", false, true, true, 8, 12, 1, 8 * 24},
        {"fixed, one quad", false, true, true, 4, 6, 1, 4 * 24},
        {"dynamic indices go up whole", true, true, true, 4, 6, 1, 4 * 24 + 12 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleRenderBuffer buffer(c.dynamic);
        if (c.sized) buffer.NotitySizeChange(8, 12);
        if (!c.program) buffer.SetShaderProgram(nullptr);
        buffer.setTexture(texture);
        // Both global draw counters rise by one for each accepted draw and stay put for a refused
        // one.
        const unsigned draws = g_uNumberOfDraws, childDraws = g_uNumberOfChildDraws;
        ResetGLCallCounts();
        buffer.DrawBuffer(c.vertices, c.indices, 0.0f);
        EXPECT_EQ(GLCallCount(kGLDrawElements), c.draws);
        EXPECT_EQ(BufferSubDataBytes(), c.subDataBytes);
        EXPECT_EQ(g_uNumberOfDraws - draws, c.draws);
        EXPECT_EQ(g_uNumberOfChildDraws - childDraws, c.draws);
        if (c.draws == 0) {
            EXPECT_EQ(GLCallTotal(), 0u) << "nothing at all";
            continue;
        }
        EXPECT_EQ(LastDrawElements().mode, static_cast<GLenum>(GL_TRIANGLES));
        EXPECT_EQ(LastDrawElements().count, static_cast<GLsizei>(c.indices));
        EXPECT_EQ(LastDrawElements().type, static_cast<GLenum>(GL_UNSIGNED_SHORT));
        // A null offset: the indices are read from the start of the bound element buffer.
        EXPECT_EQ(LastDrawElements().offset, nullptr);
        // The 24-byte vertex: three floats of position at 0, four normalised colour bytes at 12,
        // and two texture floats at 16, so 12 + 4 + 8 gives the stride.
        const struct {
            GLint size;
            GLenum type;
            GLboolean normalized;
            uintptr_t offset;
        } attribs[3] = {{3, GL_FLOAT, GL_FALSE, 0}, {4, GL_UNSIGNED_BYTE, GL_TRUE, 12}, {2, GL_FLOAT, GL_FALSE, 16}};
        for (GLuint a = 0; a < 3; ++a) {
            EXPECT_EQ(LastAttribPointer(a).size, attribs[a].size) << "attribute " << a;
            EXPECT_EQ(LastAttribPointer(a).type, attribs[a].type) << "attribute " << a;
            EXPECT_EQ(LastAttribPointer(a).normalized, attribs[a].normalized) << "attribute " << a;
            EXPECT_EQ(LastAttribPointer(a).stride, 24) << "attribute " << a;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(LastAttribPointer(a).pointer), attribs[a].offset) << "attribute " << a;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Blends reach the buffer through its virtual setter.
class RecordingBuffer : public CCParticleRenderBuffer {
public:
    // Builds a fixed-index buffer; the override records each blend and still hands it to the base,
    // so getBlendFunc reflects it.
    RecordingBuffer() : CCParticleRenderBuffer(false) {}
    void setBlendFunc(ccBlendFunc blend) override {
        blends.push_back(blend);
        CCParticleRenderBuffer::setBlendFunc(blend);
    }
    std::vector<ccBlendFunc> blends;
};

TEST_F(BillboardTest, MaterialTypesChooseProgramAndBlend) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* plain = cache->programForKey(kCCShader_PositionTextureColor);
    CCGLProgram* additive = cache->programForKey(kCCShader_ParticleAddBlend);
    RecordingBuffer buffer;
    EXPECT_EQ(buffer.GetShaderProgram(), plain) << "a new buffer holds type 0";
    EXPECT_EQ(buffer.getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    struct Step {
        MaterialType type;
        CCGLProgram* program;
        GLenum src, dst;
    };
    // Type 1 swaps to the additive program and blends from GL_ONE; type 0 goes back to the plain
    // program with GL_SRC_ALPHA; any other type takes the plain blend.
    const Step steps[] = {
        {1, additive, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {0, plain, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {1, additive, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {5, additive, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},  // keeps the program it has
        {0, plain, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.type);
        buffer.blends.clear();
        buffer.SetMaterialType(s.type);
        EXPECT_EQ(buffer.GetShaderProgram(), s.program);
        // Exactly one blend call for each change of type.
        ASSERT_EQ(buffer.blends.size(), 1u);
        EXPECT_EQ(buffer.blends[0].src, s.src);
        EXPECT_EQ(buffer.blends[0].dst, s.dst);
        EXPECT_EQ(buffer.getBlendFunc().src, s.src);
        EXPECT_EQ(buffer.getBlendFunc().dst, s.dst);
    }
    buffer.blends.clear();
    buffer.SetMaterialType(0);
    EXPECT_TRUE(buffer.blends.empty()) << "the same type changes nothing";
}

TEST_F(BillboardTest, OnlyTheAdditiveMaterialSetsItsAlphaUniform) {
    CCGLProgram* additive = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_ParticleAddBlend);
    // The uniform name is taken as it stands; a location of -1 would mean the additive program
    // does not declare it.
    const GLint location = glGetUniformLocation(additive->getProgram(), "CC_mansual_alpha");
    ASSERT_GE(location, 0);
    CCParticleRenderBuffer buffer(false);
    buffer.NotitySizeChange(4, 6);
    buffer.setTexture(texture);
    auto uniform = [&] {
        // Starts at -1 so a failed read cannot pass for a value a draw set.
        GLfloat value = -1;
        glGetUniformfv(additive->getProgram(), location, &value);
        return value;
    };
    buffer.SetMaterialType(1);
    buffer.DrawBuffer(4, 6, 0.5f);
    EXPECT_FLOAT_EQ(uniform(), 0.5f);
    buffer.DrawBuffer(4, 6, 0.25f);
    EXPECT_FLOAT_EQ(uniform(), 0.25f) << "at every draw";
    buffer.SetMaterialType(0);
    buffer.DrawBuffer(4, 6, 0.75f);
    // The plain program's draw leaves the additive program's uniform at its last value, 0.25.
    EXPECT_FLOAT_EQ(uniform(), 0.25f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "nothing set on the plain program";
}

// ----- settings

TEST_F(BillboardTest, ATemplateKeepsTheTextureNameAndItsCloneLoadsIt) {
    const std::string script =
        "<ParticleSystem><Technique><render type=\"Billboard\"><texture_name>quad.png</texture_name>"
        "<mat_type>1</mat_type><billboard_type>oriented_self</billboard_type>"
        "<billboard_origin>bottom_right</billboard_origin><billboard_rot_type>texcoord</billboard_rot_type>"
        "<billboard_common_dir>1 2 3</billboard_common_dir></render></Technique></ParticleSystem>";
    // The script sets the texture, material, billboard type, origin, rotation type and common
    // direction; parsing it gives a template.
    CCMyParticleSystem* tmpl = manager->ParseScriptWithData(script.data(), script.size(), "tmpl");
    ASSERT_NE(tmpl, nullptr);
    auto* model = static_cast<CCBillboardParticleRenderer*>(tmpl->GetTechnique(0)->GetRender());
    char text[64] = "untouched";
    // The call succeeds yet writes an empty string: a template keeps only the short texture name.
    ASSERT_TRUE(model->GetAttribute("full_tex_name", text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(model->GetTextureName(), "quad.png");
    EXPECT_EQ(model->GetRenderBuffer(), nullptr) << "templates request nothing";

    // Cloning the template builds a working renderer that takes over every setting and resolves
    // the texture under the "fx/" root.
    CCMyParticleSystem* clone = CCMyParticleSystem::CopyData(tmpl, nullptr);
    auto* copy = static_cast<CCBillboardParticleRenderer*>(clone->GetTechnique(0)->GetRender());
    ASSERT_NE(copy->GetRenderBuffer(), nullptr);
    EXPECT_EQ(copy->GetFullTexturePath(), "fx/quad.png");
    EXPECT_EQ(copy->GetMaterialType(), 1);
    EXPECT_EQ(copy->GetRenderBuffer()->GetMaterialType(), 1);
    EXPECT_EQ(copy->GetBillboardType(), CCBillboardParticleRenderer::BBT_ORIENTED_SELF);
    // bottom_right reads back as origin 8, and texcoord as rotation type 1.
    EXPECT_EQ(copy->GetOrigionType(), 8);
    EXPECT_EQ(copy->GetRotationType(), 1);
    EXPECT_FLOAT_EQ(copy->GetCommonDirection().z, 3.0f);
    // With no quota in the script the buffer holds 50 quads, 50 x 4 = 200 vertices.
    EXPECT_EQ(copy->GetRenderBuffer()->GetVertexCapacity(), 50u * 4) << "sized for the default quota";
    EXPECT_TRUE(copy->GetRenderBuffer()->IsTextureLoading());
    // At most 500 frames with a 2 ms sleep each, stopping as soon as the load settles.
    for (int i = 0; i < 500 && copy->GetRenderBuffer()->IsTextureLoading(); ++i) {
        usleep(2000);
        Tick();
    }
    ASSERT_NE(copy->GetRenderBuffer()->getTexture(), nullptr);
    EXPECT_EQ(copy->GetRenderBuffer()->getTexture()->getPixelsWide(), 16u);
}

TEST_F(BillboardTest, MissingOrBrokenTexturesLeaveNothingToDraw) {
    for (const char* name : {"nothing_here.png", "broken.png"}) {
        SCOPED_TRACE(name);
        // Neither name gives a texture, neither at once nor after the load settles.
        renderer->SetMaterialTexture(name);
        EXPECT_EQ(renderer->GetRenderBuffer()->getTexture(), nullptr);
        for (int i = 0; i < 500 && renderer->GetRenderBuffer()->IsTextureLoading(); ++i) {
            usleep(2000);
            Tick();
        }
        EXPECT_FALSE(renderer->GetRenderBuffer()->IsTextureLoading());
        EXPECT_EQ(renderer->GetRenderBuffer()->getTexture(), nullptr);
        // With no texture the renderer draws nothing: not a single GL call.
        std::list<CCParticle*> list = {Particle(0)};
        ResetGLCallCounts();
        renderer->Draw(list);
        EXPECT_EQ(GLCallTotal(), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(BillboardTest, ASecondTexturePathCancelsTheFirst) {
    // Both loads start in the same frame; only the later request's texture ends up on the buffer.
    renderer->SetMaterialTexture("quad.png");
    renderer->SetMaterialTexture("disc.png");
    for (int i = 0; i < 500 && renderer->GetRenderBuffer()->IsTextureLoading(); ++i) {
        usleep(2000);
        Tick();
    }
    ASSERT_NE(renderer->GetRenderBuffer()->getTexture(), nullptr);
    EXPECT_EQ(renderer->GetRenderBuffer()->getTexture()->getPixelsWide(), 32u) << "the disc, not the quadrants";
    // The renderer goes while its texture is still on the way.
    renderer->SetMaterialTexture("quad.png");
    technique->DestoryRender();
    // Cleared so nothing later in the test reaches the destroyed renderer.
    renderer = nullptr;
    // The frames let the pending load arrive after its renderer is gone; the test asks only that
    // this runs through.
    for (int i = 0; i < 20; ++i) Tick();
}

TEST_F(BillboardTest, AttributesAndWhatSavingWrites) {
    char text[64];
    // The full path is derived, not set: the call fails, and setting texture_name instead yields
    // "fx/spark.png".
    EXPECT_FALSE(renderer->SetAttribute("full_tex_name", "elsewhere.png"));
    ASSERT_TRUE(renderer->SetAttribute("texture_name", "spark.png"));
    ASSERT_TRUE(renderer->GetAttribute("full_tex_name", text, sizeof text));
    EXPECT_STREQ(text, "fx/spark.png");

    struct Case {
        std::vector<std::pair<const char*, const char*>> settings;
        std::vector<std::string> saved;  // "name=text" in order
        int type;
        int origin;
    };
    // Each case starts from a fresh renderer. Saving writes only settings away from their
    // defaults, numbers with four decimals, and in every case here the common up direction last.
    // Types and origins read back as numbers: the default type is 0, perpendicular_self 4; the
    // default origin is 4, middle 0.
    const Case cases[] = {
        {{}, {"billboard_common_up_dir=0.0000 -1.0000 0.0000"}, 0, 4},
        // Not dropped as a default: read back, it would turn over.
        {{{"billboard_common_up_dir", "0 1 0"}}, {"billboard_common_up_dir=0.0000 1.0000 0.0000"}, 0, 4},
        {{{"billboard_type", "sideways"}}, {"billboard_common_up_dir=0.0000 -1.0000 0.0000"}, 0, 4},
        {{{"billboard_type", "perpendicular_self"}, {"billboard_origin", "middle"}, {"billboard_rot_type", "texcoord"}},
         {"billboard_type=perpendicular_self", "billboard_origin=middle", "billboard_rot_type=texcoord",
          "billboard_common_up_dir=0.0000 -1.0000 0.0000"},
         4, 0},
        {{{"mat_type", "1"}, {"add_power_ratio", "0.5"}, {"billboard_common_dir", "0 1 0"}},
         {"mat_type=1", "add_power_ratio=0.5000", "billboard_common_dir=0.0000 1.0000 0.0000", "billboard_common_up_dir=0.0000 -1.0000 0.0000"}, 0, 4},
    };
    for (const Case& c : cases) {
        CCBillboardParticleRenderer fresh(technique);
        std::string trace;
        for (const auto& s : c.settings) {
            EXPECT_TRUE(fresh.SetAttribute(s.first, s.second));
            trace += std::string(s.first) + "=" + s.second + " ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(fresh.GetBillboardType(), c.type);
        EXPECT_EQ(fresh.GetOrigionType(), c.origin);
        engine_sdk::TiXmlElement element("render");
        fresh.SaveScript(&element);
        std::vector<std::string> saved;
        // Collects each saved child as name=text in document order, with an empty text as "".
        for (engine_sdk::TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement())
            saved.push_back(std::string(e->Value()) + "=" + (e->GetText() ? e->GetText() : ""));
        EXPECT_EQ(saved, c.saved);
    }
    // The plain base renderer with nothing set gives an empty element.
    CCParticleRenderer base(technique);
    engine_sdk::TiXmlElement element("render");
    base.SaveScript(&element);
    EXPECT_EQ(element.FirstChildElement(), nullptr) << "a default base renderer saves nothing";

    ASSERT_TRUE(renderer->SetAttribute("billboard_type", "sideways"));
    ASSERT_TRUE(renderer->GetAttribute("billboard_type", text, sizeof text));
    // The unknown type reads back as the name of type 0.
    EXPECT_STREQ(text, "point");
    char small[4];
    // Four bytes hold three characters of "0.0000 -1.0000 0.0000" and the terminator.
    ASSERT_TRUE(renderer->GetAttribute("billboard_common_up_dir", small, sizeof small));
    EXPECT_STREQ(small, "0.0") << "cut to the buffer and terminated";
}

// ----- the quads

TEST_F(BillboardTest, DrawsTheNewestUpToTheQuotaAndSkipsEmitters) {
    // Room for three quads.
    technique->SetVisualParticleQuota(3);
    CCParticle emitter;
    emitter.m_nParticleType = CCParticle::PT_EMITTER;
    struct Case {
        const char* what;
        std::vector<int> list;  // particle x positions; -1 the emitter
        std::vector<float> drawn;
    };
    // The newest particle is the last in the list and is drawn first. In case three, three entries
    // with an emitter among them give two quads, not three.
    const Case cases[] = {
        {"more than the quota", {0, 10, 20, 30, 40}, {40, 30, 20}},
        {"an emitter uses no room", {0, 10, -1, 20, 30}, {30, 20, 10}},
        {"an emitter counts in the list's size", {0, 10, -1}, {10, 0}},
        {"only emitters", {-1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<CCParticle*> list;
        for (int x : c.list) list.push_back(x < 0 ? &emitter : Particle(static_cast<float>(x)));
        ResetGLCallCounts();
        renderer->Draw(list);
        std::vector<float> drawn;
        // Each quad is four vertices; under the default origin the mean x of c0 and c1 is the
        // particle's x.
        for (unsigned long v = 0; v < renderer->GetFrameVertexCount(); v += 4)
            drawn.push_back((Vertex(v).x + Vertex(v + 1).x) / 2);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(GLCallCount(kGLDrawElements), c.drawn.empty() ? 0u : 1u);
        // 4 vertices x 24 bytes = 96 bytes uploaded for each drawn quad, and 6 indices drawn for
        // each.
        EXPECT_EQ(BufferSubDataBytes(), c.drawn.size() * 96);
        if (!c.drawn.empty()) {
            EXPECT_EQ(LastDrawElements().count, static_cast<GLsizei>(c.drawn.size() * 6));
        }
    }
}

TEST_F(BillboardTest, EachTypeTakesItsAxes) {
    struct Case {
        const char* type;
        kmVec3 common, up, direction;
        kmVec3 x, y;
    };
    const kmVec3 z = {0, 0, 1};
    // A 1 x 1 particle at the origin makes c1 and c3 the axes themselves. Point with the identity
    // camera gives X = (-1, 0, 0) and Y = (0, -1, 0), and an unknown name falls back to it;
    // oriented_common takes the common direction as Y at its given length 2; oriented_self turns
    // the particle's direction (3, 0, 0) into a unit Y.
    const Case cases[] = {
        {"point", z, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}},
        {"no_such_type", z, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}},
        {"oriented_common", {0, 2, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 2, 0}},
        {"oriented_self", z, {0, -1, 0}, {3, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        // Neither axis is normalised.
        {"perpendicular_common", z, {2, 0, 0}, {0, 0, 0}, {0, -2, 0}, {2, 0, 0}},
        {"perpendicular_self", z, {0, 1, 0}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Settings carry over between cases, so each case sets all four.
        renderer->SetBillboardType(c.type);
        renderer->SetOrigionType("top_left");
        renderer->SetCommonDirection(c.common);
        renderer->SetCommonUpDirection(c.up);
        CCParticle* p = Particle(0, 0, 1, 1);
        p->m_vDirection = c.direction;
        std::list<CCParticle*> list = {p};
        renderer->Draw(list);
        ASSERT_EQ(renderer->GetFrameVertexCount(), 4u);
        // top_left puts c0 on the particle's position.
        ExpectNear(Corner(0), kmVec3{0, 0, 0}, "c0 at the position");
        ExpectNear(Corner(1), c.x, "c1 = X");
        ExpectNear(Corner(3), c.y, "c3 = Y");
    }
}

TEST_F(BillboardTest, OriginsRotationTextureRectangleAndColours) {
    struct Case {
        const char* origin;
        float rotation;
        ccColor4F colour;
        kmVec3 c0, c1, c2, c3;  // offsets from the particle at (10, 20)
        unsigned char rgba[4];
    };
    // Point axes: X = (-1, 0, 0), Y = (0, -1, 0); the particle is 4 x 2.
    const Case cases[] = {
        {"center", 0, {1, 1, 1, 1}, {2, 1, 0}, {-2, 1, 0}, {-2, -1, 0}, {2, -1, 0}, {255, 255, 255, 255}},
        {"top_left", 0, {0.25f, 0.5f, 0, 1}, {0, 0, 0}, {-4, 0, 0}, {-4, -2, 0}, {0, -2, 0}, {63, 127, 0, 255}},
        {"bottom_center", 0, {1.5f, -0.2f, 2, 0.999f}, {2, 2, 0}, {-2, 2, 0}, {-2, 0, 0}, {2, 0, 0}, {255, 0, 255, 254}},
        {"no_such_origin", 0, {1, 1, 1, 1}, {0, 0, 0}, {-4, 0, 0}, {-4, -2, 0}, {0, -2, 0}, {255, 255, 255, 255}},
        // Turned about normalise(Y x X) = (0, 0, -1): X becomes (0, 1, 0),
        // Y becomes (-1, 0, 0).
        {"center", 90, {1, 1, 1, 1}, {1, -2, 0}, {1, 2, 0}, {-1, 2, 0}, {-1, -2, 0}, {255, 255, 255, 255}},
    };
    // Colour bytes are the clamped channel values times 255, truncated: 0.25 gives 63 (63.75), 0.5
    // gives 127, 1.5 clamps to 255, -0.2 to 0, and 0.999 gives 254 (254.745). Every corner takes
    // the same colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.origin) + " rot " + std::to_string(c.rotation));
        // center puts c0 at the position minus 2X minus 1Y, an offset of (+2, +1); bottom_center
        // shifts by half the width and the whole height, (+2, +2); an unknown origin falls back to
        // top_left.
        renderer->SetOrigionType(c.origin);
        // The list holds only this particle, so its quad is the first four vertices.
        CCParticle* p = Particle(10, 20, 4, 2);
        p->m_fRotation = c.rotation;
        p->m_Color = c.colour;
        p->m_fTexLeft = 0.25f;
        p->m_fTexTop = 0.5f;
        p->m_fTexRight = 0.75f;
        p->m_fTexBottom = 1.0f;
        std::list<CCParticle*> list = {p};
        renderer->Draw(list);
        const kmVec3 expected[4] = {c.c0, c.c1, c.c2, c.c3};
        // The rectangle maps c0 to (right, top), c1 to (left, top), c2 to (left, bottom) and c3 to
        // (right, bottom).
        const float uv[4][2] = {{0.75f, 0.5f}, {0.25f, 0.5f}, {0.25f, 1.0f}, {0.75f, 1.0f}};
        for (int i = 0; i < 4; ++i) {
            ExpectNear(Corner(i), kmVec3{10 + expected[i].x, 20 + expected[i].y, expected[i].z},
                       "corner " + std::to_string(i));
            EXPECT_FLOAT_EQ(Vertex(i).u, uv[i][0]) << "corner " << i;
            EXPECT_FLOAT_EQ(Vertex(i).v, uv[i][1]) << "corner " << i;
            const unsigned char rgba[4] = {Vertex(i).r, Vertex(i).g, Vertex(i).b, Vertex(i).a};
            EXPECT_EQ(std::vector<unsigned char>(rgba, rgba + 4), std::vector<unsigned char>(c.rgba, c.rgba + 4));
        }
    }
}

TEST_F(BillboardTest, LocalSpaceKeepsTheConfiguredDirections) {
    // The technique turned a quarter about z and moved: its derived
    // transform is taken in its Update.
    technique->SetTechAxis(kmVec3{0, 0, 1});
    technique->SetTechAngle(90);
    technique->setPosition(5, 7, 0);
    technique->Update(0.0f);
    // top_left again puts X and Y on c1 and c3, and the common direction is the Y of
    // oriented_common.
    renderer->SetOrigionType("top_left");
    renderer->SetCommonDirection(kmVec3{0, 1, 0});
    struct Case {
        bool local;
        const char* type;
        kmVec3 x, y;
    };
    // In local space oriented_common keeps (0, 1, 0) as Y; in world space the quarter turn about z
    // carries Y to (-1, 0, 0) and X to (0, -1, 0). The corners show no offset from the move to (5,
    // 7).
    const Case cases[] = {
        {true, "oriented_common", {-1, 0, 0}, {0, 1, 0}},
        {false, "oriented_common", {0, -1, 0}, {-1, 0, 0}},
        // The camera is brought into the technique's space, so that with the
        // technique's transform on top the quad still faces the camera.
        {true, "point", {0, 1, 0}, {-1, 0, 0}},
        {false, "point", {-1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.local ? " local" : " world"));
        // The space is switched before the type, and the same list is drawn three frames running.
        technique->NotityLocalSpace(c.local);
        renderer->SetBillboardType(c.type);
        std::list<CCParticle*> list = {Particle(0, 0, 1, 1)};
        for (int frame = 0; frame < 3; ++frame) {
            // The same every frame: without a camera to take, the kept one
            // is not turned again.
            renderer->Draw(list);
            ExpectNear(Corner(1), c.x, "X, frame " + std::to_string(frame));
            ExpectNear(Corner(3), c.y, "Y, frame " + std::to_string(frame));
        }
    }
}

TEST_F(BillboardTest, AQuotaPastSixteenBitIndicesDrawsTheNewestOnesAndSaysSoOnce) {
    LogCapture log;
    // 20000 quads go past the 16384 whose 65536 vertices 16-bit indices can number, so the buffer
    // is cut to 16384 quads.
    technique->SetVisualParticleQuota(20000);
    EXPECT_EQ(renderer->GetRenderBuffer()->GetVertexCapacity(), 16384u * 4);
    EXPECT_EQ(renderer->GetRenderBuffer()->GetIndexCapacity(), 16384u * 6);
    const unsigned short* indices = renderer->GetRenderBuffer()->GetIndexData();
    // The last quad starts at vertex 65532; offset 4 of its pattern is k+2 = 65534, and its
    // largest index, k+3, is 65535.
    EXPECT_EQ(indices[16384 * 6 - 2], 65534) << "the last quad's indices stay inside 16 bits";
    // A second quota past the limit must not bring the message again.
    technique->SetVisualParticleQuota(30000);
    size_t said = 0;
    // Counts the log lines that name the renderer; kLogMaintance is used as the level name it is.
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("billboard renderer") != std::string::npos) {
            ++said;
            EXPECT_EQ(line.level, kLogMaintance);
        }
    EXPECT_EQ(said, 1u);

    std::list<CCParticle*> list;
    // Twenty thousand particles, one quota's worth, more than the buffer holds.
    for (int i = 0; i < 20000; ++i) list.push_back(Particle(static_cast<float>(i), 0, 1, 1));
    ResetGLCallCounts();
    renderer->Draw(list);
    EXPECT_EQ(LastDrawElements().count, 16384 * 6);
    // 16384 x 96 = 1,572,864 bytes uploaded.
    EXPECT_EQ(BufferSubDataBytes(), 16384ull * 96);
    // The newest particle is at x = 19999 and its c0 sits half of the 1-unit width over; the last
    // quad drawn is particle 20000 - 16384 = 3616, at 3616.5.
    EXPECT_NEAR(Vertex(0).x, 19999.5f, 1e-2) << "newest first";
    EXPECT_NEAR(Vertex(16383 * 4).x, 20000 - 16384 + 0.5f, 1e-2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BillboardTest, ATemplateOrATexturelessRendererDrawsNothing) {
    std::list<CCParticle*> list = {Particle(0)};
    // A renderer that has a buffer but no texture.
    renderer->GetRenderBuffer()->setTexture(nullptr);
    renderer->Draw(list);
    CCMyParticleSystem* tmpl = new CCMyParticleSystem("tmpl");
    // Marked as a template before its technique and renderer are made, so the renderer gets no
    // buffer.
    tmpl->SetIsTemplate(true);
    auto* bare = static_cast<CCBillboardParticleRenderer*>(tmpl->CreateTechnique()->CreateRender("Billboard", true));
    EXPECT_EQ(bare->GetRenderBuffer(), nullptr);
    bare->Draw(list);
    // The count still runs from SetUp's reset, so it covers both draws.
    EXPECT_EQ(GLCallTotal(), 0u);
    tmpl->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
