// The particle simulation without drawing: emission (rate, duration, a full
// system, life 0), the random draws of a birth counted on the rand sequence,
// ageing while invisible, death with auto-remove in the dying update,
// resetSystem, the two emitter modes at and off the origin, the drawing
// position of the three position types, the blend rules, and the
// mode-checked accessors' lines. A journalling subclass records what the
// frame step hands its drawing step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "tests/kite/particle_nodes/particle_test.h"

namespace kite {
namespace {

using test::JournalSystem;
using test::SpreadOf;

class ParticleSystemTest : public test::ParticleTest {
protected:
    // A gravity system of the total with a steady one-second life and no
    // spread, emitting `rate` a second.
    JournalSystem* Steady(unsigned int total, float rate) {
        JournalSystem* system = JournalSystem::make(total, &ends);
        system->setLife(1);
        system->setEmissionRate(rate);
        system->setDuration(kCCParticleDurationInfinity);
        system->setStartColor(ccc4f(1, 1, 1, 1));
        system->setEndColor(ccc4f(1, 1, 1, 1));
        system->setStartSize(4);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        return system;
    }
    std::vector<std::string> ends;
};

TEST_F(ParticleSystemTest, LifeZeroFillsToCapacityAtTheFirstPositiveStepAndTheyAllDie) {
    CCParticleSystem* system = CCParticleSystem::create(test::P2dFixture("life0.plist").c_str());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getLife(), 0.0f);
    ASSERT_EQ(system->getTotalParticles(), 25u);
    system->setDuration(kCCParticleDurationInfinity);  // the list's 0 would stop it at once

    // A birth divides the list's zero colours by the life of 0: the colour
    // delta of a record born is NaN.
    system->update(0);
    for (unsigned int i = 0; i < 25; ++i) EXPECT_EQ(system->getParticles()[i].deltaColor.r, 0.0f) << "none born";

    // Every record was born and its particle died in the same update's step,
    // before any delta was used.
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    for (unsigned int i = 0; i < 25; ++i) EXPECT_TRUE(std::isnan(system->getParticles()[i].deltaColor.r)) << i;

    system->setVisible(false);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 25u) << "an unaged burst shows the capacity";
    system->setVisible(true);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);
}

// How many rand() values one birth takes: the next value after it tells.
TEST_F(ParticleSystemTest, ABirthDrawsInOrderAndSkipsOnlyTheKeptEndSize) {
    struct Case {
        const char* name;
        int mode;
        float endSize, endRadius;
        int draws;
    };
    const Case cases[] = {
        {"gravity, end size kept", kCCParticleModeGravity, kCCParticleStartSizeEqualToEndSize, 0, 18},
        {"gravity, end size drawn", kCCParticleModeGravity, 5, 0, 19},
        {"radius, end radius kept still drawn", kCCParticleModeRadius, kCCParticleStartSizeEqualToEndSize,
         kCCParticleStartRadiusEqualToEndRadius, 18},
        {"radius, both drawn", kCCParticleModeRadius, 5, 10, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalSystem* system = Steady(1, 1);
        system->setEmitterMode(c.mode);
        system->setEndSize(c.endSize);
        system->setLifeVar(0.5f);
        system->setSourcePosition(CCPoint(3, 4));
        system->setPosVar(CCPoint(10, 20));
        if (c.mode == kCCParticleModeRadius) {
            system->setStartRadius(30);
            system->setEndRadius(c.endRadius);
            system->setRotatePerSecond(90);
        }
        system->setVisible(false);  // born, not aged: the values as drawn

        std::srand(11);
        std::vector<int> expected;
        for (int i = 0; i < 21; ++i) expected.push_back(std::rand());
        std::srand(11);
        system->update(1.5f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        EXPECT_EQ(std::rand(), expected[c.draws]);

        const sCCParticle& p = system->getParticles()[0];
        EXPECT_EQ(p.timeToLive, 1 + 0.5f * SpreadOf(expected[0])) << "life first";
        EXPECT_EQ(p.pos.x, 3 + 10 * SpreadOf(expected[1])) << "then x";
        EXPECT_EQ(p.pos.y, 4 + 20 * SpreadOf(expected[2])) << "then y";
        if (c.mode == kCCParticleModeRadius && c.endRadius == kCCParticleStartRadiusEqualToEndRadius) {
            EXPECT_EQ(p.modeB.deltaRadius, 0.0f);
        }
    }
}

TEST_F(ParticleSystemTest, DurationEndsEmissionOnlyWhileEmitting) {
    // Duration 0 stops at the first positive step, not at a zero one.
    JournalSystem* stops = Steady(10, 10);
    stops->setDuration(0);
    stops->update(0);
    EXPECT_TRUE(stops->isActive());
    stops->update(0.01f);
    EXPECT_FALSE(stops->isActive());
    EXPECT_EQ(stops->elapsed(), 0.0f) << "stopSystem sets elapsed to the duration";

    // Rate 0 emits nothing and never spends the duration.
    JournalSystem* idle = Steady(10, 0);
    idle->setDuration(0.5f);
    for (int i = 0; i < 100; ++i) idle->update(0.1f);
    EXPECT_TRUE(idle->isActive());
    EXPECT_EQ(idle->getParticleCount(), 0u);
    EXPECT_EQ(idle->elapsed(), 0.0f);

    // For ever means for ever.
    JournalSystem* endless = Steady(10, 10);
    for (int i = 0; i < 100; ++i) endless->update(0.1f);
    EXPECT_TRUE(endless->isActive());

    // A stopped system's particles live out their lives.
    JournalSystem* stopped = Steady(10, 10);
    stopped->update(0.35f);
    ASSERT_EQ(stopped->getParticleCount(), 3u);
    stopped->stopSystem();
    stopped->update(0.5f);
    EXPECT_EQ(stopped->getParticleCount(), 3u);
    stopped->update(0.6f);
    EXPECT_EQ(stopped->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, AFullSystemBanksNoTimeForABurst) {
    JournalSystem* system = Steady(2, 10);
    system->setLife(0.5f);
    system->update(0.25f);  // two born, the counter spent
    ASSERT_EQ(system->getParticleCount(), 2u);
    system->update(1.0f);   // full: the counter stays; both die
    EXPECT_EQ(system->getParticleCount(), 0u);
    system->update(0.01f);  // only 0.06 s banked: nothing yet
    EXPECT_EQ(system->getParticleCount(), 0u);
    system->update(0.05f);
    EXPECT_EQ(system->getParticleCount(), 1u);
}

TEST_F(ParticleSystemTest, AnInvisibleSystemEmitsWithoutAgeingAndStillPostSteps) {
    JournalSystem* system = Steady(5, 100);
    system->setLife(0.1f);
    system->setVisible(false);
    for (int i = 0; i < 10; ++i) system->update(0.05f);
    EXPECT_EQ(system->getParticleCount(), 5u);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(system->getParticles()[i].timeToLive, 0.1f);
    EXPECT_TRUE(system->drawn.empty());
    EXPECT_EQ(system->postSteps, 10);

    system->setVisible(true);
    system->update(0.2f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->postSteps, 11);
}

TEST_F(ParticleSystemTest, AutoRemoveLeavesTheParentInTheDyingUpdate) {
    CCNode* parent = CCNode::create();
    parent->retain();
    JournalSystem* held = Steady(1, 10);
    JournalSystem* alone = Steady(1, 10);
    for (JournalSystem* system : {held, alone}) {
        system->setAutoRemoveOnFinish(true);
        parent->addChild(system);
    }
    held->retain();
    // Only the parent and the scheduler hold `alone` from here on.
    CCPoolManager::sharedPoolManager()->pop();
    parent->onEnter();  // running: the scheduler steps the systems
    CCScheduler* scheduler = director->getScheduler();

    scheduler->update(0.15f);
    ASSERT_EQ(held->getParticleCount(), 1u);
    held->stopSystem();
    alone->stopSystem();
    scheduler->update(0.5f);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    const int postSteps = held->postSteps;

    // The death ends the step at once, without the post step; `alone` goes
    // with the scheduler's reference, let go after its own update.
    scheduler->update(0.5f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(held->getParent(), nullptr);
    EXPECT_EQ(held->postSteps, postSteps);
    EXPECT_EQ(ends, std::vector<std::string>{"gone"});
    held->release();
    EXPECT_EQ(ends, (std::vector<std::string>{"gone", "gone"}));
    parent->onExit();
    parent->release();
}

TEST_F(ParticleSystemTest, TheUpdateIsScheduledOnceTheSystemRunsSoOneNeverShownIsFreed) {
    CCScheduler* scheduler = director->getScheduler();
    // Made and dropped: the pool's reference was its last.
    Steady(1, 10);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(ends, std::vector<std::string>{"gone"});

    // Shown, it is stepped by the scheduler, which holds it meanwhile.
    CCNode* parent = CCNode::create();
    parent->retain();
    JournalSystem* shown = Steady(1, 10);
    parent->addChild(shown);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(shown->retainCount(), 1u);
    parent->onEnter();
    EXPECT_EQ(shown->retainCount(), 2u);
    scheduler->update(0.15f);
    EXPECT_EQ(shown->getParticleCount(), 1u);
    // One added to a running parent is scheduled as it enters.
    JournalSystem* late = Steady(1, 10);
    parent->addChild(late);
    scheduler->update(0.15f);
    EXPECT_EQ(late->getParticleCount(), 1u);
    parent->onExit();
    parent->removeAllChildrenWithCleanup(true);
    parent->release();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(ends, (std::vector<std::string>{"gone", "gone", "gone"}));
}

TEST_F(ParticleSystemTest, WithoutAutoRemoveAnEmptySystemStays) {
    CCNode* parent = CCNode::create();
    JournalSystem* system = Steady(1, 10);
    parent->addChild(system);
    system->update(0.15f);
    system->stopSystem();
    const int before = system->postSteps;
    system->update(2);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->getParent(), parent);
    EXPECT_EQ(system->postSteps, before + 1);
}

TEST_F(ParticleSystemTest, ResetSystemKillsTheLiveParticlesAtTheNextUpdate) {
    JournalSystem* system = Steady(10, 10);
    system->update(0.55f);
    ASSERT_EQ(system->getParticleCount(), 5u);
    system->stopSystem();
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 5u);
    system->drawn.clear();
    system->update(0.001f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->drawn.empty()) << "none is drawn again";
}

// Gravity mode with speed 0: only the accelerations move a particle, and a
// particle exactly at the origin has no direction for them. One step, born
// and moved at its source.
TEST_F(ParticleSystemTest, RadialAndTangentialAccelerationNeedAnOffset) {
    struct Case {
        float sourceX;
        float radial, tangential;
        float x, y;  // after the step: dir = accel * 0.15, pos += dir * 0.15
    };
    const Case cases[] = {
        {0, 100, 100, 0, 0},
        {1, 100, 0, 1 + 2.25f, 0},   // pushed away along +x
        {1, -100, 0, 1 - 2.25f, 0},  // pulled in
        {1, 0, 100, 1, 2.25f},       // turned counter-clockwise: +y
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source x " << c.sourceX << " radial " << c.radial << " tangential "
                                        << c.tangential);
        JournalSystem* system = Steady(1, 10);
        system->setSourcePosition(CCPoint(c.sourceX, 0));
        system->setRadialAccel(c.radial);
        system->setTangentialAccel(c.tangential);
        system->update(0.15f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        const sCCParticle& p = system->getParticles()[0];
        EXPECT_NEAR(p.pos.x, c.x, 1e-5);
        EXPECT_NEAR(p.pos.y, c.y, 1e-5);
    }
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheOriginTowardsTheEndRadius) {
    JournalSystem* system = Steady(1, 10);
    system->setEmitterMode(kCCParticleModeRadius);
    system->setLife(2);
    system->setStartRadius(20);
    system->setEndRadius(10);
    system->setRotatePerSecond(90);
    system->setAngle(0);
    system->update(0.15f);
    system->update(0.85f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    // Born at angle 0, that is at (-20, 0); a second at +90 degrees a second
    // and -5 points a second puts it at (0, -15).
    const sCCParticle& p = system->getParticles()[0];
    EXPECT_NEAR(p.modeB.radius, 15, 1e-4);
    EXPECT_NEAR(p.pos.x, 0, 1e-3);
    EXPECT_NEAR(p.pos.y, -15, 1e-3);
}

// Free particles stay in the world, relative ones with the emitter's
// parent, grouped ones move with the emitter.
TEST_F(ParticleSystemTest, DrawingPositionsFollowThePositionType) {
    struct Case {
        tCCPositionType type;
        float afterNodeMove, afterParentMove;  // drawn x offset, drawn y offset
    };
    const Case cases[] = {
        {kCCPositionTypeFree, -10, -20},
        {kCCPositionTypeRelative, -10, 0},
        {kCCPositionTypeGrouped, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CCNode* parent = CCNode::create();
        JournalSystem* system = Steady(1, 10);
        system->setPositionType(c.type);
        parent->addChild(system);
        system->update(0.15f);
        system->drawn.clear();
        system->update(0);
        ASSERT_EQ(system->drawn.size(), 1u);
        const float x0 = system->drawn[0].x, y0 = system->drawn[0].y;
        EXPECT_EQ(x0, 0.0f);

        system->setPosition(CCPoint(10, 0));
        system->update(0);
        EXPECT_EQ(system->drawn.back().x - x0, c.afterNodeMove);
        parent->setPosition(CCPoint(0, 20));
        system->update(0);
        EXPECT_EQ(system->drawn.back().y - y0, c.afterParentMove);
    }
}

// Blend function and opacity-modifies-RGB after setTexture, for each kind
// of texture and the two starting functions.
TEST_F(ParticleSystemTest, TheTextureDecidesTheBlendFunction) {
    enum Kind { kNone, kPremultiplied, kStraight };
    struct Case {
        Kind texture;
        ccBlendFunc start;
        ccBlendFunc blend;
        bool opacityModifiesRGB;
        ccBlendFunc afterAdditiveOff;
    };
    const ccBlendFunc one{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, alpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        additive{GL_SRC_ALPHA, GL_ONE};
    const Case cases[] = {
        {kNone, one, one, true, one},  // no texture: nothing changes (the flag set before stays)
        {kPremultiplied, one, one, true, one},
        {kStraight, one, alpha, false, alpha},
        {kPremultiplied, additive, additive, false, one},
        {kStraight, additive, additive, false, alpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "texture " << c.texture << " start " << c.start.src << "," << c.start.dst);
        JournalSystem* system = Steady(1, 0);
        system->setOpacityModifyRGB(true);
        system->setBlendFunc(c.start);
        CCTexture2D* texture = c.texture == kNone ? nullptr : Texture(c.texture == kPremultiplied);
        if (c.texture != kNone) {
            ASSERT_NE(texture, nullptr);
            ASSERT_EQ(texture->hasPremultipliedAlpha(), c.texture == kPremultiplied);
        }
        system->setTexture(texture);
        EXPECT_EQ(system->getBlendFunc().src, c.blend.src);
        EXPECT_EQ(system->getBlendFunc().dst, c.blend.dst);
        EXPECT_EQ(system->getOpacityModifyRGB(), c.opacityModifiesRGB);
        EXPECT_EQ(system->isBlendAdditive(), c.blend.dst == GL_ONE);

        system->setBlendAdditive(true);
        EXPECT_TRUE(system->isBlendAdditive());
        system->setBlendAdditive(false);
        EXPECT_EQ(system->getBlendFunc().src, c.afterAdditiveOff.src);
        EXPECT_EQ(system->getBlendFunc().dst, c.afterAdditiveOff.dst);
        EXPECT_EQ(system->getOpacityModifyRGB(), c.opacityModifiesRGB) << "setBlendAdditive leaves the flag";
    }
}

TEST_F(ParticleSystemTest, ModeCheckedAccessorsLogTheirLineAndGoOn) {
    const std::string gravityLine =
        "assertion failed:(m_nEmitterMode == kCCParticleModeGravity) Particle Mode should be Gravity";
    const std::string radiusLine =
        "assertion failed:(m_nEmitterMode == kCCParticleModeRadius) Particle Mode should be Radius";
    using Access = std::function<float(CCParticleSystem*)>;
    struct Case {
        const char* name;
        bool gravityOnly;
        Access setThenGet;
    };
    const Case cases[] = {
        {"speed", true, [](CCParticleSystem* s) { s->setSpeed(3); return s->getSpeed(); }},
        {"speed var", true, [](CCParticleSystem* s) { s->setSpeedVar(3); return s->getSpeedVar(); }},
        {"gravity", true, [](CCParticleSystem* s) { s->setGravity(CCPoint(3, 1)); return s->getGravity().x; }},
        {"tangential", true, [](CCParticleSystem* s) { s->setTangentialAccel(3); return s->getTangentialAccel(); }},
        {"tangential var", true,
         [](CCParticleSystem* s) { s->setTangentialAccelVar(3); return s->getTangentialAccelVar(); }},
        {"radial", true, [](CCParticleSystem* s) { s->setRadialAccel(3); return s->getRadialAccel(); }},
        {"radial var", true, [](CCParticleSystem* s) { s->setRadialAccelVar(3); return s->getRadialAccelVar(); }},
        {"start radius", false, [](CCParticleSystem* s) { s->setStartRadius(3); return s->getStartRadius(); }},
        {"start radius var", false,
         [](CCParticleSystem* s) { s->setStartRadiusVar(3); return s->getStartRadiusVar(); }},
        {"end radius", false, [](CCParticleSystem* s) { s->setEndRadius(3); return s->getEndRadius(); }},
        {"end radius var", false, [](CCParticleSystem* s) { s->setEndRadiusVar(3); return s->getEndRadiusVar(); }},
        {"rotate", false, [](CCParticleSystem* s) { s->setRotatePerSecond(3); return s->getRotatePerSecond(); }},
        {"rotate var", false,
         [](CCParticleSystem* s) { s->setRotatePerSecondVar(3); return s->getRotatePerSecondVar(); }},
    };
    JournalSystem* system = Steady(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& line = c.gravityOnly ? gravityLine : radiusLine;
        for (int mode : {int(kCCParticleModeGravity), int(kCCParticleModeRadius), 5}) {
            system->setEmitterMode(mode);
            log.Clear();
            EXPECT_EQ(c.setThenGet(system), 3.0f) << "the field is used all the same";
            const bool wrong = mode != (c.gravityOnly ? kCCParticleModeGravity : kCCParticleModeRadius);
            EXPECT_EQ(log.Count(), wrong ? 2u : 0u) << "mode " << mode;
            if (wrong) {
                EXPECT_TRUE(log.Contains(line));
            }
        }
    }
}

TEST_F(ParticleSystemTest, ThePlainSystemKeepsItsTotalWithinTheAllocation) {
    JournalSystem* system = Steady(100, 0);
    system->setTotalParticles(200);
    EXPECT_TRUE(log.Contains(
        "assertion failed:(var <= m_uAllocatedParticles) Particle: resizing particle array only supported for quads"));
    EXPECT_EQ(system->getTotalParticles(), 100u);
    system->setTotalParticles(50);
    EXPECT_EQ(system->getTotalParticles(), 50u);
    system->setEmissionRate(1000);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 50u);
    // Shrinking below the live count drops the particles past the total.
    system->setTotalParticles(20);
    EXPECT_EQ(system->getParticleCount(), 20u);
    system->drawn.clear();
    system->update(0.001f);
    EXPECT_EQ(system->drawn.size(), 20u);
}

TEST_F(ParticleSystemTest, InitRestoresTheDefaultsAndKeepsTheCounts) {
    JournalSystem* system = Steady(4, 10);
    system->update(0.25f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    system->setBlendAdditive(true);
    system->setPositionType(kCCPositionTypeGrouped);
    system->setEmitterMode(kCCParticleModeRadius);
    system->setAutoRemoveOnFinish(true);
    system->stopSystem();
    ASSERT_TRUE(system->initWithTotalParticles(8));
    EXPECT_TRUE(system->isActive());
    EXPECT_FALSE(system->isBlendAdditive());
    EXPECT_EQ(system->getPositionType(), kCCPositionTypeFree);
    EXPECT_EQ(system->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_FALSE(system->isAutoRemoveOnFinish());
    EXPECT_EQ(system->getTotalParticles(), 8u);
    EXPECT_EQ(system->getParticleCount(), 2u) << "left as it was; the new records are zero and die";
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);

    // A smaller array cuts the count: the update must not read past it.
    system->update(0.25f);
    ASSERT_GE(system->getParticleCount(), 2u);
    ASSERT_TRUE(system->initWithTotalParticles(1));
    EXPECT_EQ(system->getParticleCount(), 1u);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);

    EXPECT_EQ(CCParticleSystem::createWithTotalParticles(CCParticleSystem::kMaxAllocatedParticles + 1), nullptr);
}

}  // namespace
}  // namespace kite
