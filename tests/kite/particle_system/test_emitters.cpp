// Emitters: the base's emission clock (rate, carried fractions, windows in
// the cycle, forced bursts, the end of a cycle), the start state it gives a
// particle (cone, speed, colour range, live time, sizes, null attributes),
// its settings and saving; then each of the six shapes' positions and
// directions, and for every shape that saving and reading back or copying
// keeps every setting. EmitterRate.Random checks the emitted total against
// the summed frame times in the window over seeded random runs. Hostile
// settings give log lines and finite, sane particles.
//
// Emitters are made through the data manager's factories on a technique of
// a template effect, which needs no director; particles are plain records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "kite/particle_system/EngineSdkXml.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Each test gets a fresh template effect with one technique, and every emitter the test needs is
// made on that technique through Make; the effect and the data manager are torn down after every
// test.
class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The C random generator is seeded with 1 before any emitter exists, so any draws taken
        // from it repeat from run to run.
        std::srand(1);
        effect = new CCMyParticleSystem("emitters");
        effect->SetIsTemplate(true);
        technique = effect->CreateTechnique();
    }
    void TearDown() override {
        // The effect is released first and the data manager purged after it, so the next test
        // starts with a new manager.
        effect->release();
        CCParticleDataManager::PurgeParticleDataMgr();
    }

    // Make creates an emitter of the named type and applies the settings in the order given,
    // expecting each one to be accepted. An unknown type fails the test and returns null.
    CCParticleEmitter* Make(const std::string& type, const Settings& settings = {}) {
        CCParticleEmitter* e = technique->CreateEmitter(type);
        EXPECT_NE(e, nullptr) << type;
        if (!e) return nullptr;
        // Settings go in list order, so a name given twice applies twice; the Position cases rely
        // on this to append several "position" points.
        for (const auto& s : settings) EXPECT_TRUE(e->SetAttribute(s.first.c_str(), s.second.c_str())) << s.first;
        return e;
    }
    // `n` particles from the emitter, in order.
    static std::vector<CCParticle> Emit(CCParticleEmitter* e, int n) {
        // The particles are default-constructed and then initialised front to back, so shapes that
        // step (circle, line, position list) advance by one place per particle.
        std::vector<CCParticle> out(n);
        for (CCParticle& p : out) e->InitParticle(&p);
        return out;
    }
    static std::string Get(CCParticleEmitter* e, const char* name) {
        // The buffer is preset to "unanswered" so a read that writes nothing, such as a write-only
        // or unknown name, shows as that word in a comparison.
        char text[1024] = "unanswered";
        e->GetAttribute(name, text, sizeof text);
        return text;
    }
    // The emitter's clock advances with every call, so the counts depend on the order of the
    // frames as well as their lengths.
    static std::vector<int> Counts(CCParticleEmitter* e, const std::vector<float>& frames) {
        std::vector<int> counts;
        for (float dt : frames) counts.push_back(e->GetEmissionCount(dt));
        return counts;
    }

    CCMyParticleSystem* effect = nullptr;
    CCParticleTechnique* technique = nullptr;
};

// Length and Minus are plain kmVec3 arithmetic for the shape checks below.
float Length(const kmVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
kmVec3 Minus(const kmVec3& a, const kmVec3& b) { return kmVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The do/while(0) wrapper lets the three checks be used as one statement, with a semicolon,
// anywhere a statement can go.
#define EXPECT_VEC3_NEAR(v, X, Y, Z, tol) \
    do {                                  \
        EXPECT_NEAR((v).x, (X), (tol));   \
        EXPECT_NEAR((v).y, (Y), (tol));   \
        EXPECT_NEAR((v).z, (Z), (tol));   \
    } while (0)

// ----- the emission clock

TEST_F(EmitterTest, EmissionCountsFollowRateWindowAndCycle) {
    // Each case runs one Point emitter over the listed frame times on an effect whose cycle is
    // `cycle`, and compares the count returned for every frame.
    struct Case {
        const char* what;
        float cycle;
        Settings settings;
        std::vector<float> frames;
        std::vector<int> counts;
    };
    // At the default rate of 10, seven 0.016 s frames add up to 1.12 particles, so the seventh
    // emits 1 and carries 0.12. Six more frames add 0.96, reaching 1.08 on the thirteenth.
    const std::vector<float> sixteenths(13, 0.016f);
    // In the 0.5-1 window case these frames end at 0.25, 0.5 and so on: 2.5 particles give 2 and
    // carry 0.5, then 3, then 2. The ninth frame takes the clock to 2.25, past the 2 s cycle, so
    // it starts again at 0. That puts the eleventh frame at 0.5, where 2.5 plus the 0.5 carried
    // gives 3.
    const std::vector<float> quarters(11, 0.25f);
    // The wrap cases are worked as follows: 70000 less 65536 is 4464. 1e20 is first held at
    // 2147483647, whose low 16 bits are 65535.
    const Case cases[] = {
        {"rate 10: the seventh frame reaches 1.12, the 0.12 carried brings the thirteenth", 3.0f, {}, sixteenths,
         {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"a 2.5 s frame in a 1 s cycle counts 0.5 s", 1.0f, {}, {2.5f}, {5}},
        {"window 0.5-1 of a 2 s cycle; the remainder waits outside it", 2.0f, {{"cycle_time", "0.5 1"}}, quarters,
         {0, 2, 3, 2, 0, 0, 0, 0, 0, 0, 3}},
        {"start and end set apart to 2 and 1: an empty window", 3.0f,
         {{"emitter_start_time", "2"}, {"emitter_end_time", "1"}}, std::vector<float>(20, 0.1f),
         std::vector<int>(20, 0)},
        {"a cycle below 0.00001 s emits nothing", 0.0f, {}, {0.5f, 0.5f}, {0, 0}},
        {"rate 70000 wraps to 16 bits", 3.0f, {{"emission_rate", "70000"}}, {1.0f}, {4464}},
        {"a rate beyond the int range is held at its top before the cut", 3.0f, {{"emission_rate", "1e20"}}, {1.0f},
         {65535}},
        {"a negative rate emits nothing", 3.0f, {{"emission_rate", "-5"}}, {1.0f, 1.0f}, {0, 0}},
        {"a rate that is no number emits nothing", 3.0f, {{"emission_rate", "nan"}}, {1.0f, 1.0f}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effect->SetCycleTotalTime(c.cycle);
        CCParticleEmitter* e = Make("Point", c.settings);
        EXPECT_EQ(Counts(e, c.frames), c.counts);
        // GetLastCreateCount has to match the count returned for the final frame of the case.
        EXPECT_EQ(e->GetLastCreateCount(), c.counts.back());
        // Each case's emitter is removed before the next case, so the cases share only the effect
        // and its cycle time.
        technique->DestoryEmitter(e);
    }
}

// A forced emitter waits until its start time, emits its whole rate in one burst and then disables
// itself. At 0.016 s per frame the clock is 0.048 after three frames, still short of 0.05, so the
// burst falls on the fourth frame. The rate is truncated to a whole count (7.9 gives 7) and cut to
// 16 bits the same way as in the clock cases.
TEST_F(EmitterTest, AForcedEmitterBurstsOnceUntilReset) {
    struct Case {
        const char* rate;
        int burst;
    };
    for (const Case& c : {Case{"7.9", 7}, Case{"70000", 4464}, Case{"3e9", 65535}}) {
        SCOPED_TRACE(c.rate);
        CCParticleEmitter* e =
            Make("Point", {{"force_emit", "true"}, {"emission_rate", c.rate}, {"emitter_start_time", "0.05"}});
        EXPECT_EQ(Counts(e, {0.016f, 0.016f, 0.016f, 0.016f, 0.016f}), (std::vector<int>{0, 0, 0, c.burst, 0}));
        EXPECT_FALSE(e->IsEnabled());
        e->ResetData();
        // After ResetData the first 0.1 s frame passes the 0.05 start at once, so the burst comes
        // on the first frame and only then.
        EXPECT_EQ(Counts(e, {0.1f, 0.1f}), (std::vector<int>{c.burst, 0}));
        technique->DestoryEmitter(e);
    }
}

// At the default rate of 10, the first 0.6 s frame emits 6. The second frame carries the clock to
// 1.2, past the 1 s cycle, which stops an emitter that does not cycle.
TEST_F(EmitterTest, WithoutIsCycleTheEmitterStopsAfterItsCycle) {
    effect->SetCycleTotalTime(1.0f);
    CCParticleEmitter* e = Make("Point", {{"is_cycle", "false"}});
    EXPECT_EQ(Counts(e, {0.6f, 0.6f, 0.6f}), (std::vector<int>{6, 0, 0}));
    EXPECT_FALSE(e->IsEnabled());
    // ResetData enables the emitter again and restarts its clock, so a 0.5 s frame inside the
    // cycle emits 5.
    e->ResetData();
    EXPECT_EQ(Counts(e, {0.5f}), (std::vector<int>{5}));
    // "is_cycle" true enables it again, and the clock then restarts each cycle.
    EXPECT_EQ(Counts(e, {0.6f, 0.6f}), (std::vector<int>{0, 0}));
    // The counts that follow, 0 and then 6, are what this switch is pinned to after the emitter
    // has stopped at its cycle's end.
    e->SetAttribute("is_cycle", "true");
    EXPECT_EQ(Counts(e, {0.6f, 0.6f}), (std::vector<int>{0, 6}));
}

// ----- the particle's start state

TEST_F(EmitterTest, InitParticleGivesTheStartState) {
    // The technique's defaults of 7, 8 and 9 only show where a size attribute is null. A speed
    // scale of 2 doubles the default velocity of 30, which makes the 60 expected along the default
    // x direction.
    technique->SetDefaultWidth(7);
    technique->SetDefaultHeight(8);
    technique->SetDefaultDepth(9);
    effect->SetScaleSpeed(2.0f);
    struct Case {
        const char* what;
        Settings settings;
        std::vector<const char*> nulled;  // attributes set to null
        kmVec3 dir;
        float ttl;
        kmVec3 size;
    };
    const Case cases[] = {
        {"angle 0: exactly the direction, times velocity and speed scale", {{"angle", "fixed:0"}}, {},
         {60, 0, 0}, 3, {64, 64, 64}},
        {"null velocity: still", {{"angle", "fixed:0"}}, {"velocity"}, {0, 0, 0}, 3, {64, 64, 64}},
        {"a zero direction: still, whatever the cone", {{"direction", "0 0 0"}, {"angle", "fixed:45"}}, {},
         {0, 0, 0}, 3, {64, 64, 64}},
        {"null live time: 3 s", {{"angle", "fixed:0"}, {"live_time", "fixed:5"}}, {"live_time"}, {60, 0, 0}, 3,
         {64, 64, 64}},
        {"all size 10", {{"angle", "fixed:0"}, {"use_all_size", "true"}, {"all_xyz", "fixed:10"}}, {},
         {60, 0, 0}, 3, {10, 10, 10}},
        {"null all size: the technique's defaults", {{"angle", "fixed:0"}, {"use_all_size", "true"}}, {"all_xyz"},
         {60, 0, 0}, 3, {7, 8, 9}},
        {"null width and depth: the technique's", {{"angle", "fixed:0"}, {"height", "fixed:2"}},
         {"width", "depth"}, {60, 0, 0}, 3, {7, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCParticleEmitter* e = Make("Point", c.settings);
        for (const char* name : c.nulled) EXPECT_TRUE(e->SetDynAttrib(name, nullptr));
        CCParticle p;
        // The renderer slot and left texture edge are preset to other values, so the test sees
        // InitParticle overwrite them with -1 and 0.
        p.m_nRendererSlot = 4;
        p.m_fTexLeft = 0.5f;
        e->InitParticle(&p);
        EXPECT_EQ(p.m_pEmitter, e);
        EXPECT_EQ(p.m_nRendererSlot, -1);
        EXPECT_EQ(p.m_fTexLeft, 0.0f);
        EXPECT_EQ(p.m_fTexRight, 1.0f);
        EXPECT_VEC3_NEAR(p.m_vDirection, c.dir.x, c.dir.y, c.dir.z, 1e-5);
        EXPECT_FLOAT_EQ(p.m_fTimeToLive, c.ttl);
        EXPECT_FLOAT_EQ(p.m_fTotalTimeToLive, c.ttl);
        // The tolerance is 0: sizes from fixed attributes or technique defaults must come through
        // exactly.
        EXPECT_VEC3_NEAR((kmVec3{p.m_fWidth, p.m_fHeight, p.m_fDepth}), c.size.x, c.size.y, c.size.z, 0);
        technique->DestoryEmitter(e);
    }
}

// The axis (0, 0, 2) has length 2, yet every direction has length 30, the default velocity, so the
// axis is used only for its heading. The angle from the axis is the acos of z/30. std::min keeps
// rounding from pushing that argument above 1, and dividing by 0.017453 converts radians to
// degrees.
TEST_F(EmitterTest, DirectionsStayInsideTheCone) {
    CCParticleEmitter* e = Make("Point", {{"direction", "0 0 2"}, {"angle", "fixed:20"}});
    float widest = 0;
    for (const CCParticle& p : Emit(e, 300)) {
        ASSERT_NEAR(Length(p.m_vDirection), 30.0f, 1e-3);
        const float degrees = std::acos(std::min(1.0f, p.m_vDirection.z / 30.0f)) / 0.017453f;
        EXPECT_LE(degrees, 20.01f);
        widest = std::max(widest, degrees);
    }
    // With 300 draws in a 20 degree cone, at least one must lie wider than 15 degrees, or the cone
    // is not really being sampled.
    EXPECT_GT(widest, 15.0f) << "the cone is used, not just its axis";
}

// "emitter_color" sets both ends of the range, so every particle gets exactly that colour.
TEST_F(EmitterTest, ColoursComeFromTheRangePerComponent) {
    CCParticleEmitter* single = Make("Point", {{"emitter_color", "1 0 0 1"}});
    EXPECT_EQ(Get(single, "start_color"), "1.0000 0.0000 0.0000 1.0000");
    EXPECT_EQ(Get(single, "end_color"), "1.0000 0.0000 0.0000 1.0000");
    for (const CCParticle& p : Emit(single, 10)) {
        EXPECT_EQ(p.m_Color.r, 1.0f);
        EXPECT_EQ(p.m_Color.g, 0.0f);
        EXPECT_EQ(p.m_Color.b, 0.0f);
        EXPECT_EQ(p.m_Color.a, 1.0f);
    }
    CCParticleEmitter* range = Make("Point", {{"start_color", "1 0 0 1"}, {"end_color", "0 0 1 1"}});
    bool unrelated = false;  // red and blue are drawn apart, not as one mix
    for (const CCParticle& p : Emit(range, 50)) {
        EXPECT_GE(p.m_Color.r, 0.0f);
        EXPECT_LE(p.m_Color.r, 1.0f);
        EXPECT_EQ(p.m_Color.g, 0.0f);
        EXPECT_EQ(p.m_Color.a, 1.0f);
        // If one shared mix factor were used, red plus blue would always be 1. Finding any
        // particle away from that sum shows each component is drawn on its own.
        if (std::fabs(p.m_Color.r + p.m_Color.b - 1.0f) > 0.05f) unrelated = true;
    }
    EXPECT_TRUE(unrelated);
}

// ----- settings and saving

TEST_F(EmitterTest, SettingsReadAsTheyShould) {
    // Each case applies its settings to a fresh Point emitter and compares the formatted text read
    // back for one name. Values are printed with four decimals.
    struct Case {
        Settings settings;
        const char* name;
        const char* text;
    };
    // Worked values pinned here: "2 1" as cycle_time reads back ordered as "1 2". An empty value
    // gives "0 1". Start and end set one by one stay as set, 2 and 1. A direction is normalised,
    // so "0 2" becomes "0 1 0". Unparsable vectors come back as "1 0 0". Missing colour components
    // read as 1. Unparsable dynamic values read as fixed:0. The default window is the effect's 3 s
    // cycle.
    const Case cases[] = {
        {{{"cycle_time", "2 1"}}, "cycle_time", "1.0000 2.0000"},
        {{{"cycle_time", ""}}, "cycle_time", "0.0000 1.0000"},
        {{{"emitter_start_time", "2"}, {"emitter_end_time", "1"}}, "cycle_time", "2.0000 1.0000"},
        {{{"direction", "0 2"}}, "direction", "0.0000 1.0000 0.0000"},
        {{{"direction", "abc"}}, "direction", "1.0000 0.0000 0.0000"},
        {{{"position", "5"}}, "position", "5.0000 0.0000 0.0000"},
        {{{"position", "x"}}, "position", "1.0000 0.0000 0.0000"},
        {{{"start_color", "0.5 0.25"}}, "start_color", "0.5000 0.2500 1.0000 1.0000"},
        {{{"velocity", "random:1,2"}}, "velocity", "random:1.0000,2.0000"},
        {{{"live_time", "nonsense"}}, "live_time", "fixed:0.0000"},
        {{}, "type", "Point"},
        {{}, "cycle_time", "0.0000 3.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCParticleEmitter* e = Make("Point", c.settings);
        EXPECT_EQ(Get(e, c.name), c.text);
        technique->DestoryEmitter(e);
    }
    CCParticleEmitter* e = Make("Point");
    // "type" and unknown names are refused. A null buffer makes GetAttribute fail.
    // "emitter_start_time" can be set but not read, so it stays "unanswered".
    EXPECT_FALSE(e->SetAttribute("type", "Box"));
    EXPECT_FALSE(e->SetAttribute("no_such_setting", "1"));
    EXPECT_FALSE(e->GetAttribute("emitter_color", nullptr, 0));
    EXPECT_EQ(Get(e, "emitter_start_time"), "unanswered");
    // "speed" is not a dynamic attribute this emitter takes. It refuses the attribute, which is
    // why the test deletes it itself.
    DynamicAttribute* kept = CreateDynamicAttribute("fixed");
    EXPECT_FALSE(e->SetDynAttrib("speed", kept));
    delete kept;  // refused, so still the caller's
}

// The end of the window is taken from the effect's cycle when the emitter is made. The emitter
// made at 3 s keeps 3 after the cycle becomes 5, and because 3 no longer equals the cycle, saving
// writes cycle_time.
TEST_F(EmitterTest, TheEndTimeIsTheCycleAtConstruction) {
    CCParticleEmitter* early = Make("Point");
    effect->SetCycleTotalTime(5.0f);
    CCParticleEmitter* late = Make("Point");
    EXPECT_EQ(Get(early, "cycle_time"), "0.0000 3.0000");
    EXPECT_EQ(Get(late, "cycle_time"), "0.0000 5.0000");
    engine_sdk::TiXmlElement saved("Emitter");
    early->SaveScript(&saved);
    EXPECT_NE(saved.FirstChildElement("cycle_time"), nullptr) << "3 is no longer the cycle's end";
}

// Each child is named by its element name, followed by ":" and its "type" attribute when it has
// one, so dynamic attributes show as "dyn:angle".
std::vector<std::string> ChildNames(engine_sdk::TiXmlElement* element) {
    std::vector<std::string> names;
    for (auto* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* type = c->Attribute("type");
        names.push_back(std::string(c->Value()) + (type ? std::string(":") + type : ""));
    }
    return names;
}

// Saving writes only settings that differ from the defaults, plus the name every time. Width
// fixed:64, velocity fixed:30 and colour 1 1 1 1 all equal the defaults, so they add nothing. The
// third case lists settings in one order and expects the children in another, which pins the
// saving order.
TEST_F(EmitterTest, SavingWritesWhatDiffersFromTheDefaults) {
    struct Case {
        Settings settings;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {{}, {"name"}},
        {{{"width", "fixed:64"}, {"velocity", "fixed:30"}, {"emitter_color", "1 1 1 1"}}, {"name"}},
        {{{"velocity", "fixed:31"}, {"angle", "random:0,20"}, {"name", "a"}, {"is_cycle", "false"},
          {"cycle_time", "0 1"}, {"emitted_name", "b"}, {"direction", "0 1 0"}},
         {"name", "direction", "cycle_time", "emitted_name", "is_cycle", "dyn:angle", "dyn:velocity"}},
        {{{"use_all_size", "true"}, {"all_xyz", "fixed:10"}, {"width", "fixed:5"}},
         {"name", "use_all_size", "dyn:all_xyz"}},
    };
    for (const Case& c : cases) {
        CCParticleEmitter* e = Make("Point", c.settings);
        engine_sdk::TiXmlElement saved("Emitter");
        e->SaveScript(&saved);
        EXPECT_EQ(ChildNames(&saved), c.children);
        technique->DestoryEmitter(e);
    }
}

// The window is saved exactly as set, "2 1", but reading it back goes through the same path as
// "cycle_time" and comes out ordered as 1 to 2.
TEST_F(EmitterTest, AWindowSetApartReadsBackOrdered) {
    CCParticleEmitter* e = Make("Point", {{"emitter_start_time", "2"}, {"emitter_end_time", "1"}});
    engine_sdk::TiXmlElement saved("Emitter");
    e->SaveScript(&saved);
    ASSERT_NE(saved.FirstChildElement("cycle_time"), nullptr);
    EXPECT_STREQ(saved.FirstChildElement("cycle_time")->GetText(), "2.0000 1.0000");
    CCParticleEmitter* read = Make("Point");
    read->ParseScript(&saved);
    EXPECT_EQ(Get(read, "cycle_time"), "1.0000 2.0000");
}

// ----- shapes

std::vector<float> Degrees(const std::vector<CCParticle>& particles, bool xz) {
    // Each position's angle is the atan2 of its y (or z, when xz is set) over its x, in degrees.
    // Angles below -0.5 get 360 added, so the range runs from -0.5 to under 359.5 and a full turn
    // reads as 0.
    std::vector<float> out;
    for (const CCParticle& p : particles) {
        float d = std::atan2(xz ? p.m_vPosition.z : p.m_vPosition.y, p.m_vPosition.x) / 0.017453f;
        out.push_back(d < -0.5f ? d + 360.0f : d);
    }
    return out;
}

// Without randomness the circle turns by its step for each particle, starting at 0 degrees on the
// default 32 radius. A step of 400 acts as 40 because 400 mod 360 is 40.
TEST_F(EmitterTest, SteppedCirclesTurnByTheirStep) {
    struct Case {
        const char* step;
        std::vector<float> degrees;  // 360 shows as 0
    };
    for (const Case& c : {Case{"90", {0, 90, 180, 270, 0, 90}}, Case{"400", {0, 40, 80, 120}}}) {
        SCOPED_TRACE(c.step);
        CCParticleEmitter* e = Make("Circle", {{"circle_random", "false"}, {"circle_step", c.step}});
        const std::vector<CCParticle> ps = Emit(e, static_cast<int>(c.degrees.size()));
        const std::vector<float> got = Degrees(ps, false);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.degrees[i], 0.01f) << i;
            EXPECT_NEAR(Length(ps[i].m_vPosition), 32.0f, 1e-3);
        }
        // ResetData keeps the stepping; a copy starts it again.
        e->ResetData();
        // After ResetData the next angle follows on from the count emitted so far. For step 90,
        // six particles give 540 mod 360 = 180. For step 400, four particles give 1600 mod 360 =
        // 160.
        EXPECT_NEAR(Degrees(Emit(e, 1), false)[0], std::fmod(c.degrees.size() * std::atof(c.step), 360.0f), 0.01f);
        CCParticleEmitter* copy = Make("Circle");
        e->CopyAttributesTo(copy);
        EXPECT_NEAR(Degrees(Emit(copy, 1), false)[0], 0.0f, 0.01f);
        technique->DestoryAllEmitter();
    }
}

TEST_F(EmitterTest, CirclePlanesRadiiAndNormal) {
    // With axis_type 1 the ellipse lies in the x-z plane around the position. Every point must
    // keep y at the offset and satisfy x²/100 + z²/25 = 1 for radii 10 and 5.
    CCParticleEmitter* ellipse = Make("Circle", {{"circle_x_radius", "10"}, {"circle_z_radius", "5"},
                                                 {"axis_type", "1"}, {"position", "1 2 3"}});
    for (const CCParticle& p : Emit(ellipse, 100)) {
        const kmVec3 d = Minus(p.m_vPosition, kmVec3{1, 2, 3});
        EXPECT_NEAR(d.y, 0.0f, 1e-5);
        EXPECT_NEAR(d.x * d.x / 100 + d.z * d.z / 25, 1.0f, 1e-4);
    }
    // A normal of (0, 0, 1) turns the x-z circle into the x-y plane. Reaching |y| above 30 on a
    // radius of 32 shows the points go round the plane rather than staying on one axis.
    CCParticleEmitter* tilted = Make("Circle", {{"axis_type", "1"}, {"circle_normal", "0 0 1"}});
    float spreadY = 0;
    for (const CCParticle& p : Emit(tilted, 100)) {
        EXPECT_NEAR(p.m_vPosition.z, 0.0f, 1e-4) << "the x-z circle turned into x-y";
        EXPECT_NEAR(Length(p.m_vPosition), 32.0f, 1e-3);
        spreadY = std::max(spreadY, std::fabs(p.m_vPosition.y));
    }
    EXPECT_GT(spreadY, 30.0f);

    // "circle_radius" sets both radii but cannot be read back itself. A negative x radius is
    // refused and falls back to 32.
    CCParticleEmitter* radii = Make("Circle", {{"circle_radius", "20"}});
    EXPECT_EQ(Get(radii, "circle_x_radius"), "20.0000");
    EXPECT_EQ(Get(radii, "circle_z_radius"), "20.0000");
    EXPECT_EQ(Get(radii, "circle_radius"), "unanswered");
    radii->SetAttribute("circle_x_radius", "-4");
    EXPECT_EQ(Get(radii, "circle_x_radius"), "32.0000");
}

TEST_F(EmitterTest, CircleAutoDirectionPointsOutward) {
    // With automatic direction the particle heads outward from the centre at the velocity. At
    // velocity 2 on the default radius of 32, that direction is position / 32 × 2, which is
    // position / 16.
    CCParticleEmitter* out = Make("Circle", {{"circle_auto_dir", "true"}, {"velocity", "fixed:2"}});
    for (const CCParticle& p : Emit(out, 20)) {
        EXPECT_NEAR(p.m_vDirection.x, p.m_vPosition.x / 16.0f, 1e-4);
        EXPECT_NEAR(p.m_vDirection.y, p.m_vPosition.y / 16.0f, 1e-4);
    }
    // A zero radius places every particle at the centre, where outward has no heading, so the
    // direction comes out as zero.
    CCParticleEmitter* centre = Make("Circle", {{"circle_auto_dir", "true"}, {"circle_radius", "0"}});
    for (const CCParticle& p : Emit(centre, 5)) EXPECT_VEC3_NEAR(p.m_vDirection, 0, 0, 0, 0);
}

TEST_F(EmitterTest, BoxPlacesInsideItsAxes) {
    // A box of size 10 by 0 by 0 spreads particles over x from -5 to 5 around the position, and
    // leaves y and z exactly at the position. lo and hi start at 0, which lies inside that range.
    CCParticleEmitter* flat = Make("Box", {{"size", "10 0 0"}, {"position", "0 1 1"}});
    float lo = 0, hi = 0;
    for (const CCParticle& p : Emit(flat, 200)) {
        EXPECT_EQ(p.m_vPosition.y, 1.0f);
        EXPECT_EQ(p.m_vPosition.z, 1.0f);
        lo = std::min(lo, p.m_vPosition.x);
        hi = std::max(hi, p.m_vPosition.x);
    }
    EXPECT_GE(lo, -5.0f);
    EXPECT_LE(hi, 5.0f);
    EXPECT_GT(hi - lo, 9.0f);
    // Depth follows the box direction.
    CCParticleEmitter* along = Make("Box", {{"size", "0 0 4"}, {"box_dir", "1 0 0"}});
    for (const CCParticle& p : Emit(along, 50)) {
        EXPECT_NEAR(p.m_vPosition.y, 0.0f, 1e-5);
        EXPECT_NEAR(p.m_vPosition.z, 0.0f, 1e-5);
        EXPECT_LE(std::fabs(p.m_vPosition.x), 2.0f);
    }
    // A copy must carry the box direction, otherwise its particles would spread along z instead.
    CCParticleEmitter* copy = Make("Box");
    along->CopyAttributesTo(copy);
    EXPECT_EQ(Get(copy, "box_dir"), "1.0000 0.0000 0.0000");
    for (const CCParticle& p : Emit(copy, 20)) EXPECT_NEAR(p.m_vPosition.y, 0.0f, 1e-5);
}

TEST_F(EmitterTest, SpherePlacesOnItsSurface) {
    // The default sphere radius is 64, so every point lies 64 from the position. With automatic
    // direction, angle 0 and velocity 1, the direction is the unit vector outward.
    CCParticleEmitter* e = Make("Sphere", {{"position", "5 0 0"}, {"sphere_aotu_dir", "true"}, {"angle", "fixed:0"},
                                           {"velocity", "fixed:1"}});
    for (const CCParticle& p : Emit(e, 100)) {
        const kmVec3 out = Minus(p.m_vPosition, kmVec3{5, 0, 0});
        EXPECT_NEAR(Length(out), 64.0f, 1e-3);
        // Auto direction with angle 0: straight outward.
        EXPECT_VEC3_NEAR(p.m_vDirection, out.x / 64, out.y / 64, out.z / 64, 1e-4);
    }
}

// A stepped line advances by the increment, as a distance along line_direction, for each particle.
// A point that reaches or passes the end (1.0 with step 0.25, 1.2 with step 0.3) is still emitted,
// and the next particle starts again one increment from the start.
TEST_F(EmitterTest, SteppedLinesStartOverAtOrPastTheEnd) {
    struct Case {
        const char* increment;
        std::vector<float> xs;
    };
    for (const Case& c : {Case{"0.25", {0.25f, 0.5f, 0.75f, 1.0f, 0.25f}}, Case{"0.3", {0.3f, 0.6f, 0.9f, 1.2f, 0.3f}}}) {
        SCOPED_TRACE(c.increment);
        CCParticleEmitter* e = Make("Line", {{"line_direction", "1 0 0"}, {"is_randomized", "false"},
                                             {"increment", c.increment}});
        const std::vector<CCParticle> ps = Emit(e, static_cast<int>(c.xs.size()));
        for (size_t i = 0; i < ps.size(); ++i) EXPECT_VEC3_NEAR(ps[i].m_vPosition, c.xs[i], 0, 0, 1e-5);
        technique->DestoryEmitter(e);
    }
    // "line_direction" leaves the current point; "start_point" resets it.
    CCParticleEmitter* e = Make("Line", {{"line_direction", "4 0 0"}, {"is_randomized", "false"}, {"increment", "1"}});
    // Two particles, at x = 1 and x = 2, leave the current point at 2. After the direction
    // changes, the next step goes on to 3. A new start point restarts the line, and the first step
    // lands at (0, 1, 0) plus 1 along x.
    Emit(e, 2);
    e->SetAttribute("line_direction", "8 0 0");
    EXPECT_VEC3_NEAR(Emit(e, 1)[0].m_vPosition, 3, 0, 0, 1e-5);
    e->SetAttribute("start_point", "0 1 0");
    EXPECT_VEC3_NEAR(Emit(e, 1)[0].m_vPosition, 1, 1, 0, 1e-5);
    // A line of no length keeps every particle at its start.
    CCParticleEmitter* dot = Make("Line", {{"start_point", "2 2 2"}, {"is_randomized", "false"}});
    for (const CCParticle& p : Emit(dot, 3)) EXPECT_VEC3_NEAR(p.m_vPosition, 2, 2, 2, 0);
}

// u is the fraction along the segment from (1, 1, 0) by (2, 4, 0), taken from x. It must lie in 0
// to 1, and y must fall on the same line at that u.
TEST_F(EmitterTest, RandomLinePointsLieOnTheSegment) {
    CCParticleEmitter* e = Make("Line", {{"start_point", "1 1 0"}, {"line_direction", "2 4 0"}});
    for (const CCParticle& p : Emit(e, 100)) {
        const float u = (p.m_vPosition.x - 1) / 2;
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
        EXPECT_NEAR(p.m_vPosition.y, 1 + 4 * u, 1e-4);
    }
}

TEST_F(EmitterTest, PositionListsInTurnAtRandomAndReplaced) {
    // Each "position" setting appends one point to the list. Taken in turn, the fifth particle
    // wraps to the second point. Reading "position" returns the relative position, which is left
    // at the origin here.
    CCParticleEmitter* turn = Make("Position", {{"pos_random", "false"}, {"position", "1 0 0"},
                                                {"position", "2 0 0"}, {"position", "3 0 0"}});
    std::vector<float> xs;
    for (const CCParticle& p : Emit(turn, 5)) xs.push_back(p.m_vPosition.x);
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 1, 2}));
    EXPECT_EQ(Get(turn, "position"), "0.0000 0.0000 0.0000") << "\"position\" reads the relative position";
    EXPECT_EQ(Get(turn, "pos_random"), "false");

    // A shorter list must not leave the turn pointing past its end.
    turn->SetAttribute("position_list", "7 0 0");
    EXPECT_EQ(Emit(turn, 2)[1].m_vPosition.x, 7.0f);
    turn->SetAttribute("position_list", "1 0 0|2 0 0|3 0 0");
    Emit(turn, 2);
    turn->SetAttribute("position_list", "5 0 0|6 0 0|7 0 0");
    EXPECT_EQ(Emit(turn, 1)[0].m_vPosition.x, 5.0f) << "a new list starts at its first point";
    turn->SetAttribute("position_list", "1 0 0|2 0 0|3 0 0");
    Emit(turn, 2);
    // After two of three points the turn stands at the third. Appending 4 keeps it there, so the
    // next three positions are 3, 4 and then 1 again.
    turn->SetAttribute("position", "4 0 0");  // appending keeps the turn
    xs.clear();
    for (const CCParticle& p : Emit(turn, 3)) xs.push_back(p.m_vPosition.x);
    EXPECT_EQ(xs, (std::vector<float>{3, 4, 1}));

    for (const char* random : {"true", "false"}) {
        // With one point, a random pick and the turn give the same place every time.
        CCParticleEmitter* one = Make("Position", {{"pos_random", random}, {"position", "0 5 0"}});
        for (const CCParticle& p : Emit(one, 5)) EXPECT_VEC3_NEAR(p.m_vPosition, 0, 5, 0, 0);
    }

    // Entries that are empty or only whitespace are dropped. Missing components read as 0, and
    // each kept point is written back followed by "|".
    CCParticleEmitter* listed = Make("Position", {{"position_list", " 1 2 3 |\t|4 5|  |"}});
    EXPECT_EQ(Get(listed, "position_list"), "1.0000 2.0000 3.0000|4.0000 5.0000 0.0000|");
    listed->SetAttribute("position_list", "");
    EXPECT_EQ(Get(listed, "position_list"), "");
    CCParticle untouched;
    untouched.m_vPosition = kmVec3{9, 9, 9};
    listed->InitParticle(&untouched);
    // An empty list places nothing.
    EXPECT_VEC3_NEAR(untouched.m_vPosition, 9, 9, 9, 0);
}

TEST_F(EmitterTest, PointEmitterStartsAtTheRelativePosition) {
    CCParticleEmitter* e = Make("Point", {{"position", "3 -2 1"}});
    for (const CCParticle& p : Emit(e, 5)) EXPECT_VEC3_NEAR(p.m_vPosition, 3, -2, 1, 0);
}

// ----- every shape keeps its settings through saving and copying

TEST_F(EmitterTest, SavingAndCopyingKeepEverySetting) {
    // The common settings give non-default values to every base setting, so saving, reading back
    // and copying each have something to carry.
    const Settings common = {{"name", "n"}, {"direction", "0 0 1"}, {"position", "1 2 3"}, {"cycle_time", "0.5 2"},
                             {"emission_rate", "7"}, {"force_emit", "true"}, {"live_forever", "true"},
                             {"emitted_name", "m"}, {"start_color", "1 0 0 1"}, {"end_color", "0 1 0 0.5"},
                             {"is_cycle", "false"}, {"live_time", "random:1,2"}, {"angle", "fixed:5"},
                             {"width", "curve_linear:0 1|1 2|"}, {"height", "fixed:3"}, {"depth", "fixed:4"},
                             {"velocity", "fixed:9"}};
    const std::vector<const char*> commonNames = {
        "name",      "type",      "emitted_name", "direction",   "position", "cycle_time", "emission_rate",
        "force_emit", "live_forever", "is_cycle", "use_all_size", "start_color", "end_color", "live_time",
        "angle",     "width",     "height",       "depth",       "velocity", "all_xyz"};
    struct Case {
        const char* type;
        Settings own;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"Circle",
         {{"circle_random", "false"}, {"circle_step", "15"}, {"circle_angle", "30"}, {"circle_normal", "1 0 0"},
          {"circle_x_radius", "4"}, {"circle_z_radius", "6"}, {"circle_auto_dir", "true"}, {"axis_type", "0"}},
         {"circle_random", "circle_step", "circle_angle", "circle_normal", "circle_x_radius", "circle_z_radius",
          "circle_auto_dir", "axis_type"}},
        {"Box", {{"size", "1 2 3"}, {"box_dir", "0 1 0"}}, {"size", "box_dir"}},
        {"Sphere", {{"sphere_radius", "9"}, {"sphere_aotu_dir", "true"}}, {"sphere_radius", "sphere_aotu_dir"}},
        {"Line", {{"start_point", "1 1 1"}, {"line_direction", "0 2 0"}, {"is_randomized", "false"},
                  {"increment", "0.25"}},
         {"start_point", "line_direction", "is_randomized", "increment"}},
        {"Point", {{"use_all_size", "true"}, {"all_xyz", "fixed:12"}}, {}},
        // A position emitter's relative position would come back as a list
        // point, so this one keeps it at the origin.
        {"Position", {{"position", "0 0 0"}, {"pos_random", "false"}, {"position_list", "1 0 0|0 2 0|"}},
         {"pos_random", "position_list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Settings settings = common;
        settings.insert(settings.end(), c.own.begin(), c.own.end());
        CCParticleEmitter* original = Make(c.type, settings);
        engine_sdk::TiXmlElement saved("Emitter");
        original->SaveScript(&saved);
        CCParticleEmitter* read = Make(c.type);
        read->ParseScript(&saved);
        CCParticleEmitter* copy = Make(c.type);
        original->CopyAttributesTo(copy);
        std::vector<const char*> names = commonNames;
        names.insert(names.end(), c.names.begin(), c.names.end());
        // use_all_size is read from the emitter itself, not from the case. Only the Point case
        // turns it on.
        const bool allSize = Get(original, "use_all_size") == "true";
        for (const char* name : names) {
            // With one size for all three, the three apart are unused and
            // not saved.
            const bool unsaved = allSize && (!std::strcmp(name, "width") || !std::strcmp(name, "height") ||
                                             !std::strcmp(name, "depth"));
            // Read-back is skipped for the three separate sizes when one size covers all. Copying
            // is still checked for them.
            if (!unsaved) {
                EXPECT_EQ(Get(read, name), Get(original, name)) << "read back: " << name;
            }
            EXPECT_EQ(Get(copy, name), Get(original, name)) << "copied: " << name;
        }
        // The copy is made by the factory for c.type, so its type must still read as that after
        // CopyAttributesTo.
        EXPECT_EQ(Get(copy, "type"), c.type);
        technique->DestoryAllEmitter();
    }
}

// ----- hostile settings

TEST_F(EmitterTest, BadSettingsGiveLogLinesAndSaneParticles) {
    // The log capture stays in place for the whole test, so messages from every case below are
    // kept for the checks at the end.
    LogCapture log;
    const Settings bad = {{"emission_rate", "1e30"}, {"direction", "0 0 0"}, {"angle", "fixed:30"},
                          {"velocity", "nope"},      {"live_time", "fixed:letters"}};
    struct Case {
        const char* type;
        Settings own;
    };
    const Case cases[] = {
        {"Circle", {{"axis_type", "7"}, {"circle_step", "x"}, {"circle_normal", "0 0 0"}, {"circle_radius", "-1"}}},
        {"Box", {{"box_dir", "0 0 0"}, {"size", "q"}}},
        {"Sphere", {{"sphere_radius", "abc"}}},
        {"Line", {{"line_direction", "0 0 0"}, {"increment", "z"}, {"is_randomized", "false"}}},
        {"Position", {{"position_list", "|||"}, {"pos_random", "false"}}},
        {"Position", {{"position_list", "a b c|"}}},
        {"Point", {{"cycle_time", "nan nan"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Settings settings = bad;
        settings.insert(settings.end(), c.own.begin(), c.own.end());
        // Each shape gets the bad common settings plus its own bad values. It must then produce
        // counts and twenty particles whose positions, directions, live times and widths are all
        // finite.
        CCParticleEmitter* e = Make(c.type, settings);
        e->GetEmissionCount(0.5f);
        for (const CCParticle& p : Emit(e, 20)) {
            for (float v : {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, p.m_vDirection.x, p.m_vDirection.y,
                            p.m_vDirection.z, p.m_fTimeToLive, p.m_fWidth})
                EXPECT_TRUE(std::isfinite(v));
        }
        technique->DestoryAllEmitter();
    }
    EXPECT_TRUE(log.Contains("emission rate \"1e30\""));
    EXPECT_TRUE(log.Contains("axis_type 7"));
    EXPECT_TRUE(log.Contains("box_dir"));
    EXPECT_TRUE(log.Contains("\"abc\" for \"sphere_radius\" holds no number"));
    // A zero box direction is replaced, and reads back as (0, 0, 1).
    CCParticleEmitter* box = Make("Box", {{"box_dir", "0 0 0"}});
    EXPECT_EQ(Get(box, "box_dir"), "0.0000 0.0000 1.0000");
}

// ----- the rate over long random runs

TEST(EmitterRate, Random) {
    // This test sets up its own effect and technique with no fixture, and releases and purges them
    // itself at the end.
    CCMyParticleSystem* effect = new CCMyParticleSystem("rate");
    effect->SetIsTemplate(true);
    CCParticleTechnique* technique = effect->CreateTechnique();
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int run = 0; run < 40; ++run) {
        // The cycle lies between 0.05 and 2.05 s, the window is ordered inside it, and the rate
        // runs from 1 to 501.
        const float cycle = 0.05f + 2.0f * unit(rng);
        effect->SetCycleTotalTime(cycle);
        float start = cycle * unit(rng);
        float end = cycle * unit(rng);
        if (start > end) std::swap(start, end);
        const float rate = 1.0f + 500.0f * unit(rng);
        // Now and then a frame far longer than the cycle.
        const bool longFrames = run % 5 == 4;
        CCParticleEmitter* e = technique->CreateEmitter("Point");
        e->SetCycleTime(start, end);
        e->SetEmissionRate(rate);

        double counted = 0;  // seconds of frames ending inside the window
        long emitted = 0;
        float clock = 0;
        float total = 0;
        // Frames run until their total reaches ten cycles. The long frames add one to three whole
        // cycles, which the model below drops.
        while (total < 10 * cycle) {
            float dt = 0.001f + 0.099f * unit(rng);
            if (longFrames && unit(rng) < 0.1f) dt += cycle * std::floor(1 + 3 * unit(rng));
            total += dt;
            emitted += e->GetEmissionCount(dt);
            // The model follows the emitter: whole cycles in a frame count for nothing, and only
            // the remainder moves the clock.
            const float left = dt - std::trunc(dt / cycle) * cycle;
            clock += left;
            // The frame's remainder counts when the clock ends inside the window. A clock that
            // goes past the cycle restarts at 0 and drops the overshoot, as the 0.5-1 window case
            // above expects.
            if (start <= clock && clock <= end) counted += left;
            if (clock > cycle) clock = 0;
        }
        SCOPED_TRACE(testing::Message() << "cycle " << cycle << " window " << start << "-" << end << " rate " << rate);
        // Fractions are carried from frame to frame, so the total emitted should fall within one
        // of the rate times the counted seconds, rounded down.
        EXPECT_NEAR(static_cast<double>(emitted), std::floor(rate * counted), 1.0);
        technique->DestoryEmitter(e);
    }
    effect->release();
    CCParticleDataManager::PurgeParticleDataMgr();
}

}  // namespace
}  // namespace test
}  // namespace kite
