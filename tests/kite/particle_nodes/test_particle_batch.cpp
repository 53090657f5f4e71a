// The particle batch node: ranges laid out by z on insertion, closed on
// removal and moved on reorder, a dead particle's quad collapsed and its
// slot handed on, one draw call for all children, and the refusals (null,
// foreign, non-particle and parented children, an atlas past 16384 quads,
// a batched total change) that must leave atlas and children as they were.
// Particles2dInvariants.Random runs seeded sequences of all of it and checks
// the layout after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/kite/particle_nodes/particle_test.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace {

// A quad counts as collapsed when all four corners sit at x = 0 and y = 0. Colors and texture
// coordinates are not looked at, so a collapsed quad can keep its color, as the dead-particle test
// checks.
bool Collapsed(const ccV3F_C4B_T2F_Quad& q) {
    for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br})
        if (v->vertices.x != 0 || v->vertices.y != 0) return false;
    return true;
}

// Each test gets one premultiplied 8 x 8 texture, shared by the batch and by every system System()
// makes. SetUp returns before making it when the base fixture was skipped or failed.
class ParticleBatchTest : public test::ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = Texture(true);
    }
    // A quad system on the batch's texture whose particles live `life`
    // seconds, emitted ten a second at its origin.
    CCParticleSystemQuad* System(unsigned int total, float life = 10) {
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(total);
        system->setTexture(texture);
        system->setLife(life);
        system->setEmissionRate(10);
        system->setDuration(kCCParticleDurationInfinity);
        system->setStartSize(4);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        system->setStartColor(ccc4f(1, 0, 0, 1));
        system->setEndColor(ccc4f(1, 0, 0, 1));
        return system;
    }
    // Children are read in the batch's child order, which the insertion test shows follows z.
    CCParticleSystem* Child(CCParticleBatchNode* batch, unsigned int k) {
        return static_cast<CCParticleSystem*>(batch->getChildren()->objectAtIndex(k));
    }
    // One atlas index per child, in child order. With the ranges laid end to end, child k's index
    // is the sum of the totals of the children before it.
    std::vector<unsigned int> Indexes(CCParticleBatchNode* batch) {
        std::vector<unsigned int> out;
        for (unsigned int k = 0; k < batch->getChildrenCount(); ++k) out.push_back(Child(batch, k)->getAtlasIndex());
        return out;
    }
    std::vector<unsigned int> Totals(CCParticleBatchNode* batch) {
        std::vector<unsigned int> out;
        for (unsigned int k = 0; k < batch->getChildrenCount(); ++k)
            out.push_back(Child(batch, k)->getTotalParticles());
        return out;
    }

    CCTexture2D* texture = nullptr;
};

// Capacity starts at 10. Children 100 and 50 go in at z 0 in that order, then 30 at z -1 goes in
// front of both. That gives totals {30, 100, 50}, indexes {0, 30, 130} and 180 quads.
TEST_F(ParticleBatchTest, InsertionOrdersByZAndLaysTheRangesEndToEnd) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 10);
    CCParticleSystemQuad* first = System(100);
    first->setBlendAdditive(true);
    batch->addChild(first, 0);
    // The first child's additive blending becomes the batch's, so dst is GL_ONE.
    EXPECT_TRUE(batch->getBlendFunc().dst == GL_ONE) << "the first child's blend function";
    batch->addChild(System(50), 0);
    // The second child's default blending logs the mismatch, yet the totals below show it is still
    // added.
    EXPECT_TRUE(log.Contains("Can't add a PaticleSystem that uses a different blending function"));
    batch->addChild(System(30), -1);

    EXPECT_EQ(Totals(batch), (std::vector<unsigned int>{30, 100, 50}));
    EXPECT_EQ(Indexes(batch), (std::vector<unsigned int>{0, 30, 130}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 180u);
    // The atlas grows from 10 straight to 180, with no spare room beyond the sum of the totals.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 180u) << "grown to exactly what is needed";
    EXPECT_EQ(batch->getChildrenCount(), 3u);
    EXPECT_EQ(Child(batch, 0)->getParent(), batch);
}

TEST_F(ParticleBatchTest, RemovingTheMiddleChildMovesTheLastOneDown) {
    // A capacity of 180 = 100 + 50 + 30, so nothing grows. a starts at 0, b at 100 and c at 150.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 180);
    CCParticleSystemQuad* a = System(100);
    CCParticleSystemQuad* b = System(50);
    CCParticleSystemQuad* c = System(30);
    for (CCParticleSystemQuad* s : {a, b, c}) batch->addChild(s);
    c->setPosition(CCPoint(7, 3));
    c->update(0.25f);  // two particles at the node's place: quads 150, 151
    ASSERT_EQ(c->getParticleCount(), 2u);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuadsReadOnly();
    ASSERT_EQ(quads[150].tl.vertices.x, 7 - 2.0f) << "the batched drawing position adds the node's";
    const ccV3F_C4B_T2F_Quad cFirst = quads[150];

    // The extra retain keeps b alive through removal with cleanup, so its state can be read
    // afterwards. The release comes at the end of the block.
    b->retain();
    batch->removeChild(b, true);
    // Once b is gone, c's range moves down from 150 to 100. Quads 130 to 179 are collapsed, and
    // c's first quad is copied byte for byte.
    EXPECT_EQ(Indexes(batch), (std::vector<unsigned int>{0, 100}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 130u);
    quads = batch->getTextureAtlas()->getQuadsReadOnly();
    EXPECT_EQ(std::memcmp(&quads[100], &cFirst, sizeof cFirst), 0);
    for (unsigned int i = 130; i < 180; ++i) EXPECT_TRUE(Collapsed(quads[i])) << i;
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_NE(b->getQuads(), nullptr) << "arrays of its own again";
    b->release();

    // The slots follow: c's particles now write from 100 on.
    c->update(0.05f);
    // The next update writes c's live quads at its new base. Quad 101 (slot 1) holds corner x 5
    // again, so the slots follow the range.
    EXPECT_EQ(batch->getTextureAtlas()->getQuadsReadOnly()[101].tl.vertices.x, 7 - 2.0f);
}

TEST_F(ParticleBatchTest, ReorderMovesTheQuadsWithTheChild) {
    // a (10) comes before b (20) at the same z. One 0.15 s update gives a one particle, in quad 0.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 30);
    CCParticleSystemQuad* a = System(10);
    CCParticleSystemQuad* b = System(20);
    batch->addChild(a, 0);
    batch->addChild(b, 0);
    a->setPosition(CCPoint(9, 9));
    a->update(0.15f);
    ASSERT_EQ(a->getParticleCount(), 1u);
    const ccV3F_C4B_T2F_Quad aFirst = batch->getTextureAtlas()->getQuadsReadOnly()[0];

    // Reordering to the z a child already has leaves every index unchanged.
    batch->reorderChild(a, 0);  // the same z: nothing moves
    EXPECT_EQ(Indexes(batch), (std::vector<unsigned int>{0, 10}));
    // At z 1, a moves behind b: b takes 0 to 19 and a takes 20 to 29. a's quad is written at 20,
    // and quad 0, now b's empty slot 0, is collapsed.
    batch->reorderChild(a, 1);
    EXPECT_EQ(Child(batch, 0), b);
    EXPECT_EQ(Indexes(batch), (std::vector<unsigned int>{0, 20}));
    EXPECT_EQ(a->getZOrder(), 1);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuadsReadOnly();
    EXPECT_EQ(quads[20].tl.vertices.x, aFirst.tl.vertices.x) << "moved and written again where it is now";
    EXPECT_TRUE(Collapsed(quads[0]));

    // At z -5, a is first again and its quad is back at 0, byte for byte.
    batch->reorderChild(a, -5);
    EXPECT_EQ(Child(batch, 0), a);
    EXPECT_EQ(Indexes(batch), (std::vector<unsigned int>{0, 10}));
    EXPECT_EQ(std::memcmp(&batch->getTextureAtlas()->getQuadsReadOnly()[0], &aFirst, sizeof aFirst), 0);
}

// Three particles born 0.1 s apart with a life of 0.5 s: the oldest, in
// record 0, dies first. The last record moves into its place keeping its
// own slot (2), and the freed record takes the dead one's slot (0), whose
// quad is collapsed until a new particle is born into it.
TEST_F(ParticleBatchTest, ADeadParticlesQuadCollapsesAndItsSlotPassesOn) {
    // The five-particle system goes first, so the three-particle system's range is quads 5 to 7.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 8);
    batch->addChild(System(5));
    CCParticleSystemQuad* system = System(3, 0.5f);
    batch->addChild(system);
    system->setPosition(CCPoint(20, 0));
    system->setEmissionRate(10);
    // The first step is 0.001 s longer, and the three steps give three births.
    for (int i = 0; i < 3; ++i) system->update(0.1f + (i == 0 ? 0.001f : 0));
    ASSERT_EQ(system->getParticleCount(), 3u);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuadsReadOnly();
    for (unsigned int slot = 5; slot < 8; ++slot) EXPECT_FALSE(Collapsed(quads[slot])) << slot;

    // The ages become about 0.55, 0.45 and 0.35 against a life of 0.5, so only the oldest dies.
    // The count was 3 of 3, so no birth takes place.
    system->update(0.25f);  // the first dies; the system is full, so no birth
    ASSERT_EQ(system->getParticleCount(), 2u);
    const sCCParticle* records = system->getParticles();
    EXPECT_EQ(records[0].atlasIndex, 2u) << "the moved record keeps its slot";
    EXPECT_EQ(records[1].atlasIndex, 1u);
    EXPECT_EQ(records[2].atlasIndex, 0u) << "the free record takes the dead one's";
    quads = batch->getTextureAtlas()->getQuadsReadOnly();
    // Quad 5 is the range base 5 plus the freed slot 0.
    EXPECT_TRUE(Collapsed(quads[5]));
    EXPECT_FALSE(Collapsed(quads[6]));
    EXPECT_FALSE(Collapsed(quads[7]));
    // Only the corner positions are zeroed. The red start color, with r at 255, stays in the quad.
    EXPECT_EQ(quads[5].tl.colors.r, 255) << "only the corners go";

    // The new particle goes into record 2, which holds slot 0, so quad 5 is written again.
    system->update(0.1f);  // a birth into record 2: slot 0 again
    EXPECT_FALSE(Collapsed(batch->getTextureAtlas()->getQuadsReadOnly()[5]));
}

TEST_F(ParticleBatchTest, OneDrawCallForAllChildrenAndNoneWhenEmpty) {
    // An empty batch issues no glDrawElements.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 30);
    test::ResetGLCallCounts();
    batch->visit();
    EXPECT_EQ(test::GLCallCount(test::kGLDrawElements), 0u);

    for (int i = 0; i < 3; ++i) {
        CCParticleSystemQuad* system = System(10);
        batch->addChild(system);
        // Each 10-particle system gets 0.35 s of emission before the batch is drawn.
        system->update(0.35f);
    }
    test::ResetGLCallCounts();
    const unsigned before = g_uNumberOfDraws;
    batch->visit();
    EXPECT_EQ(test::GLCallCount(test::kGLDrawElements), 1u);
    // Three ranges of 10 make 30 quads, drawn as 6 indices each in one call.
    EXPECT_EQ(test::LastDrawElements().count, 30 * 6) << "every quad of the atlas";
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    // No message from a child's own draw step shows up in the log.
    EXPECT_FALSE(log.Contains("draw should not be called")) << "the children are not visited";

    // With no texture on the atlas, a visit makes no GL call of any kind.
    batch->getTextureAtlas()->setTexture(nullptr);
    test::ResetGLCallCounts();
    batch->visit();
    EXPECT_EQ(test::GLCallTotal(), 0u) << "nothing to bind: no GL call";
}

TEST_F(ParticleBatchTest, RefusedChildrenLeaveAtlasAndChildrenAsTheyWere) {
    // The single 20-particle child fills the capacity of 20 exactly. Every refusal below must
    // leave that layout exactly as it is.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 20);
    batch->addChild(System(20));
    CCParticleSystemQuad* parented = System(5);
    CCNode::create()->addChild(parented);
    CCParticleBatchNode* other = CCParticleBatchNode::createWithTexture(texture, 5);
    CCParticleSystemQuad* foreign = System(5);
    other->addChild(foreign);
    // 20 quads already in use plus 16384 goes past the limit named in the case's name.
    CCParticleSystemQuad* huge = System(16384);

    // Each case has a trace name, the call that must be refused, and the log line it must leave.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* line;
    };
    const Case cases[] = {
        {"null", [&] { batch->addChild(nullptr, 0, 0); }, "assertion failed:(child != NULL) Argument must be non-NULL"},
        {"plain node", [&] { batch->addChild(CCNode::create()); },
         "CCParticleBatchNode only supports CCQuadParticleSystems as children"},
        {"parented", [&] { batch->addChild(parented); }, "child already added. It can't be added again"},
        {"past 16384 quads", [&] { batch->addChild(huge); }, "kite: WARNING: Not enough memory to resize the atlas"},
        {"remove foreign", [&] { batch->removeChild(foreign, true); },
         "CCParticleBatchNode doesn't contain the sprite. Can't remove it"},
        {"remove plain node", [&] { batch->removeChild(CCNode::create(), true); },
         "CCParticleBatchNode only supports CCQuadParticleSystems as children"},
        {"reorder null", [&] { batch->reorderChild(nullptr, 1); }, "Child must be non-NULL"},
        {"reorder foreign", [&] { batch->reorderChild(foreign, 1); }, "Child doesn't belong to batch"},
        {"remove at 5", [&] { batch->removeChildAtIndex(5, true); }, "no child at index 5"},
    };
    // The log is cleared before each case, so each expected line must come from that case's own
    // call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.call();
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 20u);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 20u);
        EXPECT_EQ(Indexes(batch), std::vector<unsigned int>{0});
    }
    // The refused system is not batched and keeps its own quads, and the foreign system stays in
    // its own batch.
    EXPECT_EQ(huge->getBatchNode(), nullptr);
    EXPECT_NE(huge->getQuads(), nullptr);
    EXPECT_EQ(foreign->getBatchNode(), other);

    log.Clear();
    // Removing a null child returns without logging anything at all.
    batch->removeChild(nullptr, true);
    EXPECT_EQ(log.Count(), 0u) << "a null child is ignored";
}

TEST_F(ParticleBatchTest, ABatchedSystemKeepsItsTotal) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 30);
    CCParticleSystemQuad* a = System(10);
    batch->addChild(a);
    batch->addChild(System(20));
    // A batched system refuses both a larger and a smaller total. It stays at 10 and logs the
    // asked-for value.
    a->setTotalParticles(25);
    a->setTotalParticles(5);
    EXPECT_EQ(a->getTotalParticles(), 10u);
    EXPECT_TRUE(log.Contains("Particle: the total of a batched system stays 10 (asked 25)"));
    // Re-initialising a batched system fails and leaves the batch layout as it was.
    EXPECT_FALSE(a->initWithTotalParticles(40));
    EXPECT_EQ(Indexes(batch), (std::vector<unsigned int>{0, 10}));
    // While batched, a system has no quad array of its own.
    EXPECT_EQ(a->getQuads(), nullptr);
}

TEST_F(ParticleBatchTest, RemovingAllChildrenGivesEachItsArraysBack) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 30);
    CCParticleSystemQuad* a = System(10);
    CCParticleSystemQuad* b = System(20);
    batch->addChild(a);
    batch->addChild(b);
    // Removing every child empties the atlas. Each system leaves with no batch and no parent, and
    // gets its own quad arrays back.
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    for (CCParticleSystemQuad* s : {a, b}) {
        EXPECT_EQ(s->getBatchNode(), nullptr);
        EXPECT_EQ(s->getParent(), nullptr);
        EXPECT_NE(s->getQuads(), nullptr);
    }
}

TEST_F(ParticleBatchTest, AnAtlasGivenToTheNodeIsHeldByIt) {
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 30);
    // The test's own atlas has a capacity of 4. Once the test releases its reference, the retain
    // count of 1 shows the batch node holds the atlas.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    batch->setTextureAtlas(atlas);
    atlas->release();
    EXPECT_EQ(batch->getTextureAtlas()->retainCount(), 1u);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 4u);
    // A six-particle child grows the given atlas from 4 to exactly 6.
    batch->addChild(System(6));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 6u);
}

// A system that draws nothing of its own, put in front of one that does:
// its range must not show the quads that moved out of it.
TEST_F(ParticleBatchTest, AnOpenedRangeStartsEmpty) {
    // drawn has a total of 10. A 0.55 s update gives five live particles in quads 0 to 4.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 15);
    CCParticleSystemQuad* drawn = System(10);
    batch->addChild(drawn);
    drawn->update(0.55f);
    ASSERT_EQ(drawn->getParticleCount(), 5u);
    // A plain CCParticleSystem of 5 at z -1 goes in front. drawn moves to 5, and quads 0 to 4 of
    // the new range must be collapsed.
    batch->addChild(CCParticleSystem::createWithTotalParticles(5), -1);
    EXPECT_EQ(drawn->getAtlasIndex(), 5u);
    const ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuadsReadOnly();
    for (unsigned int i = 0; i < 5; ++i) EXPECT_TRUE(Collapsed(quads[i])) << i;
    for (unsigned int i = 5; i < 10; ++i) EXPECT_FALSE(Collapsed(quads[i])) << i;

    // The blend rules of the batch's own texture.
    batch->setTexture(Texture(false));
    // A texture without alpha is straight, so the batch uses SRC_ALPHA and ONE_MINUS_SRC_ALPHA.
    EXPECT_EQ(batch->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(batch->getBlendFunc().dst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    log.Clear();
    // Setting a blend function on a batched system is refused with an assertion line in the log.
    drawn->setBlendFunc({GL_ONE, GL_ONE});
    EXPECT_TRUE(log.Contains(
        "assertion failed:(! m_pBatchNode) Can't change blending functions when the particle is being batched"));
}

// Seeded sequences of updates, resets, stops, total changes, insertions,
// removals and reorders over a pool of systems, some batched and some not.
class Particles2dInvariants : public ParticleBatchTest {
protected:
    // Check walks the children in order, requiring each atlas index to equal the running sum of
    // the totals before it. It then checks every pool system's slot permutation. Its ASSERTs
    // return only from Check, so the caller tests HasFatalFailure.
    void Check(CCParticleBatchNode* batch, const std::vector<CCParticleSystemQuad*>& pool, int step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        CCTextureAtlas* atlas = batch->getTextureAtlas();
        unsigned int sum = 0;
        for (unsigned int k = 0; k < batch->getChildrenCount(); ++k) {
            CCParticleSystem* s = Child(batch, k);
            ASSERT_EQ(s->getAtlasIndex(), sum) << "child " << k;
            ASSERT_EQ(s->getBatchNode(), batch);
            sum += s->getTotalParticles();
        }
        ASSERT_EQ(atlas->getTotalQuads(), sum);
        ASSERT_LE(sum, atlas->getCapacity());
        const ccV3F_C4B_T2F_Quad* quads = atlas->getQuadsReadOnly();
        for (CCParticleSystemQuad* s : pool) {
            const unsigned int total = s->getTotalParticles();
            ASSERT_LE(s->getParticleCount(), total);
            // A pool system that is not in this batch must have no batch at all.
            if (s->getBatchNode() != batch) {
                ASSERT_EQ(s->getBatchNode(), nullptr);
                continue;
            }
            // Slots are a permutation of the range: live ones write inside it,
            // free ones are collapsed.
            std::vector<bool> seen(total, false);
            for (unsigned int i = 0; i < total; ++i) {
                const unsigned int slot = s->getParticles()[i].atlasIndex;
                ASSERT_LT(slot, total) << "record " << i;
                ASSERT_FALSE(seen[slot]) << "slot " << slot << " twice";
                seen[slot] = true;
                if (i >= s->getParticleCount()) {
                    ASSERT_TRUE(Collapsed(quads[s->getAtlasIndex() + slot])) << "free record " << i;
                }
            }
        }
    }
};

// Four seeds, 300 steps each. Every step ends with Check, so a failure names its seed and step.
TEST_F(Particles2dInvariants, Random) {
    for (unsigned int seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // std::srand is seeded too, so any std::rand use inside the systems repeats with the seed.
        std::srand(seed);
        auto pick = [&](unsigned int n) { return static_cast<unsigned int>(random() % n); };
        // A capacity of 8 is below most sums of totals, so insertions make the atlas grow.
        CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 8);
        std::vector<CCParticleSystemQuad*> pool;
        auto make = [&] {
            // Totals run from 1 to 40, lives from 0.05 to 0.44 s, and emission rates from 5 to 204
            // a second.
            CCParticleSystemQuad* s = System(1 + pick(40), 0.05f + pick(40) / 100.0f);
            s->setEmissionRate(static_cast<float>(5 + pick(200)));
            s->setPosition(CCPoint(static_cast<float>(pick(20)), static_cast<float>(pick(20))));
            // The pool holds a retain on each system, so removal with cleanup does not free it.
            // The release comes after the last step of the seed.
            s->retain();
            pool.push_back(s);
        };
        for (int i = 0; i < 4; ++i) make();
        for (int step = 0; step < 300; ++step) {
            CCParticleSystemQuad* s = pool[pick(static_cast<unsigned int>(pool.size()))];
            // Three of ten picks update the whole pool. Each other action gets one in ten.
            switch (pick(10)) {
                case 0:
                case 1:
                case 2:
                    for (CCParticleSystemQuad* each : pool) each->update(pick(100) / 1000.0f);
                    break;
                case 3: s->resetSystem(); break;
                case 4: s->stopSystem(); break;
                case 5: s->setTotalParticles(1 + pick(50)); break;
                case 6:
                    // A system is added only when parentless, at a z from -2 to 2, so a reorder
                    // has ties and both sides to move to.
                    if (!s->getParent()) batch->addChild(s, static_cast<int>(pick(5)) - 2);
                    break;
                case 7:
                    // Cleanup is chosen at random, so both removal paths are exercised.
                    if (s->getParent()) batch->removeChild(s, pick(2) == 0);
                    break;
                case 8:
                    if (s->getParent()) batch->reorderChild(s, static_cast<int>(pick(5)) - 2);
                    break;
                case 9:
                    // The pool grows to at most 10 systems, and the picked one is hidden one time
                    // in four.
                    if (pool.size() < 10) make();
                    s->setVisible(pick(4) != 0);
                    break;
            }
            Check(batch, pool, step);
            // A fatal failure inside Check only left Check, so this stops the whole test.
            if (HasFatalFailure()) return;
        }
        // All children are removed before the pool's retains are dropped, at the end of each seed.
        batch->removeAllChildrenWithCleanup(true);
        for (CCParticleSystemQuad* s : pool) s->release();
    }
}

}  // namespace
}  // namespace kite
