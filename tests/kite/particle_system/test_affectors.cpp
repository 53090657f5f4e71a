// Affectors: the base's walk (the window on the effect's cycle, the clock,
// admission, exclusion by emitter name, the order by weight), its common
// settings, then what each of the eleven classes does to a particle, from
// tables of ages, settings and frame times. Every class is saved and read
// back, and copied, with the same settings texts as a result; hostile
// settings give log lines and finite particles.
//
// Affectors are made through the data manager's factories on a technique of
// a template effect, which needs no director. Particles are plain records;
// the walk sees them through the technique's active list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleAffector.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleScaleAffector.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/CCParticleTexAnimAffector.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "kite/particle_system/EngineSdkXml.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// A particle `age` seconds into a life of `total`.
CCParticle Aged(float age, float total = 1.0f) {
    // Time to live is the total minus the age, so the age fraction an affector reads is age /
    // total. Aged(0.25f) is a quarter into a 1 s life with 0.75 s left, and Aged(9, 10) has 1 s
    // left. Only life, position and direction are set here; every other field keeps what a default
    // CCParticle holds.
    CCParticle p;
    p.m_fTotalTimeToLive = total;
    p.m_fTimeToLive = total - age;
    p.m_vPosition = kmVec3{0, 0, 0};
    p.m_vDirection = kmVec3{0, 0, 0};
    return p;
}

// Each test owns one template effect with one technique. Every affector made through Make hangs
// off that technique, and its active list is what ProcessParticles walks.
class AffectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeds the C library generator, so draws taken from rand repeat the same way in every
        // test.
        std::srand(1);
        effect = new CCMyParticleSystem("affectors");
        effect->SetIsTemplate(true);
        // The cases that loop over settings call DestoryAllAffector between rounds, so the
        // technique holds only the affector the current case made.
        technique = effect->CreateTechnique();
    }
    void TearDown() override {
        // The active list holds addresses of particles that lived on a test body's stack and are
        // gone by now. Emptying it first keeps the release of the effect from reaching them.
        technique->GetActiveParticles().clear();
        effect->release();
        // Make goes through the data manager's factories, so the shared manager is dropped here
        // and the next test starts with a new one.
        CCParticleDataManager::PurgeParticleDataMgr();
    }

    // Settings are applied in the order given, which matters wherever one setter clamps against
    // another (window start and end, sheet rows against frame count). A name the class refuses
    // fails the test rather than being skipped.
    CCParticleAffector* Make(const std::string& type, const Settings& settings = {}) {
        CCParticleAffector* a = technique->CreateAffector(type, nullptr, false);
        EXPECT_NE(a, nullptr) << type;
        if (!a) return nullptr;
        for (const auto& s : settings) EXPECT_TRUE(a->SetAttribute(s.first.c_str(), s.second.c_str())) << s.first;
        return a;
    }
    // The affector's work on one particle, as the walk does it when the
    // particle is admitted.
    static void Affect(CCParticleAffector* a, CCParticle& p, float dt) {
        // Skips ProcessParticles' window, clock and active list, so a class's own per-particle
        // work can be checked without an effect cycle. The admission test still runs: a particle
        // with no time left, or one the class refuses, stays untouched.
        if (a->IsFitParticle(&p)) a->EffectParticle(&p, dt);
    }
    // The buffer starts as "unanswered", so a name the affector does not answer, or leaves
    // unwritten, shows as that word instead of an empty string.
    static std::string Get(CCParticleAffector* a, const char* name) {
        char text[1024] = "unanswered";
        a->GetAttribute(name, text, sizeof text);
        return text;
    }

    CCMyParticleSystem* effect = nullptr;
    CCParticleTechnique* technique = nullptr;
};

// The do/while(0) wrapper lets the macro take a trailing semicolon and sit safely under an
// unbraced if or else.
#define EXPECT_VEC3_NEAR(v, X, Y, Z, tol) \
    do {                                  \
        EXPECT_NEAR((v).x, (X), (tol));   \
        EXPECT_NEAR((v).y, (Y), (tol));   \
        EXPECT_NEAR((v).z, (Z), (tol));   \
    } while (0)

// ----- the base: window, clock, admission, order

TEST_F(AffectorTest, ActsOnlyWhileItsClockIsInsideTheWindow) {
    struct Case {
        const char* what;
        float start, end, cycle;
        std::vector<float> frames;
        std::vector<int> active;
    };
    // Worked first case: a window of 0.5 to 0.5 of a 2 s cycle is the instant 1 s. The clock after
    // each 0.5 s frame reads 0.5, 1.0 (active), 1.5, then 2.0 wrapping to 0, then 0.5, 1.0
    // (active). In the second case the clock 3.75 wraps to 0.75, which lies in [0.6, 1.8] again.
    const Case cases[] = {
        {"0.5-0.5 of 2 s: only where the wrapped clock is exactly 1 s", 0.5f, 0.5f, 2.0f,
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0, 0, 1}},
        {"0.2-0.6 of 3 s: clock in [0.6, 1.8], again after the wrap", 0.2f, 0.6f, 3.0f,
         std::vector<float>(15, 0.25f), {0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"a frame longer than the cycle wraps by whole cycles", 0.0f, 0.5f, 1.0f, {2.25f, 0.5f}, {1, 0}},
        {"cycle 0: the clock is never wrapped, the window is the instant 0", 0.0f, 1.0f, 0.0f, {0.0f, 0.5f, 0.5f},
         {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cycle is set on the effect before each case's affector is made and driven, so each
        // case sees its own cycle length.
        effect->SetCycleTotalTime(c.cycle);
        // Colour acts whatever the frame time, so a frame of 0 s shows too.
        CCParticleAffector* a = Make("Colour", {{"time_colour", "0 0 0 0 0"}});
        // The end goes first, so the start is checked against the end the case means to use and
        // not an earlier one.
        a->SetEndTime(c.end);
        a->SetStartTime(c.start);
        // Two particles of different ages: the window is the effect's, not
        // the particle's.
        CCParticle young = Aged(0.0f, 10.0f), old = Aged(9.0f, 10.0f);
        // Both particles go through the walk together; the check below demands they end equal,
        // whatever their ages.
        technique->GetActiveParticles() = {&young, &old};
        std::vector<int> active;
        for (float dt : c.frames) {
            // Each frame starts both particles white, so a red of 0 can only come from this
            // frame's work.
            young.m_Color = old.m_Color = ccColor4F{1, 1, 1, 1};
            a->ProcessParticles(dt);
            active.push_back(young.m_Color.r == 0.0f ? 1 : 0);
            EXPECT_EQ(old.m_Color.r, young.m_Color.r);
        }
        EXPECT_EQ(active, c.active);
        technique->GetActiveParticles().clear();
        // The stack particles die with this loop pass, and the next case makes a fresh affector,
        // so both the list and the affectors go.
        technique->DestoryAllAffector();
    }
}

TEST_F(AffectorTest, ClockRunsOnlyWhileEnabledAndAttachedAndResets) {
    CCParticleAffector* a = Make("Rotation", {{"rot_speed", "fixed:10"}});
    CCParticle p = Aged(0.0f);
    technique->GetActiveParticles() = {&p};
    // A disabled affector neither advances its clock nor touches the particle.
    a->SetEnable(false);
    a->ProcessParticles(1.0f);
    EXPECT_EQ(a->GetClock(), 0.0f);
    EXPECT_EQ(p.m_fRotation, 0.0f);
    a->SetEnable(true);
    // With no parent technique the walk does nothing either, even while enabled.
    a->SetParent(nullptr);
    a->ProcessParticles(1.0f);
    EXPECT_EQ(a->GetClock(), 0.0f);
    a->SetParent(technique);
    // Attached and enabled: the clock takes the whole 1 s frame, and rotation at 10 degrees a
    // second gives 10.
    a->ProcessParticles(1.0f);
    EXPECT_EQ(a->GetClock(), 1.0f);
    EXPECT_FLOAT_EQ(p.m_fRotation, 10.0f);
    a->ResetData();
    EXPECT_EQ(a->GetClock(), 0.0f);
}

TEST_F(AffectorTest, WindowSettersKeepStartBeforeEnd) {
    struct Case {
        const char* what;
        Settings settings;
        const char* start;
        const char* end;
    };
    // Window ends are stored as fractions of the cycle and read back with four decimals. The
    // default end is 1 and the default start 0. Each setter clamps against the other's current
    // value, so end 0.3 after start 0.5 leaves both at 0.5.
    const Case cases[] = {
        {"end 0.3 after start 0.5 closes on the start", {{"affect_start", "0.5"}, {"affect_end", "0.3"}}, "0.5000",
         "0.5000"},
        {"a negative start is 0", {{"affect_start", "-1"}}, "0.0000", "1.0000"},
        {"an end past 1 is 1", {{"affect_end", "3"}}, "0.0000", "1.0000"},
        {"a start past the end is the end", {{"affect_end", "0.4"}, {"affect_start", "0.9"}}, "0.4000", "0.4000"},
        {"letters read as 0", {{"affect_start", "soon"}, {"affect_end", "late"}}, "0.0000", "0.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Colour", c.settings);
        EXPECT_EQ(Get(a, "affect_start"), c.start);
        EXPECT_EQ(Get(a, "affect_end"), c.end);
    }
}

TEST_F(AffectorTest, ExclusionListIsReadTrimmedAndComparedExactly) {
    // Blanks around names are trimmed and empty pieces dropped, so " a | | b |" holds two names.
    // They are written back each followed by a bar, and "|||" clears the list.
    CCParticleAffector* a = Make("LinearForce", {{"exclude_list", " a | | b |"}});
    EXPECT_EQ(a->GetEmittersToExclude(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Get(a, "exclude_list"), "a|b|");
    a->SetAttribute("exclude_list", "|||");
    EXPECT_EQ(Get(a, "exclude_list"), "");
    // The attribute appends as it comes; the call keeps names unique.
    a->SetAttribute("exclude_emitter", "x");
    a->SetAttribute("exclude_emitter", "x");
    a->AddEmitterToExclude("x");
    a->AddEmitterToExclude("y");
    EXPECT_EQ(Get(a, "exclude_list"), "x|x|y|");
    a->RemoveEmitterToExclude("x");
    EXPECT_EQ(Get(a, "exclude_list"), "x|y|");
    char untouched[] = "untouched";
    // exclude_emitter can only be written: asking for it answers false and leaves the buffer as it
    // was.
    EXPECT_FALSE(a->GetAttribute("exclude_emitter", untouched, sizeof untouched));
    EXPECT_STREQ(untouched, "untouched");

    // The emitter only lends its name here; the particle is never emitted by it.
    CCParticleEmitter* fire = technique->CreateEmitter("Point");
    fire->SetName("Fire");
    CCParticle p = Aged(0.0f);
    p.m_pEmitter = fire;
    a->SetEmittersToExclude({"fire"});
    EXPECT_TRUE(a->IsFitParticle(&p)) << "names compare with their letter case";
    a->SetEmittersToExclude({"smoke", "Fire"});
    EXPECT_FALSE(a->IsFitParticle(&p));
    p.m_pEmitter = nullptr;
    EXPECT_TRUE(a->IsFitParticle(&p)) << "a particle of no emitter is never excluded";
}

TEST_F(AffectorTest, AdmitsOnlyParticlesWithTimeLeft) {
    CCParticleAffector* a = Make("LinearForce");
    // Times to live of 0 and -1 are not admitted, and 0.001 is. The default linear force moves
    // direction y, so a nonzero y shows the particle was worked on.
    for (float ttl : {0.0f, -1.0f, 0.001f}) {
        CCParticle p = Aged(0.0f);
        p.m_fTimeToLive = ttl;
        technique->GetActiveParticles() = {&p};
        a->ProcessParticles(0.1f);
        EXPECT_EQ(p.m_vDirection.y != 0.0f, ttl > 0.0f) << ttl;
    }
    a->SetEnable(false);
    CCParticle p = Aged(0.0f);
    // Being disabled alone is enough to refuse a particle with plenty of life left.
    EXPECT_FALSE(a->IsFitParticle(&p));
}

TEST_F(AffectorTest, ScriptOrderRunsNewestFirstThenByWeight) {
    engine_sdk::TiXmlDocument doc;
    doc.Parse(
        "<Technique>"
        "<Affector type=\"PathFollower\"><name>path</name></Affector>"
        "<Affector type=\"Colour\"><name>A</name></Affector>"
        "<Affector type=\"Suction\"><name>suction</name></Affector>"
        "<Affector type=\"Scale\"><name>B</name></Affector>"
        "<Affector type=\"Deflector\"><name>deflector</name></Affector>"
        "<Affector type=\"Vortex\"><name>vortex</name></Affector>"
        "<Affector type=\"Rotation\"><name>C</name></Affector>"
        "</Technique>");
    // A parse failure would leave no root element; asserting here keeps ParseScript from running
    // on null.
    ASSERT_NE(doc.RootElement(), nullptr);
    technique->ParseScript(doc.RootElement());
    std::vector<std::string> order;
    for (unsigned i = 0; i < technique->GetNumAffector(); ++i) order.push_back(technique->GetAffector(i)->GetName());
    // Read newest first, the file order becomes C, vortex, deflector, B, suction, A, path.
    // Ordering by weight then brings Colour, Scale and Rotation (C, B, A, still newest first among
    // themselves) ahead of Vortex, Suction, Deflector and PathFollower, in that order.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A", "vortex", "suction", "deflector", "path"}));
}

// ----- colour

TEST_F(AffectorTest, ColourFollowsTheTableUnclamped) {
    struct Case {
        const char* what;
        const char* table;
        float age;
        ccColor4F colour;
    };
    // Between keys 0 and 1 at age 0.25: red 1 + (0 - 1) × 0.25 = 0.75 and blue 0 + 1 × 0.25 =
    // 0.25. Before the first key the line through keys 0.5 and 1 is extended back, so at 0.25 each
    // channel is 1 + 0.5 = 1.5. Nothing clamps it to 1.
    const Case cases[] = {
        {"between keys", "0 1 0 0 1|1 0 0 1 1", 0.25f, {0.75f, 0, 0.25f, 1}},
        {"before the first key the first line extends", "0.5 1 1 1 1|1 0 0 0 0", 0.25f, {1.5f, 1.5f, 1.5f, 1.5f}},
        {"after the last key it holds", "0 1 0 0 1|0.5 0 1 0 1", 0.75f, {0, 1, 0, 1}},
        {"one entry, before it", "0.5 0.2 0.4 0.6 0.8", 0.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"one entry, after it", "0.5 0.2 0.4 0.6 0.8", 0.9f, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Colour", {{"time_colour_list", c.table}});
        CCParticle p = Aged(c.age);
        Affect(a, p, 0.1f);
        EXPECT_NEAR(p.m_Color.r, c.colour.r, 1e-5);
        EXPECT_NEAR(p.m_Color.g, c.colour.g, 1e-5);
        EXPECT_NEAR(p.m_Color.b, c.colour.b, 1e-5);
        EXPECT_NEAR(p.m_Color.a, c.colour.a, 1e-5);
    }
    // With no key at all the affector admits no particle, so nothing touches the colour.
    CCParticleAffector* empty = Make("Colour");
    CCParticle p = Aged(0.5f);
    EXPECT_FALSE(empty->IsFitParticle(&p)) << "an empty table leaves the emitter's colours";
}

TEST_F(AffectorTest, ColourEntriesReadFromText) {
    struct Case {
        const char* what;
        std::vector<const char*> entries;
        const char* table;
    };
    // A blank or a tab separates the numbers, and a missing alpha is 1. A separator at the very
    // start leaves the text as one piece, so no entry is added. Keys are kept sorted, a repeated
    // key replaces the earlier colour, and a key that is NaN is refused.
    const Case cases[] = {
        {"a tab separates; alpha not given stays 1", {"0.5\t1 0 0"}, "0.5000 1.0000 0.0000 0.0000 1.0000|"},
        {"a leading blank leaves one piece: nothing added", {" 0.5 1 0 0"}, ""},
        {"a leading tab too", {"\t0.5 1 0 0"}, ""},
        {"a key alone adds nothing", {"0.5"}, ""},
        {"a repeated key keeps the later colour", {"0.5 1 0 0", "0.5 0 1 0"}, "0.5000 0.0000 1.0000 0.0000 1.0000|"},
        {"keys come out in order", {"1 0 0 0", "0 1 1 1"},
         "0.0000 1.0000 1.0000 1.0000 1.0000|1.0000 0.0000 0.0000 0.0000 1.0000|"},
        {"letters: key 0, the colour white", {"red blue"}, "0.0000 1.0000 1.0000 1.0000 1.0000|"},
        {"a NaN key is refused", {"nan 1 0 0"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Colour");
        // Each time_colour setting adds one entry; the whole table is then read back as one text.
        for (const char* entry : c.entries) a->SetAttribute("time_colour", entry);
        EXPECT_EQ(Get(a, "time_colour_list"), c.table);
    }
}

// ----- scale

TEST_F(AffectorTest, ScaleSetsOrGrowsTheGivenDimensions) {
    struct Case {
        const char* what;
        Settings settings;
        float ttl;
        float dt;
        float w, h, d;
    };
    // The default rule grows every axis 64 a second: 10 + 64 × 0.1 = 16.4. With 0.05 s left the
    // step is cut to the time left: 10 + 64 × 0.05 = 13.2. With is_all_scale off, only y takes its
    // rule, 10 + 10 × 0.1 = 11, and width and depth stay 10. A curve is read at the age fraction:
    // 0.5 on a 0 to 100 line gives 50.
    const Case cases[] = {
        {"all axes grow by 64 a second", {}, 1.0f, 0.1f, 16.4f, 16.4f, 16.4f},
        {"never past the time left", {}, 0.05f, 0.1f, 13.2f, 13.2f, 13.2f},
        {"fixed sets all three", {{"scale_fixed", "true"}, {"scale_xyz", "fixed:20"}}, 1.0f, 0.1f, 20, 20, 20},
        {"only the given axis", {{"is_all_scale", "false"}, {"scale_y", "fixed:10"}}, 1.0f, 0.1f, 10, 11, 10},
        {"negative growth stops at 0", {{"scale_xyz", "fixed:-1000"}}, 1.0f, 0.1f, 0, 0, 0},
        {"a curve at the age fraction", {{"scale_fixed", "true"}, {"scale_xyz", "curve_linear:0 0|1 100|"}}, 0.5f, 0.1f,
         50, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Scale", c.settings);
        // The ttl column is turned into an age within a 1 s life.
        CCParticle p = Aged(1.0f - c.ttl);
        p.m_fWidth = p.m_fHeight = p.m_fDepth = 10.0f;
        Affect(a, p, c.dt);
        EXPECT_NEAR(p.m_fWidth, c.w, 1e-4);
        EXPECT_NEAR(p.m_fHeight, c.h, 1e-4);
        EXPECT_NEAR(p.m_fDepth, c.d, 1e-4);
    }
    // A particle of emitter type is refused by both Scale and TextureAnimator.
    CCParticle emitted = Aged(0.0f);
    emitted.m_nParticleType = CCParticle::PT_EMITTER;
    EXPECT_FALSE(Make("Scale")->IsFitParticle(&emitted));
    EXPECT_FALSE(Make("TextureAnimator")->IsFitParticle(&emitted));
}

TEST_F(AffectorTest, ScaleRuleClearedWithNullIsDeletedNotLost) {
    // Leak checking at exit fails the run should the old rule stay behind.
    auto* a = static_cast<CCParticleScaleAffector*>(Make("Scale", {{"scale_xyz", "fixed:5"}}));
    a->SetDynScaleXYZ(nullptr);
    EXPECT_EQ(a->GetDynScaleXYZ(), nullptr);
    // A cleared rule reads back as empty text rather than a leftover value.
    EXPECT_EQ(Get(a, "scale_xyz"), "");
    CCParticle p = Aged(0.0f);
    p.m_fWidth = 10.0f;
    Affect(a, p, 0.1f);
    EXPECT_EQ(p.m_fWidth, 10.0f) << "no rule grows by 0";
}

// ----- rotation

TEST_F(AffectorTest, RotationTurnsAndDropsOneTurnPast360) {
    // At 90 degrees a second from 300: 390 loses one turn to 30, then 120, 210, 300 and 390 again
    // gives 30. Only the side past 360 is wrapped; going down from -50 by 10 leaves -60.
    CCParticleAffector* a = Make("Rotation", {{"rot_speed", "fixed:90"}});
    CCParticle p = Aged(0.0f, 100.0f);
    p.m_fRotation = 300.0f;
    std::vector<float> angles;
    for (int i = 0; i < 5; ++i) {
        Affect(a, p, 1.0f);
        angles.push_back(p.m_fRotation);
    }
    EXPECT_EQ(angles, (std::vector<float>{30, 120, 210, 300, 30}));
    p.m_fRotation = -50.0f;
    a->SetAttribute("rot_speed", "fixed:-10");
    Affect(a, p, 1.0f);
    EXPECT_EQ(p.m_fRotation, -60.0f) << "below 0 is left as it is";
}

TEST_F(AffectorTest, RotationSpeedRandomOnceCurvedPerParticle) {
    // A random speed is drawn once for the affector, not once per particle. Both particles turn by
    // the same angle, inside 10 to 20.
    CCParticleAffector* a = Make("Rotation", {{"rot_speed", "random:10,20"}});
    CCParticle p1 = Aged(0.1f), p2 = Aged(0.7f);
    Affect(a, p1, 1.0f);
    Affect(a, p2, 1.0f);
    EXPECT_EQ(p1.m_fRotation, p2.m_fRotation) << "one draw for all particles";
    EXPECT_GE(p1.m_fRotation, 10.0f);
    EXPECT_LE(p1.m_fRotation, 20.0f);

    // A curve speed is read at each particle's age fraction: 0.1 and 0.7 of a 0 to 100 line give
    // 10 and 70 degrees over the 1 s frame.
    a->SetAttribute("rot_speed", "curve_linear:0 0|1 100|");
    CCParticle q1 = Aged(0.1f), q2 = Aged(0.7f);
    Affect(a, q1, 1.0f);
    Affect(a, q2, 1.0f);
    EXPECT_NEAR(q1.m_fRotation, 10.0f, 1e-3);
    EXPECT_NEAR(q2.m_fRotation, 70.0f, 1e-3);

    // The start angle is drawn again in each InitParticle, so eight new particles give more than
    // one value.
    a->SetAttribute("rot_start_angle", "random:0,360");
    std::set<float> starts;
    for (int i = 0; i < 8; ++i) {
        CCParticle n = Aged(0.0f);
        a->InitParticle(&n);
        EXPECT_GE(n.m_fRotation, 0.0f);
        EXPECT_LE(n.m_fRotation, 360.0f);
        starts.insert(n.m_fRotation);
    }
    EXPECT_GT(starts.size(), 1u) << "each new particle draws its own start";
}

// ----- texture animation

TEST_F(AffectorTest, TextureCellsRunRowByRow) {
    // Cells run left to right and then down, each 1/2 of the sheet in each direction. Frame 2 is
    // the first cell of the second row: left 0, top 0.5, right 0.5, bottom 1.
    auto* a = static_cast<CCParticleTexAnimAffector*>(Make("TextureAnimator", {{"row_num", "2"}, {"col_num", "2"}}));
    const float expected[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    ASSERT_EQ(a->GetTexCoords().size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const auto& r = a->GetTexCoords()[k];
        EXPECT_EQ((std::vector<float>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<float>(expected[k], expected[k] + 4)))
            << "frame " << k;
    }
}

TEST_F(AffectorTest, TextureFrameFollowsAgeOffsetAndType) {
    struct Case {
        const char* what;
        Settings settings;
        std::vector<float> ages;
        std::vector<int> frames;
    };
    // Ages here are seconds in a 10 s life, so the frame index is age / time_step, before the
    // start offset and the hold or wrap.
    const Settings sheet = {{"row_num", "2"}, {"col_num", "2"}, {"time_step", "0.1"}};
    auto with = [&sheet](Settings extra) {
        Settings s = sheet;
        s.insert(s.end(), extra.begin(), extra.end());
        return s;
    };
    // Type 1 holds: 0.25 / 0.1 gives frame 2, and 0.55 gives 5, held at 3. Looping, 5 mod 4 = 1.
    // With start 2, age 0.35 gives 3 + 2 = 5, so 1 mod 4; age 0.9 holds at 3, and (3 + 2) mod 4 =
    // 1. With a count of 3, age 0.35 gives 3 mod 3 = 0.
    const Case cases[] = {
        {"type 1 holds the last frame", with({}), {0.0f, 0.25f, 0.55f, 0.95f}, {0, 2, 3, 3}},
        {"another type loops", with({{"amin_type", "0"}}), {0.25f, 0.55f}, {2, 1}},
        {"start 2 shifts and holds on (3 + 2) mod 4", with({{"start_frame", "2"}}), {0.0f, 0.15f, 0.25f, 0.35f, 0.9f},
         {2, 3, 0, 1, 1}},
        {"a start stored past the count wraps", with({{"start_frame", "5"}}), {0.0f}, {1}},
        {"fewer frames than cells", with({{"anim_num", "3"}, {"amin_type", "0"}}), {0.35f}, {0}},
        {"a time step of 0 shows the offset frame", with({{"time_step", "0"}, {"start_frame", "3"}}), {0.5f}, {3}},
        {"a negative time step too", with({{"time_step", "-1"}}), {0.5f}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* a = static_cast<CCParticleTexAnimAffector*>(Make("TextureAnimator", c.settings));
        std::vector<int> frames;
        for (float age : c.ages) {
            CCParticle p = Aged(age, 10.0f);
            // InitParticle fixes the particle's frame offset, which the frame computed by Affect
            // adds to.
            a->InitParticle(&p);
            Affect(a, p, 0.1f);
            // Finds which cell's rectangle the particle now carries; -1 means it matches none.
            int frame = -1;
            for (size_t k = 0; k < a->GetTexCoords().size(); ++k) {
                const auto& r = a->GetTexCoords()[k];
                if (r.left == p.m_fTexLeft && r.top == p.m_fTexTop && r.right == p.m_fTexRight &&
                    r.bottom == p.m_fTexBottom)
                    frame = static_cast<int>(k);
            }
            frames.push_back(frame);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(AffectorTest, TextureFrameCountAndStart) {
    struct Case {
        const char* what;
        Settings settings;
        const char* count;
    };
    // Setting rows or columns resets the count to rows × columns, so 4 rows, then count 2, then 2
    // columns gives 8. A count of 0 reads as 1. 100000 rows and -1 columns both end at 256, and
    // 256 × 256 = 65536.
    const Case cases[] = {
        {"a count past the cells is every cell", {{"row_num", "4"}, {"col_num", "4"}, {"anim_num", "20"}}, "16"},
        {"rows and columns reset an earlier count", {{"row_num", "4"}, {"anim_num", "2"}, {"col_num", "2"}}, "8"},
        {"0 counts as 1", {{"row_num", "0"}, {"col_num", "3"}, {"anim_num", "0"}}, "1"},
        {"letters read as 0, so 1", {{"row_num", "many"}}, "1"},
        {"a hostile side is held at 256", {{"row_num", "100000"}, {"col_num", "-1"}}, "65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Get(Make("TextureAnimator", c.settings), "anim_num"), c.count);
    }
    auto* a = static_cast<CCParticleTexAnimAffector*>(Make("TextureAnimator", {{"row_num", "2"}, {"col_num", "2"}}));
    // With four frames, 3 is the last start SetStartFrame accepts; 4 is ignored and 3 stays.
    a->SetStartFrame(3);
    a->SetStartFrame(4);
    EXPECT_EQ(a->GetStartFrame(), 3u) << "the call ignores a start at or past the count";

    // A random start draws each particle's offset among the frames; 64 draws reach all four of 0
    // to 3.
    a->SetIsRandomStart(true);
    std::set<int> offsets;
    for (int i = 0; i < 64; ++i) {
        CCParticle p = Aged(0.0f);
        a->InitParticle(&p);
        offsets.insert(p.m_nTexFrameOffset);
    }
    EXPECT_EQ(offsets, (std::set<int>{0, 1, 2, 3}));
}

// ----- forces

TEST_F(AffectorTest, LinearForceAddsOverTimeOrAverages) {
    // The default force adds -100 a second to direction y: -10 over 0.1 s. With only 0.02 s left,
    // -100 × 0.02 = -2.
    CCParticleAffector* add = Make("LinearForce");
    CCParticle p = Aged(0.0f);
    Affect(add, p, 0.1f);
    EXPECT_NEAR(p.m_vDirection.y, -10.0f, 1e-4);
    CCParticle last = Aged(0.98f);
    Affect(add, last, 0.1f);
    EXPECT_NEAR(last.m_vDirection.y, -2.0f, 1e-3) << "only 0.02 s were left";

    // With froce_app 0 each call moves the direction halfway to the force, whatever the frame
    // time: (0 - 100) / 2 = -50, (-50 - 100) / 2 = -75, (-75 - 100) / 2 = -87.5.
    CCParticleAffector* average = Make("LinearForce", {{"froce_app", "0"}});
    CCParticle q = Aged(0.0f);
    std::vector<float> ys;
    for (float dt : {0.1f, 1.0f, 0.016f}) {
        Affect(average, q, dt);
        ys.push_back(q.m_vDirection.y);
    }
    EXPECT_EQ(ys, (std::vector<float>{-50.0f, -75.0f, -87.5f}));
    EXPECT_EQ(q.m_vDirection.x, 0.0f);
}

TEST_F(AffectorTest, RandomiserJittersPositionOrDirectionWithinTheDeviation) {
    // With default width 64 and deviation (1, 0, 0), position x moves at most 32 and no other axis
    // moves. A largest jitter above 16 across 200 draws shows the range is used, not just a sliver
    // of it.
    technique->SetDefaultWidth(64.0f);
    CCParticleAffector* a = Make("Randomiser", {{"is_random_direction", "false"}, {"max_deviation", "1 0 0"}});
    float largest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        CCParticle p = Aged(0.0f);
        Affect(a, p, 0.5f);
        EXPECT_LE(std::fabs(p.m_vPosition.x), 32.0f);
        EXPECT_EQ(p.m_vPosition.y, 0.0f);
        EXPECT_EQ(p.m_vPosition.z, 0.0f);
        EXPECT_EQ(p.m_vDirection.x, 0.0f);
        largest = std::max(largest, std::fabs(p.m_vPosition.x));
    }
    EXPECT_GT(largest, 16.0f);
    // With default settings the jitter goes to the direction and leaves the position at the
    // origin.
    CCParticleAffector* d = Make("Randomiser");
    CCParticle p = Aged(0.0f);
    Affect(d, p, 0.5f);
    EXPECT_NE(p.m_vDirection.x, 0.0f);
    EXPECT_VEC3_NEAR(p.m_vPosition, 0, 0, 0, 0);
}

TEST_F(AffectorTest, ElasticityPullsByTheSquaredDistanceAfterItsStart) {
    struct Case {
        const char* what;
        bool local;
        float age;
        kmVec3 direction;
        float x;  // direction x after one 1 s frame
    };
    // A particle at (100, 0, 0), no random offset: k = 0.0075 * 100^2 = 75.
    const Case cases[] = {
        {"younger than 0.4 s: left alone", true, 0.3f, {0, 0, 0}, 0.0f},
        {"local space pulls away from the origin", true, 0.5f, {0, 0, 0}, 75.0f},
        {"world space pulls toward the technique", false, 0.5f, {0, 0, 0}, -75.0f},
        {"fast against the pull: damped first", true, 0.5f, {-40, 0, 0}, -40.0f * 0.95f + 75.0f},
        {"slow against the pull: not damped", true, 0.5f, {-20, 0, 0}, 55.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The technique's space is set before the affector is made, case by case.
        technique->NotityLocalSpace(c.local);
        CCParticleAffector* a = Make("Elasticity", {{"offset_radius", "0"}});
        CCParticle p = Aged(c.age, 10.0f);
        p.m_vPosition = kmVec3{100, 0, 0};
        p.m_vDirection = c.direction;
        Affect(a, p, 1.0f);
        EXPECT_NEAR(p.m_vDirection.x, c.x, 1e-3);
        EXPECT_EQ(p.m_vDirection.y, 0.0f);
    }
    // At the origin with no offset there is no line to pull along.
    CCParticleAffector* a = Make("Elasticity", {{"offset_radius", "0"}});
    CCParticle p = Aged(1.0f, 10.0f);
    Affect(a, p, 1.0f);
    EXPECT_VEC3_NEAR(p.m_vDirection, 0, 0, 0, 0);
}

TEST_F(AffectorTest, VortexTurnsPositionAndDirectionAboutItsAxis) {
    struct Case {
        const char* what;
        const char* axis;
        kmVec3 position, direction;
    };
    // A quarter turn about z takes (10, 0, 3) to (0, 10, 3) and direction (1, 0, 0) to (0, 1, 0).
    // z is kept. Scaling the axis changes nothing, and a zero axis turns nothing.
    const Case cases[] = {
        {"a quarter turn about z", "0 0 1", {0, 10, 0}, {0, 1, 0}},
        {"an axis of any length turns alike", "0 0 5", {0, 10, 0}, {0, 1, 0}},
        {"a zero axis turns nothing", "0 0 0", {10, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Vortex", {{"vortex_rot_speed", "fixed:90"}, {"vortex_vec", c.axis}});
        CCParticle p = Aged(0.0f, 10.0f);
        p.m_vPosition = kmVec3{10, 0, 3};
        p.m_vDirection = kmVec3{1, 0, 0};
        Affect(a, p, 1.0f);
        EXPECT_VEC3_NEAR(p.m_vPosition, c.position.x, c.position.y, 3.0f, 1e-3);
        EXPECT_VEC3_NEAR(p.m_vDirection, c.direction.x, c.direction.y, 0.0f, 1e-4);
    }
}

TEST_F(AffectorTest, SuctionDrawsTowardTheCentreAndSwallowsClose) {
    struct Case {
        const char* what;
        Settings settings;
        kmVec3 position;
        float ttl;
        kmVec3 after, direction;
    };
    // Type 1 moves the particle 64 × 0.1 = 6.4 toward the centre: 100 to 93.6. Type 0 puts the
    // -6.4 into the direction instead. Within 8 units the particle's time to live becomes -1, even
    // at strength 0, unless suction_cv lets it pass: 5 - 6.4 = -1.4.
    const Case cases[] = {
        {"type 1 moves 64 x 0.1 toward the centre", {}, {100, 0, 0}, 1, {93.6f, 0, 0}, {0, 0, 0}},
        {"type 0 adds to the direction", {{"suction_type", "0"}}, {0, 100, 0}, 1, {0, 100, 0}, {0, -6.4f, 0}},
        {"within 8 units: retired whatever the strength", {{"suction_force", "fixed:0"}}, {5, 0, 0}, -1, {5, 0, 0},
         {0, 0, 0}},
        {"unless it may pass", {{"suction_cv", "true"}}, {5, 0, 0}, 1, {-1.4f, 0, 0}, {0, 0, 0}},
        {"the centre is in the technique's space", {{"suction_pos", "0 50 0"}}, {0, 100, 0}, 1, {0, 93.6f, 0},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Suction", c.settings);
        CCParticle p = Aged(0.0f);
        p.m_vPosition = c.position;
        // This class goes through the full walk, with the one particle in the active list, not
        // through Affect.
        technique->GetActiveParticles() = {&p};
        a->ProcessParticles(0.1f);
        EXPECT_VEC3_NEAR(p.m_vPosition, c.after.x, c.after.y, c.after.z, 1e-3);
        EXPECT_VEC3_NEAR(p.m_vDirection, c.direction.x, c.direction.y, c.direction.z, 1e-3);
        EXPECT_EQ(p.m_fTimeToLive, c.ttl);
        technique->GetActiveParticles().clear();
    }
}

// ----- deflector and path

TEST_F(AffectorTest, DeflectorBouncesOffThePlane) {
    struct Case {
        const char* what;
        Settings settings;
        kmVec3 position, direction;
        kmVec3 after, afterDirection;
    };
    // The default plane is y = 0. Starting at y -1, 20 a second for 0.1 s would reach y 1, so the
    // particle crosses: bounce 1 reflects the direction to -20 and sets the position to -1; bounce
    // 0.5 gives -0.5 and -10. From y -3 the move reaches only -1, so nothing changes.
    const Case cases[] = {
        {"bounce 1 on the default plane y = 0", {}, {0, -1, 0}, {0, 20, 0}, {0, -1, 0}, {0, -20, 0}},
        {"bounce 0.5", {{"plane_bounce", "fixed:0.5"}}, {0, -1, 0}, {0, 20, 0}, {0, -0.5f, 0}, {0, -10, 0}},
        {"a move that stops short", {}, {0, -3, 0}, {0, 20, 0}, {0, -3, 0}, {0, 20, 0}},
        {"already behind the plane", {}, {0, 1, 0}, {0, 20, 0}, {0, 1, 0}, {0, 20, 0}},
        {"not moving, on the plane", {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"along the plane, on it", {}, {0, 0, 0}, {30, 0, 0}, {0, 0, 0}, {30, 0, 0}},
        {"a plane through (0, 5, 0)", {{"plane_point", "0 5 0"}}, {0, 4, 0}, {0, 20, 0}, {0, 4, 0}, {0, -20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Deflector", c.settings);
        CCParticle p = Aged(0.0f);
        p.m_vPosition = c.position;
        p.m_vDirection = c.direction;
        Affect(a, p, 0.1f);
        EXPECT_VEC3_NEAR(p.m_vPosition, c.after.x, c.after.y, c.after.z, 1e-4);
        EXPECT_VEC3_NEAR(p.m_vDirection, c.afterDirection.x, c.afterDirection.y, c.afterDirection.z, 1e-4);
    }
}

TEST_F(AffectorTest, DeflectorPlaneFromItsSettingsInEitherOrder) {
    struct Case {
        const char* what;
        Settings settings;
        const char* normal;
        float distance;
    };
    // A zero normal falls back to (0, -1, 0). A short text reads over (0, 1, 0), so "1" gives (1,
    // 1, 0) and "up" leaves (0, 1, 0). Point and normal give the same plane distance of 5 in
    // either order.
    const Case cases[] = {
        {"a zero normal is the default", {{"plane_normal", "0 0 0"}}, "0.0000 -1.0000 0.0000", 0.0f},
        {"missing components read over (0, 1, 0)", {{"plane_normal", "1"}}, "1.0000 1.0000 0.0000", 0.0f},
        {"point first", {{"plane_point", "0 5 0"}, {"plane_normal", "0 -2 0"}}, "0.0000 -2.0000 0.0000", 5.0f},
        {"normal first", {{"plane_normal", "0 -2 0"}, {"plane_point", "0 5 0"}}, "0.0000 -2.0000 0.0000", 5.0f},
        {"letters", {{"plane_normal", "up"}, {"plane_point", "here"}}, "0.0000 1.0000 0.0000", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("Deflector", c.settings);
        EXPECT_EQ(Get(a, "plane_normal"), c.normal);
        CCParticle p = Aged(0.0f);
        // The particle starts one unit short of the plane's distance, moving +y at 20; in 0.1 s it
        // crosses only a plane that lies there.
        p.m_vPosition = kmVec3{0, c.distance - 1.0f, 0};
        p.m_vDirection = kmVec3{0, 20, 0};
        if (c.distance != 0.0f) {
            // Just before the plane, heading through it: only a plane at
            // that distance turns it back.
            Affect(a, p, 0.1f);
            EXPECT_NEAR(p.m_vDirection.y, -20.0f, 1e-4) << "bounced off y = " << c.distance;
        }
    }
}

TEST_F(AffectorTest, PathFollowerPlacesByAge) {
    struct Case {
        const char* what;
        const char* path;
        float age;
        kmVec3 position;
    };
    // The position is the point at the age fraction along the path: half of 0 to 100 is 50. One
    // point holds every particle there, and a path with no points leaves the position untouched.
    const Case cases[] = {
        {"half its life, half the path", "0 0 0|100 0 0", 0.5f, {50, 0, 0}},
        {"at its end, the last point", "0 0 0|100 0 0", 1.0f, {100, 0, 0}},
        {"one point holds every particle", "7 8 9", 0.3f, {7, 8, 9}},
        {"an empty path leaves it", "|||", 0.3f, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleAffector* a = Make("PathFollower", {{"pf_pos_list", c.path}});
        CCParticle p = Aged(c.age);
        p.m_vPosition = kmVec3{1, 1, 1};
        // Called directly instead of through Affect, since a particle at age 1 has no time left
        // and would not be admitted.
        a->EffectParticle(&p, 0.1f);
        EXPECT_VEC3_NEAR(p.m_vPosition, c.position.x, c.position.y, c.position.z, 1e-4);
    }
    // Past its life (the walk never admits it, but a caller may ask) the
    // age is held at 1.
    CCParticleAffector* a = Make("PathFollower", {{"pf_pos", "0 0 0"}, {"pf_pos", "100"}});
    CCParticle p = Aged(1.5f);
    a->EffectParticle(&p, 0.1f);
    EXPECT_VEC3_NEAR(p.m_vPosition, 100, 0, 0, 1e-4);

    // Pieces are trimmed and empty ones dropped, and missing components come from the point
    // before: "4" becomes (4, 2, 3) and " 5 6 " becomes (5, 6, 3).
    CCParticleAffector* list = Make("PathFollower", {{"pf_pos_list", " 1 2 3 |4|| 5 6 |"}});
    EXPECT_EQ(Get(list, "pf_pos_list"),
              "1.0000 2.0000 3.0000|4.0000 2.0000 3.0000|5.0000 6.0000 3.0000|");
}

// ----- saving, reading back and copying

struct ClassSettings {
    const char* type;
    Settings settings;
    // The class's own attribute names, compared after saving and after copying alongside the
    // common ones.
    std::vector<const char*> names;
};

// Attributes every class answers through the shared base.
const std::vector<const char*> kCommon = {"name", "type", "affect_start", "affect_end", "affect_enable",
                                          "exclude_list"};

std::vector<ClassSettings> EveryClass() {
    // Non-default values, so each is written on save. The exclusion names are deliberately not in
    // sorted order, so a round trip that reorders them would show.
    const Settings common = {{"name", "it"}, {"affect_start", "0.25"}, {"affect_end", "0.75"},
                             {"exclude_list", "b|a|"}};
    auto with = [&common](Settings own) {
        Settings s = common;
        s.insert(s.end(), own.begin(), own.end());
        return s;
    };
    // Scale appears twice: once with the all-axes rule, once with per-axis rules, since saving
    // writes only one of the two kinds.
    return {
        {"Colour", with({{"time_colour", "0.5 1 0 0 1"}, {"time_colour", "0 0 1 0 0.5"}}), {"time_colour_list"}},
        {"Scale", with({{"scale_fixed", "true"}, {"scale_xyz", "random:1,2"}}),
         {"is_all_scale", "scale_fixed", "scale_xyz"}},
        {"Scale", with({{"is_all_scale", "false"}, {"scale_x", "fixed:3"}, {"scale_z", "curve_linear:0 1|1 2|"}}),
         {"is_all_scale", "scale_fixed", "scale_x", "scale_y", "scale_z"}},
        {"Rotation", with({{"rot_speed", "curve_spline:0 1|1 5|"}, {"rot_start_angle", "random:0,90"}}),
         {"rot_speed", "rot_start_angle"}},
        {"TextureAnimator",
         with({{"time_step", "0.05"}, {"row_num", "3"}, {"col_num", "2"}, {"anim_num", "5"}, {"amin_type", "0"},
               {"start_frame", "4"}, {"random_start", "true"}}),
         {"time_step", "row_num", "col_num", "anim_num", "amin_type", "start_frame", "random_start"}},
        {"LinearForce", with({{"force_vector", "1 2 3"}, {"froce_app", "0"}, {"dyn_force", "fixed:7"}}),
         {"force_vector", "froce_app", "dyn_force"}},
        {"Randomiser", with({{"is_random_direction", "false"}, {"max_deviation", "2 3 4"}}),
         {"is_random_direction", "max_deviation"}},
        {"Elasticity",
         with({{"reverse_limit", "1"}, {"distance_factor", "2"}, {"time_start", "3"}, {"reverse_factor", "4"},
               {"offset_radius", "5"}}),
         {"reverse_limit", "distance_factor", "time_start", "reverse_factor", "offset_radius"}},
        {"Vortex", with({{"vortex_rot_speed", "random:10,20"}, {"vortex_vec", "1 0 0"}}),
         {"vortex_rot_speed", "vortex_vec"}},
        {"Suction",
         with({{"suction_force", "fixed:3"}, {"suction_pos", "1 2 3"}, {"suction_cv", "true"}, {"suction_type", "0"}}),
         {"suction_force", "suction_pos", "suction_cv", "suction_type"}},
        {"Deflector", with({{"plane_point", "0 5 0"}, {"plane_normal", "0 2 0"}, {"plane_bounce", "fixed:0.5"}}),
         {"plane_point", "plane_normal", "plane_bounce"}},
        {"PathFollower", with({{"pf_pos_list", "0 0 0|10 0 0|10 10 0"}}), {"pf_pos_list"}},
    };
}

TEST_F(AffectorTest, EveryClassReadsBackAndCopiesItsSettings) {
    for (const ClassSettings& c : EveryClass()) {
        SCOPED_TRACE(c.type);
        // Three affectors per class: the source, one parsed from its saved element, and one it
        // copied into. All three are made on the same technique.
        CCParticleAffector* source = Make(c.type, c.settings);
        engine_sdk::TiXmlElement saved("Affector");
        source->SaveScript(&saved);
        CCParticleAffector* read = Make(c.type);
        read->ParseScript(&saved);
        CCParticleAffector* copy = Make(c.type);
        source->CopyAttributesTo(copy);
        std::vector<const char*> names = kCommon;
        names.insert(names.end(), c.names.begin(), c.names.end());
        for (const char* name : names) {
            EXPECT_EQ(Get(read, name), Get(source, name)) << "read back: " << name;
            EXPECT_EQ(Get(copy, name), Get(source, name)) << "copied: " << name;
            // Guards the comparison: if the source answered nothing, all three would match on the
            // word "unanswered".
            EXPECT_NE(Get(source, name), "unanswered") << name;
        }
        // Copying settings does not move the target: it keeps the technique it was made on.
        EXPECT_EQ(copy->GetParent(), technique);
    }
}

TEST_F(AffectorTest, SavingLeavesOutDefaultsAndWhatDoesNotApply) {
    // A fresh affector of any class saves its name and nothing else, since every other value is
    // still the default.
    const char* types[] = {"Colour", "LinearForce", "Randomiser", "Rotation", "Scale", "TextureAnimator",
                           "PathFollower", "Elasticity", "Deflector", "Vortex", "Suction"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        engine_sdk::TiXmlElement saved("Affector");
        Make(type)->SaveScript(&saved);
        std::vector<std::string> children;
        for (auto* child = saved.FirstChildElement(); child; child = child->NextSiblingElement())
            children.push_back(child->Value());
        EXPECT_EQ(children, (std::vector<std::string>{"name"}));
    }
    // A disabled affector loads enabled.
    CCParticleAffector* disabled = Make("Colour", {{"affect_enable", "false"}});
    engine_sdk::TiXmlElement saved("Affector");
    disabled->SaveScript(&saved);
    for (auto* child = saved.FirstChildElement(); child; child = child->NextSiblingElement())
        EXPECT_STRNE(child->Value(), "affect_enable");
    CCParticleAffector* read = Make("Colour");
    read->ParseScript(&saved);
    EXPECT_TRUE(read->IsEnable());
    // Per-axis rules are not saved while all axes apply, and the common rule
    // not while they do not.
    const std::pair<Settings, const char*> scales[] = {
        {{{"scale_x", "fixed:3"}}, "scale_x"},
        {{{"is_all_scale", "false"}, {"scale_xyz", "fixed:3"}}, "scale_xyz"},
    };
    for (const auto& s : scales) {
        engine_sdk::TiXmlElement element("Affector");
        Make("Scale", s.first)->SaveScript(&element);
        for (auto* child = element.FirstChildElement("dyn"); child; child = child->NextSiblingElement("dyn"))
            EXPECT_STRNE(child->Attribute("type"), s.second);
    }
    // A start at or past the frame count is dropped by the copy, whose
    // setter checks it.
    CCParticleAffector* anim = Make("TextureAnimator", {{"start_frame", "9"}});
    CCParticleAffector* copy = Make("TextureAnimator");
    anim->CopyAttributesTo(copy);
    EXPECT_EQ(Get(anim, "start_frame"), "9");
    EXPECT_EQ(Get(copy, "start_frame"), "0");
}

TEST_F(AffectorTest, HostileSettingsGiveDefaultsAndFiniteParticles) {
    // Each text is set into every own attribute of each class, and three particles of ages 0, 0.3
    // and 0.6 then go through InitParticle and Affect.
    const char* texts[] = {"abc", "", "|||", "-5", "0 0 0"};
    LogCapture log;
    for (const ClassSettings& c : EveryClass()) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(c.type) + " <- \"" + text + "\"");
            CCParticleAffector* a = Make(c.type);
            for (const char* name : c.names) a->SetAttribute(name, text);
            for (int i = 0; i < 3; ++i) {
                CCParticle p = Aged(0.3f * static_cast<float>(i));
                p.m_vPosition = kmVec3{20, 20, 20};
                p.m_vDirection = kmVec3{1, 1, 1};
                a->InitParticle(&p);
                Affect(a, p, 0.1f);
                for (float v : {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, p.m_vDirection.x,
                                p.m_vDirection.y, p.m_vDirection.z, p.m_fWidth, p.m_fRotation, p.m_Color.r,
                                p.m_fTexLeft, p.m_fTexBottom})
                    EXPECT_FALSE(std::isnan(v));
                // Texture coordinates must stay on the sheet even when the row and column texts
                // are junk.
                EXPECT_GE(p.m_fTexLeft, 0.0f);
                EXPECT_LE(p.m_fTexBottom, 1.0f);
            }
            // Each text's affector is dropped before the next text, so the technique never piles
            // them up.
            technique->DestoryAllAffector();
        }
    }
    // Bad input is logged, not only replaced: a number field names the text and the attribute, and
    // a rule text is refused as no dynamic attribute.
    EXPECT_TRUE(log.Contains("\"abc\" for \"reverse_limit\" holds no number"));
    EXPECT_TRUE(log.Contains("is no dynamic attribute text"));
}

}  // namespace
}  // namespace test
}  // namespace kite
