// The technique: pools that grow to the quota and never allocate again,
// emission shared out when there is not room for every emitter, expiry with
// fade-out and immortal particles, affectors in weight order, emitted
// emitters and their copies, world-space emission, saving, and quotas from
// hostile scripts. TechniquePools.Random drives one technique through a
// seeded run of everything at once and checks the list invariants (and the
// allocation count) after every step.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleAffector.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleRenderer.h"
#include "tests/kite/particle_system/fx_fixture.h"
#include "tests/support/log_capture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hook installer, declared by hand; it returns nonzero once the pair of
// hooks is installed, and the malloc hook then runs on every allocation made in the process.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace kite {
namespace test {
namespace {

// Counts the allocations of the thread that turned counting on: threads an
// earlier case of the suite started may allocate meanwhile.
thread_local bool g_counting = false;
// Atomic because the malloc hook runs on whichever thread allocates; relaxed order is enough,
// since the total is only read back on the thread that did the counting.
std::atomic<long> g_allocations{0};

#if defined(__SANITIZE_ADDRESS__)
// Reads the allocating thread's own g_counting, so allocations made on other threads are never
// added.
void OnMalloc(const volatile void*, size_t) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
// Frees are not counted: the check is only that steady frames allocate nothing.
void OnFree(const volatile void*) {}
#endif

// True when allocations can be counted (the sanitizer build).
bool CountingSupported() {
#if defined(__SANITIZE_ADDRESS__)
    // A function-local static, so the hooks are installed once, on the first call, and later calls
    // return the cached result.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    return installed;
#else
    // Without the sanitizer the random test still checks the lists but skips the allocation total.
    return false;
#endif
}

// Builds a template from a script, copies it into a running instance, and lets tests reach the
// TestEmitter and TestRenderer fields directly to steer each frame.
class TechniqueTest : public FxTest {
protected:
    // An instance without scene of a one-technique effect.
    CCParticleTechnique* Make(const std::string& body, const char* root = "<ParticleSystem>") {
        // A fresh name on every call, so cases built in one loop each get their own template.
        const std::string name = "t" + std::to_string(m_count++);
        // The root tag is opened by the caller's string and closed here, so a caller passing its
        // own root must leave it unclosed.
        CCMyParticleSystem* tmpl = Template(name, root + body + "</ParticleSystem>");
        EXPECT_NE(tmpl, nullptr);
        // EXPECT rather than ASSERT because the helper returns a value; the failure is recorded
        // and null is returned.
        if (!tmpl) return nullptr;
        // The instance, not the template, is what gets updated; effect keeps the most recent one
        // so a test can place and update the whole effect.
        effect = CCMyParticleSystem::CopyData(tmpl, nullptr);
        return effect->GetTechnique(0);
    }
    // The index follows script order: tests rely on declared emitters 0, 1, 2 being the first
    // three.
    static TestEmitter* Emitter(CCParticleTechnique* t, unsigned i) {
        return static_cast<TestEmitter*>(t->GetEmitter(i));
    }
    static TestRenderer* Renderer(CCParticleTechnique* t) { return static_cast<TestRenderer*>(t->GetRender()); }

    // Overwritten by each Make, so it always holds the instance behind the technique last
    // returned.
    CCMyParticleSystem* effect = nullptr;
    int m_count = 0;
};

TEST_F(TechniqueTest, QuotaZeroStopsAfterPreparing) {
    // A static switch: it is turned back off at the end, and EXPECT failures do not abort the
    // body, so the reset is always reached.
    TestRenderer::Recording() = true;
    CCParticleTechnique* t = Make(Technique("<particle_quota>0</particle_quota>", "<count>3</count>"));
    t->Update(0.016f);
    EXPECT_TRUE(t->GetParticlePool().empty());
    EXPECT_EQ(t->GetActiveNum(), 0u);
    EXPECT_EQ(Emitter(t, 0)->GetLastCreateCount(), 0u) << "not asked";
    EXPECT_TRUE(Renderer(t)->m_frames.empty());
    // Even a quota of zero records the frame time before stopping.
    EXPECT_FLOAT_EQ(t->GetLastFrameTime(), 0.016f);
    TestRenderer::Recording() = false;
}

TEST_F(TechniqueTest, EmissionIsSharedWhenRoomIsShortAndSpreadAlongTheFrame) {
    CCParticleTechnique* t = Make(
        "<Technique><particle_quota>10</particle_quota><render type=\"TestRenderer\"/>"
        "<Emitter type=\"TestEmitter\"><count>4</count><life>10</life></Emitter>"
        "<Emitter type=\"TestEmitter\"><dir>0 1 0</dir><life>10</life></Emitter></Technique>");
    t->Update(0.1f);
    ASSERT_EQ(t->GetActiveNum(), 4u);
    // The quota is 10 and 4 particles are alive, so there is room for 6 while the two emitters now
    // want 6 + 2 = 8.
    Emitter(t, 0)->m_nCount = 6;
    Emitter(t, 1)->m_nCount = 2;
    t->Update(0.4f);
    // Room 6 of 8 wanted: 6 x 0.75 = 4.5 and 2 x 0.75 = 1.5, truncated.
    ASSERT_EQ(t->GetActiveNum(), 9u);
    // Order in the active list: the four old particles, then emitter 0's four new ones, then
    // emitter 1's one.
    std::vector<CCParticle*> active(t->GetActiveParticles().begin(), t->GetActiveParticles().end());
    // Consecutive new particles differ by 1.1 in x, the 0.0 to 0.3 terms being the steps along the
    // frame, and each includes the full 0.4 s of movement.
    const float expectedX[] = {4 + 0.0f + 0.4f, 5 + 0.1f + 0.4f, 6 + 0.2f + 0.4f, 7 + 0.3f + 0.4f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(active[4 + k]->m_vPosition.x, expectedX[k], 1e-5) << "offset step x " << k;
        EXPECT_EQ(active[4 + k]->m_pEmitter, t->GetEmitter(0));
    }
    EXPECT_NEAR(active[8]->m_vPosition.y, 0.4f, 1e-5) << "the second emitter's one particle at offset 0";
    EXPECT_EQ(active[8]->m_pEmitter, t->GetEmitter(1));
}

TEST_F(TechniqueTest, ExpiryHonoursFadeOutAndImmortals) {
    struct Case {
        const char* name;
        const char* render;
        const char* emitter;
        unsigned active, expired;
        float ttl;
    };
    // Life 0.01 is shorter than one 0.016 frame. With a 0.1 fade the particle stays alive at 0.01
    // - 0.016 = -0.006; an immortal one is restarted at its full life of 0.01.
    const Case cases[] = {
        {"expires", "", "", 0, 1, 0},
        {"held by the fade", "<fade>0.1</fade>", "", 1, 0, 0.01f - 0.016f},
        {"immortal restarts", "", "<live_forever>true</live_forever>", 1, 0, 0.01f},
    };
    for (const Case& c : cases) {
        CCParticleTechnique* t = Make(std::string("<Technique><render type=\"TestRenderer\">") + c.render +
                                      "</render><Emitter type=\"TestEmitter\"><count>1</count><life>0.01</life>" +
                                      c.emitter + "</Emitter></Technique>");
        t->Update(0.016f);
        ASSERT_EQ(t->GetActiveNum(), 1u) << c.name;
        // Stops further emission, so the second update only ages the one particle.
        Emitter(t, 0)->m_nCount = 0;
        t->Update(0.016f);
        EXPECT_EQ(t->GetActiveNum(), c.active) << c.name;
        EXPECT_EQ(Renderer(t)->m_nExpired, c.expired) << c.name;
        // Every pooled particle is either free or active, whichever case was taken.
        EXPECT_EQ(t->GetFreeParticles().size() + t->GetActiveNum(), t->GetParticlePool().size()) << c.name;
        if (c.active) {
            EXPECT_NEAR(t->GetActiveParticles().front()->m_fTimeToLive, c.ttl, 1e-6) << c.name;
        }
    }
}

TEST_F(TechniqueTest, AffectorsRunInWeightOrderNewestFirstAmongEquals) {
    TestAffector::Journaling() = true;
    TestAffector::Journal().clear();
    CCParticleTechnique* t = Make(Technique(
        "<Affector type=\"TestAffector\"><name>D</name><weight>2</weight></Affector>"
        "<Affector type=\"TestAffector\"><name>A</name></Affector>"
        "<Affector type=\"TestAffector\"><name>B</name></Affector>"
        "<Affector type=\"TestAffector\"><name>C</name></Affector>"
        "<Affector type=\"TestAffector\"><name>E</name><weight>1</weight></Affector>"));
    t->Update(0.016f);
    // A, B and C have no weight and run before E (1) and D (2); among those three the last
    // declared, C, runs first.
    EXPECT_EQ(TestAffector::Journal(),
              (std::vector<std::string>{"C.init", "B.init", "A.init", "E.init", "D.init", "C.process", "B.process",
                                        "A.process", "E.process", "D.process"}))
        << "the copy keeps the template's order; new particles meet every affector";
    // Index 0 is the first affector in run order, so C sits there.
    EXPECT_EQ(t->GetAffector("c"), t->GetAffector(0u)) << "found without regard to case";
    EXPECT_FALSE(t->DestoryAffector(std::string("c"))) << "destroyed by exact name only";
    EXPECT_TRUE(t->DestoryAffector(std::string("C")));
    // Five affectors were declared and one was removed.
    EXPECT_EQ(t->GetNumAffector(), 4u);
    TestAffector::Journaling() = false;
}

TEST_F(TechniqueTest, EmittedEmittersShareTheirQuotaAndFly) {
    // The copy quota of 10 is shared by three emitted names: 10 / 3 truncates to 3 copies each, 9
    // in all, made up front.
    CCParticleTechnique* t = Make(
        "<Technique><emitter_quota>10</emitter_quota><render type=\"TestRenderer\"/>"
        "<Emitter type=\"TestEmitter\"><emitted_name>x</emitted_name><count>1</count></Emitter>"
        "<Emitter type=\"TestEmitter\"><emitted_name>y</emitted_name></Emitter>"
        "<Emitter type=\"TestEmitter\"><emitted_name>z</emitted_name></Emitter>"
        "<Emitter type=\"TestEmitter\"><name>x</name><count>2</count><life>0.5</life></Emitter>"
        "<Emitter type=\"TestEmitter\"><name>y</name></Emitter>"
        "<Emitter type=\"TestEmitter\"><name>z</name></Emitter></Technique>");
    t->Update(0.1f);
    for (const auto& entry : t->GetEmittedPool()) EXPECT_EQ(entry.second.size(), 3u) << entry.first;
    EXPECT_EQ(t->GetEmittedPool().size(), 3u);
    // The three named emitters are marked as emitted and do not emit on their own.
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(Emitter(t, i)->IsEmitted(), i >= 3) << i;
    // Only the source of x has a count, so one copy goes live per update.
    ASSERT_EQ(t->GetActiveEmitted().size(), 1u);
    CCParticle* copy = t->GetActiveEmitted().front();
    EXPECT_EQ(copy->m_nParticleType, CCParticle::PT_EMITTER);
    EXPECT_NEAR(static_cast<CCParticleEmitter*>(copy)->GetRelativePosition().x, 0.1f, 1e-6)
        << "the copy's emitting position follows it";
    t->Update(0.1f);
    EXPECT_EQ(t->GetActiveEmitted().size(), 2u);
    // Copies are also particles, so they count as active alongside what they emit.
    EXPECT_EQ(t->GetActiveNum(), 4u) << "two copies and the first copy's two particles";
    size_t copies = 0;
    for (const auto& entry : t->GetEmittedPool()) copies += entry.second.size();
    EXPECT_EQ(copies, 9u) << "does not grow further";
}

TEST_F(TechniqueTest, WorldSpaceParticlesStartThroughTheDerivedMatrix) {
    // The technique is offset by (1, 2, 3) and turned 90 degrees about z, in world space.
    CCParticleTechnique* t = Make(Technique(
        "<is_local>false</is_local><tech_pos>1 2 3</tech_pos><tech_axis>0 0 1</tech_axis><tech_angle>90</tech_angle>"));
    effect->setPosition(10, 20, 0);
    // The whole effect is updated, so its position feeds the derived matrix.
    effect->update(0.5f);
    ASSERT_EQ(t->GetActiveNum(), 1u);
    const CCParticle* p = t->GetActiveParticles().front();
    // The start is the effect position plus the unturned offset, (11, 22, 3); half a second along
    // the turned direction adds 0.5 to y only.
    EXPECT_NEAR(p->m_vPosition.x, 11.0f, 1e-3);
    EXPECT_NEAR(p->m_vPosition.y, 22.5f, 1e-3) << "direction (1, 0, 0) turned to (0, 1, 0)";
    EXPECT_NEAR(p->m_vPosition.z, 3.0f, 1e-3);
}

TEST_F(TechniqueTest, SavingWritesOnlyWhatDiffersFromDefaults) {
    struct Case {
        const char* settings;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {"", {"render", "Emitter"}},
        {"<tech_enable>false</tech_enable>", {"render", "Emitter"}},
        {"<name>n</name><particle_quota>7</particle_quota><is_local>false</is_local><diff_group_id>2</diff_group_id>",
         {"name", "particle_quota", "diff_group_id", "is_local", "render", "Emitter"}},
    };
    for (const Case& c : cases) {
        // Children come out in a fixed order, not the script's: diff_group_id is written before
        // is_local.
        CCParticleTechnique* t = Make(Technique(c.settings, ""));
        // A lone element with no document around it; SaveScript only appends children to it.
        engine_sdk::TiXmlElement element("Technique");
        t->SaveScript(&element);
        std::vector<std::string> children;
        for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
            children.push_back(child->Value());
        EXPECT_EQ(children, c.children) << c.settings;
    }
}

TEST_F(TechniqueTest, HostileQuotasAreRefusedAndKept) {
    struct Case {
        const char* name;
        const char* text;
        unsigned long kept;
    };
    const Case cases[] = {
        {"particle_quota", "-5", 50}, {"particle_quota", "70000", 50}, {"particle_quota", "12", 12},
        {"emitter_quota", "-1", 0},   {"emitter_quota", "abc", 0},    {"emitter_quota", "4", 4},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case sees only its own log lines.
        LogCapture log;
        CCParticleTechnique* t = Make(Technique(std::string("<") + c.name + ">" + c.text + "</" + c.name + ">"));
        const unsigned long quota =
            std::string(c.name) == "particle_quota" ? t->GetVisualParticleQuota() : t->GetEmittedEmitterQuota();
        EXPECT_EQ(quota, c.kept) << c.name << " " << c.text;
        // Negative and oversized values are logged and refused, keeping the default (50 or 0).
        // "abc" also yields 0, but without a log line.
        const bool refused = c.text[0] == '-' || std::string(c.text) == "70000";
        EXPECT_EQ(log.Contains(c.name), refused) << c.name << " " << c.text;
        t->Update(0.016f);
        // The pool stays within the default 50, whichever quota case was run.
        EXPECT_LE(t->GetParticlePool().size(), 50u);
    }
}

// Every pooled particle is in exactly one list, and so is every copy.
void CheckLists(CCParticleTechnique* t, const std::string& step) {
    // Counts every appearance across the active, free and free-copy lists.
    std::map<const CCParticle*, int> seen;
    for (CCParticle* p : t->GetActiveParticles()) ++seen[p];
    for (CCParticle* p : t->GetFreeParticles()) ++seen[p];
    for (const auto& entry : t->GetFreeEmitted())
        for (CCParticle* p : entry.second) ++seen[p];
    size_t visualActive = 0;
    // The active list mixes visual particles with live emitter copies; only the visual ones are
    // set against the pool.
    for (CCParticle* p : t->GetActiveParticles()) visualActive += p->m_nParticleType == CCParticle::PT_VISUAL;
    for (CCParticle* p : t->GetParticlePool()) ASSERT_EQ(seen[p], 1) << step;
    ASSERT_EQ(t->GetFreeParticles().size() + visualActive, t->GetParticlePool().size()) << step;
    std::set<const CCParticle*> activeEmitted(t->GetActiveEmitted().begin(), t->GetActiveEmitted().end());
    // Equal sizes mean no copy appears twice in the active-emitted list.
    ASSERT_EQ(activeEmitted.size(), t->GetActiveEmitted().size()) << step;
    for (const auto& entry : t->GetEmittedPool()) {
        for (CCParticleEmitter* copy : entry.second) {
            // Each copy is either active or free for its name, never both or neither.
            ASSERT_EQ(seen[copy], 1) << step;
            bool active = false;
            for (CCParticle* p : t->GetActiveParticles()) active = active || p == copy;
            // A copy is in the active particle list exactly when it is in the active-emitted list.
            ASSERT_EQ(active, activeEmitted.count(copy) == 1) << step << ": active copies are in both lists";
        }
    }
}

TEST_F(TechniqueTest, TechniquePoolsRandom) {
    // Installs the hooks on the first call, before any counted frame.
    const bool counting = CountingSupported();
    CCParticleTechnique* t = Make(
        "<Technique><particle_quota>20</particle_quota><emitter_quota>6</emitter_quota>"
        "<render type=\"TestRenderer\"/>"
        "<Emitter type=\"TestEmitter\"><count>3</count><life>0.2</life></Emitter>"
        "<Emitter type=\"TestEmitter\"><emitted_name>spark</emitted_name><count>1</count><life>0.3</life></Emitter>"
        "<Emitter type=\"TestEmitter\"><emitted_name>ember</emitted_name><count>1</count><life>0.1</life></Emitter>"
        "<Emitter type=\"TestEmitter\"><name>spark</name><count>2</count><life>0.05</life></Emitter>"
        "<Emitter type=\"TestEmitter\"><name>ember</name><count>1</count><life>0.08</life></Emitter>"
        "<Affector type=\"TestAffector\"/></Technique>");
    // A fixed seed, so every run makes the same 3000 steps.
    std::mt19937 random(20261212);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    t->Update(0.016f);
    long steadyAllocations = 0;
    int steadyFrames = 0;
    for (int step = 0; step < 3000; ++step) {
        // There is a 5% chance each of growing the quota, toggling emitted copies and switching
        // the fade, and a 3% chance of a reset; the other steps only change emission counts.
        const int action = uniform(0, 99);
        bool grew = false;
        if (action < 5) {
            // Growing the quota lets the pool allocate, so that frame is left out of the steady
            // total.
            t->SetVisualParticleQuota(t->GetVisualParticleQuota() + uniform(1, 5));
            grew = true;
        } else if (action < 10) {
            t->SetStopEmitted(!t->IsStopEmitted());
        } else if (action < 15) {
            Renderer(t)->m_fFade = uniform(0, 1) ? 0.05f : 0.0f;
        } else if (action < 18) {
            t->ResetData();
        }
        // Only the first three emitters are changed; the named spark and ember keep their script
        // counts.
        for (unsigned i = 0; i < 3; ++i) Emitter(t, i)->m_nCount = static_cast<unsigned short>(uniform(0, 8));
        // Frame time is from 0.001 to 0.1 s.
        const float dt = uniform(1, 100) / 1000.0f;
        g_allocations = 0;
        // Counting is on only around Update, so the setup and CheckLists' own maps and sets are
        // not counted.
        g_counting = counting;
        t->Update(dt);
        g_counting = false;
        if (!grew) {
            steadyAllocations += g_allocations.load();
            ++steadyFrames;
        }
        CheckLists(t, "step " + std::to_string(step));
        // An ASSERT in CheckLists only returns from that helper, so the loop checks for a fatal
        // failure and stops here.
        if (HasFatalFailure()) return;
    }
    // About 95% of the 3000 steps leave the quota alone, roughly 2850, so 2000 is a loose floor.
    EXPECT_GT(steadyFrames, 2000);
    if (counting) {
        EXPECT_EQ(steadyAllocations, 0) << "no allocation per frame once pools are full";
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
