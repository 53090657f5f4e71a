// The ribbon renderer on a headless GL context, driven with particle records
// the test makes and hands to Draw (the effect has no game scene):
//  - sizes kept in their ranges, and a new layout emptying the trails;
//  - the ring of one chain across a wrap (head, tail, count, what is
//    dropped), and chain indices out of range;
//  - chains handed out in list order and given back by expiry and resets;
//  - trail growth (points two element lengths behind), in local and world
//    space;
//  - the buffer fill read back from the vertices and indices: offsets across
//    the trail, zero width for two elements or a trail along z, texture
//    coordinates of both UV directions, colour bytes, ageing; one draw;
//  - fading that never empties a trail; saving and copying;
//  - RibbonChains.Random: seeded births, deaths, fades, moves, quota and
//    max-element changes, with the chain invariants checked after every draw.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/CCRibbonParticleRenderer.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"
#include "tests/support/test_application.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {
namespace {

// RibbonTest brings up the engine services, a director with a sized test view, and a resource
// service rooted at the effect data. It then builds one effect with one technique whose renderer
// is a RibbonTrail, and gives the render buffer a 2 x 2 white texture so that drawing is not
// skipped. Tests make particles with Particle, whose lifetimes the fixture owns, pass lists of
// them to Draw, and then read the chains, the vertex and index data and the counted GL calls.
// Trail lays out a single chain and fills it directly, so a draw can be checked against known
// points. TearDown releases the effect and the texture, ends the director, runs its loop once, and
// purges the pools, the data manager and the texture makers.
class RibbonTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // When the base fixture skipped or failed, director stays null, and TearDown then does
        // nothing.
        if (IsSkipped() || HasFatalFailure()) return;
        CCClearEngineServices();
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        UseDataFolder(KITE_FX_ROOT);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(kWidth, kHeight));
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(KITE_FX_ROOT);
        service->AddDevelopFilePack("/", "loose");
        manager = CCParticleDataManager::SharedParticleDataMgr();
        manager->SetTextureRootPath("fx/");
        effect = new CCMyParticleSystem("unit");
        technique = effect->CreateTechnique();
        // The cast relies on RibbonTrail being the ribbon renderer's type name, which the copy
        // test also checks.
        ribbon = static_cast<CCRibbonParticleRenderer*>(technique->CreateRender("RibbonTrail", true));
        ASSERT_NE(ribbon, nullptr);
        // 2 x 2 pixels at four bytes each make these 16 bytes; without a texture Draw does
        // nothing, as a later test shows.
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        texture = new CCTexture2D();
        texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
        ribbon->GetRenderBuffer()->setTexture(texture);
        // Clears any GL error left over from setup, so the final glGetError checks see only errors
        // from drawing.
        glGetError();
        ResetGLCallCounts();
    }
    void TearDown() override {
        // Nothing was set up if SetUp returned early.
        if (!director) return;
        if (effect) effect->release();
        texture->release();
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
        CCParticleDataManager::PurgeParticleDataMgr();
        CCClearEngineServices();
        CCTextureBase::setMakers(CCTextureBase::Makers());
        CCTextureBase::setCachedMaker(nullptr);
    }

    CCParticle* Particle(float x, float y = 0, float z = 0) {
        // The fixture keeps ownership, so the pointers stay valid for the whole test, including
        // after expiry.
        m_particles.emplace_back(new CCParticle());
        CCParticle* p = m_particles.back().get();
        p->m_nParticleType = CCParticle::PT_VISUAL;
        p->m_vPosition = kmVec3{x, y, z};
        // -1 means the particle holds no chain yet.
        p->m_nRendererSlot = -1;
        return p;
    }
    // One chain of the points, oldest first, held by a particle standing on
    // the newest (so drawing adds nothing).
    CCParticle* Trail(const std::vector<kmVec3>& oldestFirst) {
        // A quota of 1 and an empty draw lay out exactly one chain, chain 0, before it is filled
        // by hand.
        technique->SetVisualParticleQuota(1);
        std::list<CCParticle*> none;
        ribbon->Draw(none);
        for (const kmVec3& point : oldestFirst) ribbon->AddChainElement(0, point);
        CCParticle* p = Particle(oldestFirst.back().x, oldestFirst.back().y, oldestFirst.back().z);
        // Slot 0 makes this particle the chain's holder, so the draw does not assign the chain and
        // start it again.
        p->m_nRendererSlot = 0;
        return p;
    }
    // The chain's points, newest first.
    std::vector<float> Xs(unsigned long chain) {
        std::vector<float> xs;
        for (unsigned long k = 0; k < ribbon->GetNumChainElements(chain); ++k)
            xs.push_back(ribbon->GetChainElement(chain, k)->position.x);
        return xs;
    }
    // Valid after a draw, for i below the frame vertex count.
    const ParticleRenderVertex& Vertex(unsigned long i) { return ribbon->GetRenderBuffer()->GetVertexData()[i]; }
    std::vector<unsigned short> Indices() {
        const unsigned short* data = ribbon->GetRenderBuffer()->GetIndexData();
        // Only the indices of the last frame, not the whole capacity.
        return std::vector<unsigned short>(data, data + ribbon->GetFrameIndexCount());
    }
    void DrawOne(CCParticle* p) {
        std::list<CCParticle*> list = {p};
        ribbon->Draw(list);
    }

    CCDirector* director = nullptr;
    CCParticleDataManager* manager = nullptr;
    CCMyParticleSystem* effect = nullptr;
    CCParticleTechnique* technique = nullptr;
    CCRibbonParticleRenderer* ribbon = nullptr;
    CCTexture2D* texture = nullptr;
    std::vector<std::unique_ptr<CCParticle>> m_particles;
};

// ----- sizes

TEST_F(RibbonTest, SizesStayInTheirRangesAndANewLayoutEmptiesTheTrails) {
    struct Case {
        const char* name;
        const char* value;
        unsigned long maxElements;
        float trailLength;
    };
    // The element count is clamped to 5..200 and the length to at least 32; 0, -3 and 3 all give
    // 5, while 10 and nan give 32. The other value stays at its default of 50 or 128, so the
    // element length is 128 / 5 = 25.6 in the first row.
    const Case cases[] = {
        {"ribbon_max_element", "3", 5, 128},     {"ribbon_max_element", "500", 200, 128},
        {"ribbon_max_element", "0", 5, 128},     {"ribbon_max_element", "-3", 5, 128},
        {"ribbon_max_element", "64", 64, 128},   {"ribbon_length", "10", 50, 32},
        {"ribbon_length", "nan", 50, 32},        {"ribbon_length", "200", 50, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        CCRibbonParticleRenderer fresh(technique);
        ASSERT_TRUE(fresh.SetAttribute(c.name, c.value));
        EXPECT_EQ(fresh.GetMaxElement(), c.maxElements);
        EXPECT_FLOAT_EQ(fresh.GetTrailLength(), c.trailLength);
        EXPECT_FLOAT_EQ(fresh.GetElementLength(), c.trailLength / c.maxElements) << "recomputed by both setters";
    }
    // The chain count follows the quota but stops at 50.
    for (const unsigned long quota : {80ul, 50ul, 7ul}) {
        technique->SetVisualParticleQuota(quota);
        EXPECT_EQ(ribbon->GetChainCount(), quota > 50 ? 50u : quota);
    }

    // A trail of several points; a new max element count empties it, and the
    // next draw starts it again from one point.
    CCParticle* p = Particle(0);
    DrawOne(p);
    p->m_vPosition.x = 20;
    DrawOne(p);
    ASSERT_GT(ribbon->GetNumChainElements(0), 2u);
    // Changing the max element count lays the chains out again, so the earlier points are gone and
    // the next draw puts a single point at the particle.
    ribbon->SetMaxElement(10);
    DrawOne(p);
    EXPECT_EQ(Xs(0), std::vector<float>({20}));
    // The quota of 7 set above times 10 elements gives 140 vertices and 420 indices, at 2 vertices
    // and 6 indices an element.
    EXPECT_EQ(ribbon->GetRenderBuffer()->GetVertexCapacity(), 7u * 10 * 2) << "2 vertices an element";
    EXPECT_EQ(ribbon->GetRenderBuffer()->GetIndexCapacity(), 7u * 10 * 6);
}

// ----- the ring

TEST_F(RibbonTest, TheRingDropsTheOldestAndCountsAcrossTheWrap) {
    ribbon->SetMaxElement(5);
    Trail({{1, 0, 0}});  // lays out one chain of 5 slots and adds x = 1
    struct Step {
        const char* op;  // "add N" adds x = N, "remove" drops the oldest
        bool answer;
        long head, tail;
        unsigned long count;
    };
    // New elements go one slot below the head and wrap from 0 to 4, while the tail stays on the
    // oldest. The live slots run upward from head to tail across the wrap: head 4 with tail 0
    // holds slots 4 and 0, a count of 2, and head 4 with tail 3 holds all 5.
    const Step steps[] = {
        {"add 2", true, 3, 4, 2},  {"add 3", true, 2, 4, 3},  {"add 4", true, 1, 4, 4},
        {"add 5", true, 0, 4, 5},
        // The head wraps to slot 4, meets the tail and pushes it back: 1 goes.
        {"add 6", true, 4, 3, 5},  {"remove", true, 4, 2, 4}, {"remove", true, 4, 1, 3},
        {"remove", true, 4, 0, 2}, {"remove", true, 4, 4, 1},
        {"remove", false, 4, 4, 1},  // the last element stays
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.op);
        const std::string op = s.op;
        if (op == "remove")
            EXPECT_EQ(ribbon->RemoveChainElement(0), s.answer);
        else
            ribbon->AddChainElement(0, kmVec3{std::stof(op.substr(4)), 0, 0});
        EXPECT_EQ(ribbon->GetChains()[0].head, s.head);
        EXPECT_EQ(ribbon->GetChains()[0].tail, s.tail);
        EXPECT_EQ(ribbon->GetNumChainElements(0), s.count);
    }
    // After four removals, only the newest point, 6, is left.
    EXPECT_EQ(Xs(0), std::vector<float>({6}));
    for (int x = 7; x <= 9; ++x) ribbon->AddChainElement(0, kmVec3{static_cast<float>(x), 0, 0});
    EXPECT_EQ(Xs(0), std::vector<float>({9, 8, 7, 6})) << "newest first across the wrap";

    // Chain 1 does not exist with a quota of 1.
    ribbon->AddChainElement(1, kmVec3{1, 1, 1});
    // An index beyond the chain count is ignored by add, reports zero elements and is refused by
    // remove.
    EXPECT_EQ(ribbon->GetNumChainElements(1), 0u);
    EXPECT_FALSE(ribbon->RemoveChainElement(1));
    // ClearChain empties the chain completely, unlike remove, which keeps the last element.
    ribbon->ClearChain(0);
    EXPECT_EQ(ribbon->GetNumChainElements(0), 0u);
    EXPECT_FALSE(ribbon->RemoveChainElement(0)) << "nothing to remove from an empty chain";
}

// ----- who holds which chain

TEST_F(RibbonTest, ChainsGoToParticlesInListOrderAndComeBackOnExpiry) {
    technique->SetVisualParticleQuota(2);
    CCParticle emitter;
    emitter.m_nParticleType = CCParticle::PT_EMITTER;
    emitter.m_nRendererSlot = -1;
    CCParticle* a = Particle(0);
    CCParticle* b = Particle(10);
    CCParticle* c = Particle(20);
    // The emitter comes first, to show that it is skipped without using up a chain.
    std::list<CCParticle*> list = {&emitter, a, b, c};
    ribbon->Draw(list);
    EXPECT_EQ(emitter.m_nRendererSlot, -1) << "emitters draw no trail";
    EXPECT_EQ(a->m_nRendererSlot, 0);
    EXPECT_EQ(b->m_nRendererSlot, 1);
    EXPECT_EQ(c->m_nRendererSlot, -1) << "every chain is held";
    // Heads are recorded only for the two particles that got a chain.
    EXPECT_EQ(ribbon->GetHeadPositions().size(), 2u);

    // Expiry hands the chain back: the particle's slot becomes -1 and its points are cleared.
    ribbon->ParticleExpired(a);
    EXPECT_EQ(a->m_nRendererSlot, -1);
    EXPECT_EQ(ribbon->GetNumChainElements(0), 0u) << "cleared";
    list = {b, c};
    ribbon->Draw(list);
    EXPECT_EQ(c->m_nRendererSlot, 0) << "the freed chain goes to the next particle without one";
    EXPECT_EQ(Xs(0), std::vector<float>({20})) << "starting at its position";
    EXPECT_EQ(b->m_nRendererSlot, 1);

    // A chain index beyond the chain count draws nothing this frame.
    CCParticle* stray = Particle(30);
    // An out-of-range slot stays on the particle; it is neither drawn nor reassigned.
    stray->m_nRendererSlot = 5;
    list = {stray};
    ribbon->Draw(list);
    EXPECT_EQ(ribbon->GetHeadPositions().count(5), 0u);
    EXPECT_EQ(stray->m_nRendererSlot, 5);

    // A reset forgets the heads: the next draw clears every chain nobody
    // stands on.
    ribbon->ResetData();
    list = {c};
    ribbon->Draw(list);
    // b is missing from the list, so chain 1 loses its points, while c keeps its single point on
    // chain 0.
    EXPECT_EQ(ribbon->GetNumChainElements(0), 1u);
    EXPECT_EQ(ribbon->GetNumChainElements(1), 0u);
}

// ----- growth

TEST_F(RibbonTest, AParticleLaysPointsDownTwoElementLengthsBehind) {
    ASSERT_TRUE(ribbon->SetAttribute("ribbon_length", "50"));
    ASSERT_TRUE(ribbon->SetAttribute("ribbon_max_element", "10"));  // L = 5
    technique->SetVisualParticleQuota(1);
    struct Case {
        const char* what;
        float to;  // x after the first draw at 0
        std::vector<float> chain;
    };
    // New points are placed at head - L, head - 2L and so on, keeping only those at least L beyond
    // the last point, with at most m - 1 = 9 of them. At 12.5, only 7.5 qualifies, because 2.5 is
    // too close to 0; at 7.5, nothing does.
    const Case cases[] = {
        {"still", 0, {0}},
        {"1.5 lengths: nothing", 7.5f, {0}},
        {"2.5 lengths: one, a length behind", 12.5f, {7.5f, 0}},
        {"5.5 lengths: four", 27.5f, {22.5f, 17.5f, 12.5f, 7.5f, 0}},
        {"a jump: at most m - 1", 500, {495, 490, 485, 480, 475, 470, 465, 460, 455, 0}},
        {"backwards", -12.5f, {-7.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticle* p = Particle(0);
        DrawOne(p);
        p->m_vPosition.x = c.to;
        DrawOne(p);
        EXPECT_EQ(Xs(0), c.chain);
        // Expiry clears chain 0, so the next case starts from an empty chain.
        ribbon->ParticleExpired(p);
    }

    // Local space carries the head through the technique's transform; world
    // space takes the position as it is.
    technique->setPosition(100, 0, 0);
    technique->Update(0.0f);
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "world");
        technique->NotityLocalSpace(local);
        CCParticle* p = Particle(1);
        DrawOne(p);
        // In local space the 100 offset is added, so x = 1 becomes 101.
        EXPECT_EQ(Xs(0), std::vector<float>({local ? 101.0f : 1.0f}));
        ribbon->ParticleExpired(p);
    }
}

// ----- the fill

TEST_F(RibbonTest, EachElementGivesTwoVerticesAcrossTheTrail) {
    // Width 4 puts each vertex 2 away from the trail. A zero change colour leaves the colour at 1,
    // 0.5, 0.25, 1, which becomes the bytes 255, 127, 63, 255 by truncation of 127.5 and 63.75.
    ribbon->SetWidth(4);
    ribbon->SetChangeColour(ccColor4F{0, 0, 0, 0});
    ribbon->SetColour(ccColor4F{1, 0.5f, 0.25f, 1});
    struct V {
        float x, y, z, u, v;
    };
    struct Case {
        const char* what;
        int uvDirection;
        std::vector<kmVec3> oldestFirst;
        std::vector<V> vertices;
    };
    // Vertex pairs run from the newest point (the particle's) to the oldest. Direction 0 puts the
    // distance along the trail in v and the side in u. In the bent case the segments are 30 x sqrt
    // 2, about 42.43, and 10, so the middle v is 42.43 / 52.43, about 0.8093. Its offset is
    // perpendicular to (40, -30), which gives 30 + 2 x 0.6 = 31.2 and 2 x 0.8 = 1.6.
    const Case cases[] = {
        {"three along x",
         0,
         {{20, 0, 0}, {10, 0, 0}, {0, 0, 0}},
         {{0, 2, 0, 0, 0}, {0, -2, 0, 1, 0}, {10, 2, 0, 0, 0.5f}, {10, -2, 0, 1, 0.5f}, {20, 2, 0, 0, 1}, {20, -2, 0, 1, 1}}},
        {"UV direction 1 swaps the coordinates",
         1,
         {{20, 0, 0}, {10, 0, 0}, {0, 0, 0}},
         {{0, 2, 0, 0, 0}, {0, -2, 0, 0, 1}, {10, 2, 0, 0.5f, 0}, {10, -2, 0, 0.5f, 1}, {20, 2, 0, 1, 0}, {20, -2, 0, 1, 1}}},
        {"another UV direction leaves them at zero",
         2,
         {{20, 0, 0}, {10, 0, 0}, {0, 0, 0}},
         {{0, 2, 0, 0, 0}, {0, -2, 0, 0, 0}, {10, 2, 0, 0, 0}, {10, -2, 0, 0, 0}, {20, 2, 0, 0, 0}, {20, -2, 0, 0, 0}}},
        {"distances set the coordinates; the middle runs from next to previous",
         0,
         {{40, 0, 0}, {30, 0, 0}, {0, 30, 0}},
         {{1.4142f, 31.4142f, 0, 0, 0}, {-1.4142f, 28.5858f, 0, 1, 0}, {31.2f, 1.6f, 0, 0, 0.8093f},
          {28.8f, -1.6f, 0, 1, 0.8093f}, {40, 2, 0, 0, 1}, {40, -2, 0, 1, 1}}},
        {"two elements have no width", 0, {{10, 0, 0}, {0, 0, 0}}, {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {10, 0, 0, 0, 1}, {10, 0, 0, 1, 1}}},
        {"a trail along z has no width, and no NaN",
         0,
         {{0, 0, 20}, {0, 0, 10}, {0, 0, 0}},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 10, 0, 0.5f}, {0, 0, 10, 1, 0.5f}, {0, 0, 20, 0, 1}, {0, 0, 20, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ribbon->SetRibbonUVDirection(c.uvDirection);
        CCParticle* p = Trail(c.oldestFirst);
        ResetGLCallCounts();
        DrawOne(p);
        ASSERT_EQ(ribbon->GetFrameVertexCount(), c.vertices.size());
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            EXPECT_NEAR(Vertex(i).x, c.vertices[i].x, 1e-3);
            EXPECT_NEAR(Vertex(i).y, c.vertices[i].y, 1e-3);
            EXPECT_NEAR(Vertex(i).z, c.vertices[i].z, 1e-3);
            EXPECT_NEAR(Vertex(i).u, c.vertices[i].u, 1e-3);
            EXPECT_NEAR(Vertex(i).v, c.vertices[i].v, 1e-3);
            EXPECT_EQ(Vertex(i).r, 255);
            EXPECT_EQ(Vertex(i).g, 127);
            EXPECT_EQ(Vertex(i).b, 63);
            EXPECT_EQ(Vertex(i).a, 255);
        }
        // Two triangles join each pair of elements: 0, 1, 2 and 1, 3, 2, then the same shifted by
        // 2 for a third element.
        std::vector<unsigned short> indices = {0, 1, 2, 1, 3, 2};
        if (c.vertices.size() == 6) indices.insert(indices.end(), {2, 3, 4, 3, 5, 4});
        EXPECT_EQ(Indices(), indices);
        EXPECT_EQ(GLCallCount(kGLDrawElements), 1u);
        EXPECT_EQ(LastDrawElements().count, static_cast<GLsizei>(indices.size()));
        // Six vertices at 24 bytes give 144 bytes, plus 2 bytes for every index in the buffer's
        // capacity.
        EXPECT_EQ(BufferSubDataBytes(), c.vertices.size() * 24 + ribbon->GetRenderBuffer()->GetIndexCapacity() * 2)
            << "the vertices drawn and the whole index buffer";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        ribbon->ParticleExpired(p);
    }
}

TEST_F(RibbonTest, OneDrawForAllTrailsAndNoneWithoutTexture) {
    technique->SetVisualParticleQuota(3);
    std::list<CCParticle*> list = {Particle(0), Particle(0, 10), Particle(0, 20)};
    for (int frame = 1; frame <= 4; ++frame) {
        for (CCParticle* p : list) p->m_vPosition.x = 10.0f * frame;
        ResetGLCallCounts();
        ribbon->Draw(list);
        // In the first frame each particle gets a chain holding one point, and single points are
        // not drawn; after that, all three trails go out in one call.
        EXPECT_EQ(GLCallCount(kGLDrawElements), frame == 1 ? 0u : 1u) << "frame " << frame;
    }
    // All trails grow alike, so the count is three trails times two vertices times the length of
    // chain 0.
    EXPECT_EQ(ribbon->GetFrameVertexCount(), 3u * 2 * ribbon->GetNumChainElements(0));

    // Without a texture nothing is drawn, and the trails do not grow.
    const unsigned long before = ribbon->GetNumChainElements(0);
    ribbon->GetRenderBuffer()->setTexture(nullptr);
    for (CCParticle* p : list) p->m_vPosition.x += 50;
    ResetGLCallCounts();
    ribbon->Draw(list);
    EXPECT_EQ(GLCallTotal(), 0u);
    EXPECT_EQ(ribbon->GetNumChainElements(0), before);
}

TEST_F(RibbonTest, AgeingFadesColoursAndNarrowsWidthsDownToZero) {
    ribbon->SetWidth(16);
    ribbon->SetChangeWidth(40);
    ribbon->SetChangeColour(ccColor4F{2, 0, 0, 1});
    CCParticle* p = Trail({{20, 0, 0}, {10, 0, 0}, {0, 0, 0}});
    struct Step {
        float offset;  // half the width, the vertices' distance from the trail
        unsigned char r, g, a;
    };
    // 0.25 s a draw: width 16 - 10 each time; red 1 - 0.5, alpha 1 - 0.25.
    const Step steps[] = {{3, 127, 255, 191}, {0, 0, 255, 127}, {0, 0, 255, 63}};
    for (const Step& s : steps) {
        technique->Update(0.25f);  // the technique's last update time
        DrawOne(p);
        SCOPED_TRACE("alpha " + std::to_string(s.a));
        EXPECT_NEAR(Vertex(2).y, s.offset, 1e-4) << "a narrowing trail stops at no width, never turns over";
        EXPECT_EQ(Vertex(2).r, s.r);
        EXPECT_EQ(Vertex(2).g, s.g);
        EXPECT_EQ(Vertex(2).a, s.a);
    }

    // A width given negative draws the trail turned over, at that width.
    ribbon->ParticleExpired(p);
    ribbon->SetWidth(-6);
    ribbon->SetChangeWidth(0);
    p = Trail({{20, 0, 0}, {10, 0, 0}, {0, 0, 0}});
    DrawOne(p);
    // Half of -6 puts the vertex at -3, on the other side of the trail.
    EXPECT_NEAR(Vertex(2).y, -3, 1e-4);
}

// ----- fading

TEST_F(RibbonTest, FadingShrinksTheTrailButNeverEmptiesIt) {
    std::vector<kmVec3> points;
    // Twenty points from x = 20 down to 1, so the particle stands on 1.
    for (int i = 20; i > 0; --i) points.push_back(kmVec3{static_cast<float>(i), 0, 0});
    CCParticle* p = Trail(points);
    ASSERT_EQ(ribbon->GetNumChainElements(0), 20u);
    p->m_fTimeToLive = 0;
    // The fade-out count is the max elements (50): int(50 x 0.0625 / 0.3)
    // = 10 elements a call, while the particle is kept 0.3 s.
    struct Step {
        bool keep;
        unsigned long count;
    };
    // The first call removes 10 points, then one is kept. Time to live falls by 0.0625 a call, to
    // -0.3125 after five, which is past the 0.3 s limit, so the fifth call returns false.
    const Step steps[] = {{true, 10}, {true, 1}, {true, 1}, {true, 1}, {false, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(ribbon->FadeOutParticle(p, 0.0625f), s.keep);
        EXPECT_EQ(ribbon->GetNumChainElements(0), s.count);
    }
    EXPECT_FLOAT_EQ(p->m_fTimeToLive, -0.3125f);
    ribbon->ParticleExpired(p);
    // Expiry after fading clears the last point and forgets the head.
    EXPECT_EQ(ribbon->GetNumChainElements(0), 0u);
    EXPECT_EQ(ribbon->GetHeadPositions().size(), 0u);

    // A particle without a chain only counts its time; a broken frame time
    // removes nothing it should not.
    CCParticle* loose = Particle(0);
    EXPECT_TRUE(ribbon->FadeOutParticle(loose, 0.1f));
    p = Trail(points);
    // A huge frame time ends the particle in one call but still leaves one point.
    EXPECT_FALSE(ribbon->FadeOutParticle(p, 1e30f));
    EXPECT_EQ(ribbon->GetNumChainElements(0), 1u);
    ribbon->FadeOutParticle(p, std::nanf(""));
    EXPECT_EQ(ribbon->GetNumChainElements(0), 1u);
}

// ----- settings

std::vector<std::string> Saved(CCParticleRenderer* renderer) {
    engine_sdk::TiXmlElement element("render");
    renderer->SaveScript(&element);
    std::vector<std::string> saved;
    for (engine_sdk::TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement())
        saved.push_back(std::string(e->Value()) + "=" + (e->GetText() ? e->GetText() : ""));
    return saved;
}

TEST_F(RibbonTest, SavingWritesWhatDiffersAndCopiesTakeEverything) {
    CCRibbonParticleRenderer fresh(technique);
    EXPECT_EQ(Saved(&fresh), std::vector<std::string>({"ribbon_change_color=0.0000 0.0000 0.0000 1.0000"}))
        << "compared with the colour's default, so a default renderer writes it";

    const std::string script =
        "<ParticleSystem><Technique><render type=\"RibbonTrail\"><texture_name>quad.png</texture_name>"
        "<ribbon_width>8</ribbon_width><ribbon_length>64</ribbon_length><ribbon_max_element>20</ribbon_max_element>"
        "<ribbon_uv_dir>1</ribbon_uv_dir><ribbon_colour>1 0 0 1</ribbon_colour>"
        "<ribbon_change_color>1 1 1 1</ribbon_change_color><ribbon_change_width>2</ribbon_change_width>"
        "</render></Technique></ParticleSystem>";
    CCMyParticleSystem* tmpl = manager->ParseScriptWithData(script.data(), script.size(), "ribbon_tmpl");
    ASSERT_NE(tmpl, nullptr);
    auto* model = static_cast<CCRibbonParticleRenderer*>(tmpl->GetTechnique(0)->GetRender());
    EXPECT_EQ(model->GetRenderBuffer(), nullptr) << "a template draws nothing";
    const std::vector<std::string> expected = {
        "texture_name=quad.png",          "ribbon_width=8.0000",
        "ribbon_length=64.0000",          "ribbon_max_element=20",
        "ribbon_uv_dir=1",                "ribbon_colour=1.0000 0.0000 0.0000 1.0000",
        "ribbon_change_width=2.0000"};
    EXPECT_EQ(Saved(model), expected) << "a change colour of 1 1 1 1 is not written";
    char text[32];
    // The change colour that was not saved can still be read through GetAttribute.
    ASSERT_TRUE(model->GetAttribute("ribbon_change_color", text, sizeof text));
    EXPECT_STREQ(text, "1.0000 1.0000 1.0000 1.0000");
    char small[5];
    ASSERT_TRUE(model->GetAttribute("ribbon_length", small, sizeof small));
    // Five bytes hold four characters and the terminator, so "64.0000" becomes "64.0".
    EXPECT_STREQ(small, "64.0") << "cut to the buffer and terminated";
    EXPECT_FALSE(model->SetAttribute("ribbon_nothing", "1"));

    // A copy without a parent gets a render buffer that the template lacks, and its texture path
    // takes the "fx/" root set in SetUp.
    CCMyParticleSystem* clone = CCMyParticleSystem::CopyData(tmpl, nullptr);
    auto* copy = static_cast<CCRibbonParticleRenderer*>(clone->GetTechnique(0)->GetRender());
    EXPECT_EQ(copy->GetRendererType(), "RibbonTrail");
    EXPECT_EQ(Saved(copy), expected);
    // 64 / 20 = 3.2, recomputed on the copy from the copied settings.
    EXPECT_FLOAT_EQ(copy->GetElementLength(), 64.0f / 20);
    ASSERT_NE(copy->GetRenderBuffer(), nullptr);
    EXPECT_EQ(copy->GetFullTexturePath(), "fx/quad.png");
    EXPECT_EQ(copy->GetChainCount(), 50u) << "the default quota";
}

// ----- invariants under random use

class RibbonChains : public RibbonTest {};

TEST_F(RibbonChains, Random) {
    // A fixed seed makes every run take the same path, so a failure repeats at the same step
    // number.
    std::mt19937 random(20240611u);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    struct Walker {
        CCParticle* particle;
        int motion;  // 0 still, 1 slow, 2 fast, 3 along z, 4 jumps
        bool fading;
    };
    std::vector<Walker> walkers;
    // An emitter is sometimes inserted into the list, to check that it never takes a chain.
    CCParticle emitter;
    emitter.m_nParticleType = CCParticle::PT_EMITTER;
    emitter.m_nRendererSlot = -1;
    technique->SetVisualParticleQuota(8);
    const float dt = 1.0f / 32;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The quota and the max element count change at random, including to 0, so the chains are
        // laid out again under particles that still hold slots.
        if (chance(3)) technique->SetVisualParticleQuota(random() % 70);
        if (chance(3)) ribbon->SetMaxElement(random() % 240);
        for (int births = random() % 3; births > 0; --births) {
            CCParticle* p = Particle(uniform(-50, 50), uniform(-50, 50), 0);
            walkers.push_back(Walker{p, static_cast<int>(random() % 5), false});
        }
        for (size_t i = 0; i < walkers.size();) {
            Walker& w = walkers[i];
            // A fading walker gets a time to live of 0 and leaves once FadeOutParticle returns
            // false; others expire at random with a 2% chance each step.
            if (!w.fading && chance(4)) {
                w.fading = true;
                w.particle->m_fTimeToLive = 0;
            }
            bool gone = false;
            if (w.fading) {
                gone = !ribbon->FadeOutParticle(w.particle, dt);
            } else if (chance(2)) {
                gone = true;
            }
            if (gone) {
                ribbon->ParticleExpired(w.particle);
                // Every expiry must free the particle's slot.
                EXPECT_EQ(w.particle->m_nRendererSlot, -1);
                walkers.erase(walkers.begin() + i);
                continue;
            }
            kmVec3& at = w.particle->m_vPosition;
            // Fading walkers stop moving.
            if (!w.fading) switch (w.motion) {
                    case 1: at.x += uniform(-1, 1); at.y += uniform(-1, 1); break;
                    case 2: at.x += uniform(-20, 20); at.y += uniform(-20, 20); break;
                    case 3: at.z += uniform(0, 15); break;
                    case 4: if (chance(10)) at.x += uniform(-5000, 5000); break;
                    default: break;
                }
            ++i;
        }
        std::list<CCParticle*> list;
        for (const Walker& w : walkers) list.push_back(w.particle);
        if (!list.empty() && chance(30)) list.insert(std::next(list.begin(), random() % list.size()), &emitter);
        ribbon->Draw(list);

        const unsigned long m = ribbon->GetMaxElement();
        std::set<unsigned long> held;
        for (const Walker& w : walkers) {
            if (w.particle->m_nRendererSlot < 0) continue;
            EXPECT_TRUE(held.insert(static_cast<unsigned long>(w.particle->m_nRendererSlot)).second)
                << "chain " << w.particle->m_nRendererSlot << " belongs to two particles";
        }
        std::set<unsigned long> heads;
        for (const auto& head : ribbon->GetHeadPositions()) heads.insert(head.first);
        EXPECT_EQ(heads, held) << "the chains with a head are the ones particles hold";
        unsigned long vertices = 0, indices = 0;
        for (unsigned long c = 0; c < ribbon->GetChainCount(); ++c) {
            const CCRibbonParticleRenderer::ChainSegment& chain = ribbon->GetChains()[c];
            const unsigned long count = ribbon->GetNumChainElements(c);
            EXPECT_LE(count, m);
            // A chain is either empty, with head and tail both negative, or has both inside
            // 0..m-1.
            EXPECT_EQ(chain.head < 0, chain.tail < 0);
            EXPECT_LT(chain.head, static_cast<long>(m));
            EXPECT_LT(chain.tail, static_cast<long>(m));
            // Only held chains with at least two points are drawn: 2 vertices a point and 6
            // indices between consecutive points, so 4 points give 8 vertices and 18 indices.
            if (count >= 2 && heads.count(c)) {
                vertices += count * 2;
                indices += (count - 1) * 6;
            }
        }
        // The frame counts are compared only when something should have been drawn.
        if (vertices) {
            EXPECT_EQ(ribbon->GetFrameVertexCount(), vertices);
            EXPECT_EQ(ribbon->GetFrameIndexCount(), indices);
        }
        EXPECT_LE(ribbon->GetFrameVertexCount(), ribbon->GetRenderBuffer()->GetVertexCapacity());
        EXPECT_LE(ribbon->GetFrameIndexCount(), ribbon->GetRenderBuffer()->GetIndexCapacity());
        // Every index must point at a vertex written in this frame.
        for (unsigned short index : Indices()) EXPECT_LT(index, ribbon->GetFrameVertexCount());
        for (unsigned long v = 0; v < ribbon->GetFrameVertexCount(); ++v)
            EXPECT_TRUE(std::isfinite(Vertex(v).x) && std::isfinite(Vertex(v).y) && std::isfinite(Vertex(v).z));
        // Stops at the first failing step, so one broken invariant does not flood the output.
        if (HasFailure()) break;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace test
}  // namespace kite
