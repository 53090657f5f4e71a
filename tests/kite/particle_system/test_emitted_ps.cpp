// The emitted-system renderer in the effect tests' world (director, game
// scene, resource service over the fixtures, the test emitter and renderer),
// without GL: the carried effects are made of the test types, and the
// carrying techniques' particles are records the test hands to Draw.
//  - the pool: the quota cut to 20, made hidden and disabled in render group
//    11, grown but never shrunk, nothing for templates;
//  - lending in list order, the loop stopping when all are lent, an effect
//    coming back hidden at expiry and going out again from time 0; no GL
//    call of its own;
//  - placement: the technique's turn and scale at the particle, in local
//    and world space, held against the carried effect's own update;
//  - names: the carrying effect's own, empty and unknown ones, a change of
//    name taking the old effects out of the scene;
//  - effects carrying each other: cached pairs, chains deeper than three and
//    a pair whose second script arrives late all stop with their log line.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/particle_system/CCEmittedPSParticleRenderer.h"
#include "kite/particle_system/CCParticle.h"
#include "tests/kite/particle_system/fx_fixture.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

const float kQuarterTurn = 1.5707963f;

class EmittedPSTest : public FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        ASSERT_NE(Template("child", "<ParticleSystem>" + Technique("") + "</ParticleSystem>"), nullptr);
    }
    // A template of one technique whose particles carry `carried`.
    void Carrier(const std::string& name, const std::string& carried, int quota) {
        const std::string xml = "<ParticleSystem><Technique><particle_quota>" + std::to_string(quota) +
                                "</particle_quota><render type=\"EmittedPS\"><ps_template>" + carried +
                                "</ps_template></render><Emitter type=\"TestEmitter\"><count>0</count></Emitter>"
                                "</Technique></ParticleSystem>";
        ASSERT_NE(Template(name, xml), nullptr);
    }
    static CCEmittedPSParticleRenderer* Renderer(CCMyParticleSystem* effect) {
        return dynamic_cast<CCEmittedPSParticleRenderer*>(effect->GetTechnique(0)->GetRender());
    }
    // An instance in the scene that does not run by itself.
    CCMyParticleSystem* Instance(const std::string& name) {
        CCMyParticleSystem* effect = CCMyParticleSystem::Create(name, scene);
        effect->SetEnabled(false);
        return effect;
    }
    CCParticle* Particle(float x = 0, float y = 0, float z = 0) {
        m_particles.emplace_back(new CCParticle());
        CCParticle* p = m_particles.back().get();
        p->m_nParticleType = CCParticle::PT_VISUAL;
        p->m_vPosition = kmVec3{x, y, z};
        p->m_nRendererSlot = -1;
        return p;
    }
    // Ticks until no script request is left. A millisecond a tick: cached
    // templates expire after ten seconds of engine time unused, and these
    // tests need theirs.
    void WaitForScripts() {
        for (int i = 0; i < 5000 && ParticleSystemLoader::LiveCount() > 0; ++i) {
            usleep(2000);
            Tick(0.001);
        }
        ASSERT_EQ(ParticleSystemLoader::LiveCount(), 0);
    }
    // The templates carried at each depth below `effect`, one path down.
    static std::vector<std::string> CarriedChain(CCMyParticleSystem* effect) {
        std::vector<std::string> chain;
        for (CCEmittedPSParticleRenderer* r = Renderer(effect); r && !r->GetSystems().empty();
             r = Renderer(r->GetSystems()[0])) {
            chain.push_back(r->GetSystems()[0]->GetTemplateName());
            if (r->GetSystems()[0]->GetNumTechniques() == 0) break;
        }
        return chain;
    }

    std::vector<std::unique_ptr<CCParticle>> m_particles;
};

// ----- the pool

TEST_F(EmittedPSTest, ThePoolIsTheQuotaCutTo20MadeHiddenInGroup11) {
    struct Case {
        int quota;
        size_t pool;
    };
    for (const Case& c : {Case{50, 20}, Case{3, 3}}) {
        SCOPED_TRACE(c.quota);
        const std::string name = "carrier" + std::to_string(c.quota);
        Carrier(name, "child", c.quota);
        CCEmittedPSParticleRenderer* model = Renderer(manager->GetTemplate(name));
        EXPECT_EQ(model->GetPSTemplate(), "child") << "a template keeps the name";
        EXPECT_TRUE(model->GetSystems().empty()) << "and makes nothing";
        EXPECT_FALSE(model->CanRender());

        CCMyParticleSystem* effect = Instance(name);
        CCEmittedPSParticleRenderer* renderer = Renderer(effect);
        EXPECT_TRUE(renderer->CanRender());
        ASSERT_EQ(renderer->GetSystems().size(), c.pool);
        for (CCMyParticleSystem* carried : renderer->GetSystems()) {
            EXPECT_EQ(carried->GetTemplateName(), "child");
            EXPECT_FALSE(carried->isVisible());
            EXPECT_FALSE(carried->IsEnabled());
            EXPECT_EQ(carried->getParent(), scene->getRenderGroup(11));
        }
        EXPECT_EQ(Attribute(effect, "emitted_ps_list"), "child|");
    }
    CCEmittedPSParticleRenderer* renderer = Renderer(Instance("carrier3"));
    CCParticleTechnique* technique = renderer->GetParent();
    technique->SetVisualParticleQuota(2);
    EXPECT_EQ(renderer->GetSystems().size(), 3u) << "never shrinks";
    technique->SetVisualParticleQuota(30);
    EXPECT_EQ(renderer->GetSystems().size(), 20u);
}

// ----- lending

TEST_F(EmittedPSTest, ParticlesBorrowInListOrderAndEffectsComeBackAtExpiry) {
    Carrier("carrier", "child", 3);
    CCEmittedPSParticleRenderer* renderer = Renderer(Instance("carrier"));
    const std::vector<CCMyParticleSystem*>& systems = renderer->GetSystems();
    ASSERT_EQ(systems.size(), 3u);
    CCParticle emitter;
    emitter.m_nParticleType = CCParticle::PT_EMITTER;
    emitter.m_nRendererSlot = -1;
    CCParticle* a = Particle(1);
    CCParticle* b = Particle(2);
    CCParticle* c = Particle(3);
    CCParticle* d = Particle(4);
    std::list<CCParticle*> list = {&emitter, a, b, c, d};
    ResetGLCallCounts();
    renderer->Draw(list);
    EXPECT_EQ(GLCallTotal(), 0u) << "the carried effects draw themselves";
    EXPECT_EQ(emitter.m_nRendererSlot, -1);
    EXPECT_EQ(a->m_nRendererSlot, 0);
    EXPECT_EQ(b->m_nRendererSlot, 1);
    EXPECT_EQ(c->m_nRendererSlot, 2);
    EXPECT_EQ(d->m_nRendererSlot, -1) << "all lent";
    for (CCMyParticleSystem* carried : systems) {
        EXPECT_TRUE(carried->isVisible());
        EXPECT_TRUE(carried->IsEnabled());
    }
    EXPECT_FLOAT_EQ(systems[2]->GetWorldMatrix().mat[12], 3.0f);

    // D finds nothing and stops the walk: C, after it, is not placed.
    for (int i = 0; i < 5; ++i) Tick();
    ASSERT_GT(systems[1]->GetSinceStartTime(), 0.0f) << "lent effects run on their own schedule";
    c->m_vPosition.x = 30;
    list = {a, d, c};
    renderer->Draw(list);
    EXPECT_EQ(d->m_nRendererSlot, -1);
    EXPECT_FLOAT_EQ(systems[2]->GetWorldMatrix().mat[12], 3.0f);

    renderer->ParticleExpired(b);
    EXPECT_EQ(b->m_nRendererSlot, -1);
    EXPECT_FALSE(systems[1]->isVisible());
    EXPECT_FALSE(systems[1]->IsEnabled());
    renderer->Draw(list);
    EXPECT_EQ(d->m_nRendererSlot, 1) << "the effect B gave back";
    EXPECT_TRUE(systems[1]->isVisible());
    EXPECT_FLOAT_EQ(systems[1]->GetSinceStartTime(), 0.0f) << "restarting at time 0";
    EXPECT_FLOAT_EQ(systems[2]->GetWorldMatrix().mat[12], 30.0f);

    renderer->ResetData();
    for (CCMyParticleSystem* carried : systems) {
        EXPECT_FALSE(carried->isVisible());
        EXPECT_FALSE(carried->IsEnabled());
    }
}

// ----- placement

TEST_F(EmittedPSTest, CarriedEffectsTakeTheTechniquesTurnAndScaleAtTheirParticles) {
    Carrier("carrier", "child", 1);
    CCMyParticleSystem* effect = Instance("carrier");
    CCEmittedPSParticleRenderer* renderer = Renderer(effect);
    CCParticleTechnique* technique = effect->GetTechnique(0);
    CCMyParticleSystem* carried = renderer->GetSystems()[0];
    auto place = [&](float turn, float scale) {
        effect->setPosition(10, 5, 0);
        effect->SetZRotation(turn);
        effect->SetParticleSystemScale(scale, scale, 1);
        effect->_updateFromParent(false);
        technique->Update(0.0f);
    };
    struct Case {
        bool local;
        float turn, scale;
        float m0, m1, m4, m5;  // the turned and scaled axes
        float x, y;            // where the carried effect stands
    };
    // The particle stands at (3, 0, 0) throughout.
    const Case cases[] = {
        // Local: the position goes through the technique's transform.
        {true, kQuarterTurn, 2, 0, 2, -2, 0, 10, 11},
        {true, 0, 1, 1, 0, 0, 1, 13, 5},
        // World: the position is the world's; moving the effect after the
        // emission turns and scales the carried effect but leaves it there.
        {false, kQuarterTurn, 2, 0, 2, -2, 0, 3, 0},
        {false, 0, 1, 1, 0, 0, 1, 3, 0},
    };
    CCParticle* p = Particle(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local ? "local" : "world") + " turn " + std::to_string(c.turn));
        technique->NotityLocalSpace(c.local);
        place(c.turn, c.scale);
        std::list<CCParticle*> list = {p};
        renderer->Draw(list);
        for (int pass = 0; pass < 2; ++pass) {
            const kmMat4& m = carried->GetWorldMatrix();
            EXPECT_NEAR(m.mat[0], c.m0, 1e-4);
            EXPECT_NEAR(m.mat[1], c.m1, 1e-4);
            EXPECT_NEAR(m.mat[4], c.m4, 1e-4);
            EXPECT_NEAR(m.mat[5], c.m5, 1e-4);
            EXPECT_NEAR(m.mat[12], c.x, 1e-4);
            EXPECT_NEAR(m.mat[13], c.y, 1e-4);
            // The carried effect's own update keeps the transform it was
            // given.
            Tick();
        }
    }
}

// ----- names

TEST_F(EmittedPSTest, AnEffectNeverCarriesItselfAndBadNamesCarryNothing) {
    Carrier("selfish", "selfish", 3);
    CCEmittedPSParticleRenderer* renderer = Renderer(Instance("selfish"));
    EXPECT_EQ(renderer->GetPSTemplate(), "") << "its own name is ignored";
    EXPECT_FALSE(renderer->CanRender());
    EXPECT_TRUE(renderer->GetSystems().empty());
    std::list<CCParticle*> list = {Particle()};
    renderer->Draw(list);
    EXPECT_EQ(list.front()->m_nRendererSlot, -1);

    // An unknown name: effects whose script never comes, lent all the same
    // (to a particle of the technique's own, emitted by hand).
    renderer->SetPSTemplate("nowhere");
    ASSERT_EQ(renderer->GetSystems().size(), 3u);
    WaitForScripts();
    CCParticleTechnique* technique = renderer->GetParent();
    static_cast<TestEmitter*>(technique->GetEmitter(0u))->m_nCount = 1;
    technique->Update(0.016f);
    static_cast<TestEmitter*>(technique->GetEmitter(0u))->m_nCount = 0;
    list = technique->GetActiveParticles();
    ASSERT_EQ(list.size(), 1u);
    renderer->Draw(technique->GetActiveParticles());
    EXPECT_EQ(list.front()->m_nRendererSlot, 0);
    for (int i = 0; i < 3; ++i) Tick();

    // Another name: the old effects leave the scene hidden and disabled, and
    // the particle borrows one of the new.
    CCMyParticleSystem* old = renderer->GetSystems()[0];
    old->retain();
    renderer->SetPSTemplate("child");
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_FALSE(old->isVisible());
    EXPECT_FALSE(old->IsEnabled());
    EXPECT_EQ(old->retainCount(), 1u) << "nobody else holds it";
    old->release();
    EXPECT_EQ(list.front()->m_nRendererSlot, -1) << "it would hold an effect that never runs";
    renderer->Draw(technique->GetActiveParticles());
    ASSERT_EQ(list.front()->m_nRendererSlot, 0);
    EXPECT_EQ(renderer->GetSystems()[0]->GetTemplateName(), "child");
    EXPECT_TRUE(renderer->GetSystems()[0]->IsEnabled());

    // No name: nothing to carry.
    renderer->SetPSTemplate("");
    EXPECT_FALSE(renderer->CanRender());
    EXPECT_TRUE(renderer->GetSystems().empty());
}

// ----- effects carrying each other

TEST_F(EmittedPSTest, EffectsCarryingEachOtherStopAtTheDepthGuard) {
    LogCapture log;
    Carrier("pair_a", "pair_b", 2);
    Carrier("pair_b", "pair_a", 2);
    CCMyParticleSystem* a = Instance("pair_a");
    ASSERT_EQ(Renderer(a)->GetSystems().size(), 2u);
    for (CCMyParticleSystem* b : Renderer(a)->GetSystems()) {
        EXPECT_EQ(b->GetTemplateName(), "pair_b");
        EXPECT_TRUE(Renderer(b)->GetSystems().empty()) << "the Bs carry nothing";
    }
    EXPECT_TRUE(log.Contains("EmittedPS: pair_a nested too deep"));

    // A chain of five: the fourth effect's pool would be the fourth made one
    // inside another.
    log.Clear();
    for (int i = 1; i <= 5; ++i) Carrier("d" + std::to_string(i), i < 5 ? "d" + std::to_string(i + 1) : "", 1);
    EXPECT_EQ(CarriedChain(Instance("d1")), std::vector<std::string>({"d2", "d3", "d4"}));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "EmittedPS: d5 nested too deep");
    EXPECT_EQ(log.Lines()[0].level, kLogError);
}

TEST_F(EmittedPSTest, APairWhoseSecondScriptArrivesLateStopsToo) {
    // Neither script is cached: A's copies are made when A's script arrives,
    // B's when B's does, outside A's pool; the As those Bs carry carry
    // nothing.
    LogCapture log;
    CCMyParticleSystem* a = CCMyParticleSystem::Create("ps_pair_a", scene);
    WaitForScripts();
    ASSERT_TRUE(a->IsLoadFinish());
    ASSERT_EQ(Renderer(a)->GetSystems().size(), 2u);
    for (CCMyParticleSystem* b : Renderer(a)->GetSystems()) {
        ASSERT_TRUE(b->IsLoadFinish());
        ASSERT_EQ(Renderer(b)->GetSystems().size(), 2u);
        for (CCMyParticleSystem* inner : Renderer(b)->GetSystems()) {
            EXPECT_EQ(inner->GetTemplateName(), "ps_pair_a");
            EXPECT_TRUE(Renderer(inner)->GetSystems().empty());
        }
    }
    EXPECT_TRUE(log.Contains("EmittedPS: ps_pair_b nested too deep"));
}

}  // namespace
}  // namespace test
}  // namespace kite
