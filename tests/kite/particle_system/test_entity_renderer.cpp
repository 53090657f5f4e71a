// The entity particle renderer ("Entity") on a headless GL context, its
// meshes, skeleton and textures loaded from the fixture root through the
// real services (entity_fixture.h):
//  - settings: the attribute table (axis, wrap, what cannot be set), what
//    saving writes and in which order, templates that keep names only and
//    copies that build their pool;
//  - lending: which particles a frame draws when the pool runs out, that a
//    particle keeps its entity for life, slots left past a shrunken pool,
//    nothing drawn while the mesh, texture or skeleton is missing, and a
//    technique run for real (lives ending and starting, a quota change
//    under live particles, a reset) lending no entity twice or for good;
//  - the texture offset: the lending offset, the scroll by life phase, a
//    changed offset reaching lent entities at the next update;
//  - the animation handed to the entities once the skinned mesh is there;
//  - quota changes and the end of the effect while loads are pending;
//  - a quota past the cap on entities.
// Particles are records the test makes and hands to the renderer in a list,
// but for the technique run for real.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCEnt3D.h"
#include "kite/particle_system/CCEntityParticleRenderer.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/EngineSdkXml.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/CCResObjManager.h"
#include "tests/kite/particle_system/entity_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

class EntityRendererTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        effect = new CCMyParticleSystem("unit");
        technique = effect->CreateTechnique();
        renderer = static_cast<CCEntityParticleRenderer*>(technique->CreateRender("Entity", true));
        ASSERT_NE(renderer, nullptr);
    }
    void BeforeDirectorEnds() override {
        if (effect) effect->release();
        effect = nullptr;
    }

    // A pool of `quota` entities of the mesh with the four-colour texture,
    // loaded.
    void Ready(unsigned long quota, const std::string& mesh) {
        technique->SetVisualParticleQuota(quota);
        renderer->SetMaterialTexture("quad.png");
        renderer->SetMeshName(mesh);
        ASSERT_TRUE(WaitFor([&] { return !renderer->IsLoading(); }));
        ASSERT_TRUE(renderer->CanRender());
    }
    // A visual particle of the default size, 10 s to live, holding no
    // entity.
    CCParticle* Particle() {
        m_particles.emplace_back(new CCParticle());
        CCParticle* p = m_particles.back().get();
        p->m_nParticleType = CCParticle::PT_VISUAL;
        p->m_vPosition = kmVec3{0, 0, 0};
        p->m_fRotation = 0;
        p->m_Color = ccColor4F{1, 1, 1, 1};
        p->m_fWidth = p->m_fHeight = p->m_fDepth = 64;
        p->m_fTimeToLive = p->m_fTotalTimeToLive = 10;
        p->m_nRendererSlot = -1;
        return p;
    }
    unsigned Draw(std::list<CCParticle*> particles) {
        const unsigned before = GLCallCount(kGLDrawElements);
        renderer->Draw(particles);
        return GLCallCount(kGLDrawElements) - before;
    }
    CCEnt3D* Lent(const CCParticle* p) { return renderer->GetEntities()[static_cast<size_t>(p->m_nRendererSlot)].entity; }
    std::string Get(const char* name) {
        char text[256] = "untouched";
        EXPECT_TRUE(renderer->GetAttribute(name, text, sizeof text)) << name;
        return text;
    }

    CCMyParticleSystem* effect = nullptr;
    CCParticleTechnique* technique = nullptr;
    CCEntityParticleRenderer* renderer = nullptr;
    std::vector<std::unique_ptr<CCParticle>> m_particles;
};

// ----- settings

TEST_F(EntityRendererTest, AttributesReadBackAsTheySettle) {
    struct Case {
        const char* name;
        const char* value;
        bool taken;
        const char* readBack;
    };
    const Case cases[] = {
        {"entity_axis", "0 0 0", true, "0.0000 1.0000 0.0000"},
        {"entity_axis", "0 0 5", true, "0.0000 0.0000 1.0000"},
        {"entity_axis", "0 3 4", true, "0.0000 0.6000 0.8000"},
        {"entity_axis", "2", true, "1.0000 0.0000 0.0000"},  // read over (1, 0, 0)
        {"entity_axis", "nan 1 0", true, "0.0000 1.0000 0.0000"},
        {"offset_u", "0.25", true, "0.2500"},
        {"anim_loop", "true", true, "true"},
        {"anim_name", "wave", false, "action"},  // set only by SetAnimName
        {"mesh_name", "plate.mesh", true, "plate.mesh"},
        {"scroll_u", "fixed:0.5", true, "fixed:0.5000"},
        {"texture_name", "quad.png", true, "quad.png"},  // the base's
        {"no_such_setting", "1", false, nullptr},
    };
    technique->SetVisualParticleQuota(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        EXPECT_EQ(renderer->SetAttribute(c.name, c.value), c.taken);
        if (c.readBack) {
            EXPECT_EQ(Get(c.name), c.readBack);
        }
    }
    char text[8];
    EXPECT_FALSE(renderer->GetAttribute("no_such_setting", text, sizeof text));
    // A live technique's mesh goes to every entity at once.
    for (const CCEntityParticleRenderer::Entity& e : renderer->GetEntities())
        EXPECT_EQ(e.entity->GetMeshName(), "mesh/plate.mesh");
}

TEST_F(EntityRendererTest, TheCyclesPickTheWrapOfEveryEntity) {
    technique->SetVisualParticleQuota(3);
    struct Case {
        const char* uCycle;
        const char* vCycle;
        unsigned s, t;
    };
    const Case cases[] = {
        {"true", "true", GL_REPEAT, GL_REPEAT},
        {"false", "true", GL_CLAMP_TO_EDGE, GL_REPEAT},
        {"true", "false", GL_REPEAT, GL_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases) {
        renderer->SetAttribute("u_cycle", c.uCycle);
        renderer->SetAttribute("v_cycle", c.vCycle);
        for (const CCEntityParticleRenderer::Entity& e : renderer->GetEntities()) {
            EXPECT_EQ(e.entity->GetWrapS(), c.s);
            EXPECT_EQ(e.entity->GetWrapT(), c.t);
        }
    }
    // A quota change makes new entities with the wrap as set.
    technique->SetVisualParticleQuota(4);
    EXPECT_EQ(renderer->GetEntities().back().entity->GetWrapT(), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
}

TEST_F(EntityRendererTest, SavingWritesWhatDiffersFromTheDefaultsInItsOrder) {
    std::vector<std::string> written;
    auto save = [&] {
        engine_sdk::TiXmlElement element("render");
        renderer->SaveScript(&element);
        written.clear();
        for (engine_sdk::TiXmlElement* child = element.FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const char* type = child->Attribute("type");
            written.push_back(std::string(child->Value()) + (type ? std::string("/") + type : std::string()));
        }
    };
    save();
    EXPECT_TRUE(written.empty()) << written.front();

    renderer->SetAttribute("anim_loop", "true");
    renderer->SetAttribute("offset_v", "0.25");
    renderer->SetAttribute("u_cycle", "false");
    renderer->SetAttribute("entity_axis", "0 0 1");
    renderer->SetAttribute("scroll_v", "fixed:0");
    renderer->SetAttribute("scroll_u", "random:0.1,0.2");
    renderer->SetAttribute("mesh_name", "plate.mesh");
    renderer->SetAttribute("texture_name", "quad.png");
    renderer->SetAnimName("wave");
    save();
    EXPECT_EQ(written, (std::vector<std::string>{"texture_name", "mesh_name", "dyn/scroll_u", "entity_axis",
                                                 "u_cycle", "offset_v", "anim_loop"}))
        << "a fixed scroll of 0, the v cycle, offset u and the animation name stay out";
}

TEST_F(EntityRendererTest, ATemplateKeepsNamesOnlyAndItsCopyBuildsThePoolAndLoads) {
    const std::string xml =
        "<ParticleSystem><Technique><particle_quota>3</particle_quota><render type=\"Entity\">"
        "<texture_name>quad.png</texture_name><mesh_name>arm.mesh</mesh_name><anim_loop>true</anim_loop>"
        "<dyn type=\"scroll_u\" dyn_type=\"fixed\"><value>0.5</value></dyn></render></Technique></ParticleSystem>";
    CCMyParticleSystem* tmpl = data->ParseScriptWithData(xml.data(), xml.size(), "ent_template");
    ASSERT_NE(tmpl, nullptr);
    auto* kept = dynamic_cast<CCEntityParticleRenderer*>(tmpl->GetTechnique(0)->GetRender());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->GetEntities().empty()) << "a template loads nothing";
    EXPECT_EQ(kept->GetMeshName(), "arm.mesh");

    CCMyParticleSystem* copy = CCMyParticleSystem::CopyData(tmpl, nullptr);
    ASSERT_NE(copy, nullptr);
    copy->retain();
    auto* live = dynamic_cast<CCEntityParticleRenderer*>(copy->GetTechnique(0)->GetRender());
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(live->GetEntities().size(), 3u);
    EXPECT_EQ(live->GetFullMeshPath(), "mesh/arm.mesh");
    EXPECT_TRUE(live->GetAnimLoop());
    char scroll[64];
    live->GetAttribute("scroll_u", scroll, sizeof scroll);
    EXPECT_STREQ(scroll, "fixed:0.5000");
    ASSERT_TRUE(WaitFor([&] { return !live->IsLoading(); }));
    EXPECT_TRUE(live->CanRender());
    for (const CCEntityParticleRenderer::Entity& e : live->GetEntities()) {
        EXPECT_NE(e.entity->getTexture(), nullptr);
        ASSERT_NE(e.entity->GetAnimationStates(), nullptr);
        CCAnimationState* action = e.entity->GetAnimationStates()->getAnimationState("action");
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->getEnabled());
        EXPECT_TRUE(action->getLoop());
    }
    copy->release();
}

// ----- lending

TEST_F(EntityRendererTest, ThePoolLendsInListOrderAndAFullPoolEndsTheFrame) {
    technique->SetVisualParticleQuota(2);
    renderer->SetMaterialTexture("quad.png");
    renderer->SetMeshName("plate.mesh");
    CCParticle* a = Particle();
    CCParticle* b = Particle();
    CCParticle* c = Particle();
    ResetGLCallCounts();
    EXPECT_EQ(Draw({a, b, c}), 0u) << "nothing before the mesh and the texture";
    EXPECT_EQ(a->m_nRendererSlot, -1);
    ASSERT_TRUE(WaitFor([&] { return !renderer->IsLoading(); }));

    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(Draw({a, b, c}), 2u);
        EXPECT_EQ(a->m_nRendererSlot, 0) << "kept from frame to frame";
        EXPECT_EQ(b->m_nRendererSlot, 1);
        EXPECT_EQ(c->m_nRendererSlot, -1) << "past the pool: not drawn";
    }
    renderer->ParticleExpired(a);
    EXPECT_EQ(a->m_nRendererSlot, -1);
    EXPECT_FALSE(renderer->GetEntities()[0].inUse);
    EXPECT_EQ(Draw({b, c}), 2u);
    EXPECT_EQ(c->m_nRendererSlot, 0) << "the first particle's entity";

    // A particle without an entity ahead of two that hold them: the pool is
    // lent out, and the frame ends there.
    CCParticle* d = Particle();
    EXPECT_EQ(Draw({d, b, c}), 0u);
    EXPECT_EQ(d->m_nRendererSlot, -1);

    // Emitters are no visual particles.
    d->m_nParticleType = CCParticle::PT_EMITTER;
    EXPECT_EQ(Draw({d, b, c}), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What never arrives keeps the technique from drawing. A mesh entity draws
// with whatever texture is bound when it has none, so only the renderer's
// gate keeps a missing texture from showing another effect's picture.
TEST_F(EntityRendererTest, NothingDrawsWhileTheMeshTextureOrSkeletonIsMissing) {
    std::string lost = FixtureSpec("arm.meshspec");
    const size_t link = lost.find("link arm.skeleton");
    ASSERT_NE(link, std::string::npos);
    ProvideMesh("mesh/lost.mesh", lost.replace(link, std::strlen("link arm.skeleton"), "link lost.skeleton"));
    struct Case {
        const char* what;
        const char* mesh;
        const char* texture;
        bool lends;  // the gate opens, the entities draw nothing
    };
    const Case cases[] = {
        {"the texture file is missing", "plate.mesh", "none.png", false},
        {"the mesh file is missing", "none.mesh", "quad.png", false},
        {"no mesh name", "", "quad.png", false},
        {"the skeleton file is missing", "lost.mesh", "quad.png", true},
    };
    technique->SetVisualParticleQuota(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->SetMaterialTexture(c.texture);
        renderer->SetMeshName(c.mesh);
        ASSERT_TRUE(WaitFor([&] { return !renderer->IsLoading(); }));
        EXPECT_EQ(renderer->CanRender(), c.lends);
        CCParticle* p = Particle();
        ResetGLCallCounts();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(Draw({p}), 0u);
            Tick();
        }
        EXPECT_EQ(p->m_nRendererSlot, c.lends ? 0 : -1);
        renderer->ParticleExpired(p);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A technique run for real: particles of random lives expire and are
// replaced while others live on, the pool shrinks under live particles and
// the effect is reset. Every frame each live particle holds an entity no
// other holds, exactly the lent entries are in use, and every particle the
// pool can hold is drawn: a leaked entry would starve the pool, a shared
// one would draw two particles with one mesh.
TEST_F(EntityRendererTest, ARunningTechniqueLendsEachLiveParticleAnEntityOfItsOwn) {
    const std::string xml =
        "<ParticleSystem><cycle_total_time>100</cycle_total_time><Technique><particle_quota>4</particle_quota>"
        "<render type=\"Entity\"><texture_name>quad.png</texture_name><mesh_name>plate.mesh</mesh_name>"
        "<offset_u>0.25</offset_u></render>"
        "<Emitter type=\"Point\"><emission_rate>30</emission_rate><position>0 0 0</position>"
        "<dyn type=\"velocity\" dyn_type=\"fixed\"><value>0</value></dyn>"
        "<dyn type=\"live_time\" dyn_type=\"random\"><min>0.05</min><max>0.4</max></dyn>"
        "</Emitter></Technique></ParticleSystem>";
    CCMyParticleSystem* tmpl = data->ParseScriptWithData(xml.data(), xml.size(), "ent_running");
    ASSERT_NE(tmpl, nullptr);
    CCMyParticleSystem* run = CCMyParticleSystem::CopyData(tmpl, nullptr);
    ASSERT_NE(run, nullptr);
    run->retain();
    CCParticleTechnique* tech = run->GetTechnique(0);
    auto* live = dynamic_cast<CCEntityParticleRenderer*>(tech->GetRender());
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !live->IsLoading(); }));

    size_t lendings = 0;
    auto frame = [&](int n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        tech->Update(1.0f / 30);
        std::list<CCParticle*>& particles = tech->GetActiveParticles();
        std::set<const CCParticle*> without;
        for (const CCParticle* p : particles)
            if (p->m_nRendererSlot < 0) without.insert(p);
        const unsigned before = GLCallCount(kGLDrawElements);
        live->Draw(particles);
        const unsigned draws = GLCallCount(kGLDrawElements) - before;
        const size_t pool = live->GetEntities().size();
        std::vector<int> holders(pool, 0);
        size_t visual = 0;
        for (const CCParticle* p : particles) {
            if (p->m_nParticleType != CCParticle::PT_VISUAL) continue;
            ++visual;
            if (p->m_nRendererSlot < 0) continue;
            ASSERT_LT(static_cast<size_t>(p->m_nRendererSlot), pool);
            ++holders[static_cast<size_t>(p->m_nRendererSlot)];
            lendings += without.count(p);
        }
        for (size_t slot = 0; slot < pool; ++slot) {
            const CCEntityParticleRenderer::Entity& e = live->GetEntities()[slot];
            ASSERT_LE(holders[slot], 1) << "slot " << slot << " lent twice";
            EXPECT_EQ(e.inUse, holders[slot] == 1) << "slot " << slot;
            // No scroll: a lent entity stays at the lending offset.
            EXPECT_EQ(e.entity->GetTextureOffsetU(), holders[slot] ? 0.25f : 0.0f) << "slot " << slot;
        }
        EXPECT_EQ(draws, std::min(visual, pool));
    };
    int n = 0;
    for (; n < 40; ++n) frame(n);
    EXPECT_GT(lendings, 8u) << "particles came and went";
    tech->SetVisualParticleQuota(2);  // under up to four live particles
    ASSERT_TRUE(WaitFor([&] { return !live->IsLoading(); }));
    for (; n < 80; ++n) frame(n);
    run->ResetData();
    EXPECT_EQ(tech->GetActiveNum(), 0u);
    for (const CCEntityParticleRenderer::Entity& e : live->GetEntities()) EXPECT_FALSE(e.inUse);
    for (; n < 120; ++n) frame(n);
    run->release();
}

TEST_F(EntityRendererTest, ASlotPastAShrunkenPoolTakesAFreeEntity) {
    Ready(4, "plate.mesh");
    CCParticle* p = Particle();
    p->m_nRendererSlot = 3;
    technique->SetVisualParticleQuota(2);
    ASSERT_TRUE(WaitFor([&] { return !renderer->IsLoading(); }));
    std::list<CCParticle*> list = {p};
    p->m_nRendererSlot = 3;
    renderer->UpdateParticleSystem(list, 0.1f);  // past the pool: left alone
    EXPECT_EQ(Draw(list), 1u);
    EXPECT_EQ(p->m_nRendererSlot, 0);
    EXPECT_EQ(renderer->GetEntities().size(), 2u);
}

TEST_F(EntityRendererTest, AQuotaPastTheCapIsDrawnWithTheCappedPool) {
    LogCapture log;
    technique->SetVisualParticleQuota(5000);
    EXPECT_EQ(renderer->GetEntities().size(), 1024u) << "every entity keeps buffers and vertices of its own";
    EXPECT_TRUE(log.Contains("a quota of 5000 is drawn with 1024 meshes"));
    EXPECT_EQ(renderer->GetParticleQuota(), 5000u);
}

// ----- texture offsets

TEST_F(EntityRendererTest, TheOffsetStartsAtTheSettingAndScrollsWithTheLifePhase) {
    struct Case {
        const char* what;
        const char* speedU;
        float ttl;
        float perFrame;
    };
    const Case cases[] = {
        {"fixed 0.5 over frames of 0.1 s", "fixed:0.5", 10, 0.05f},
        {"a curve over the life phase, half way", "curve_linear:0 0|1 2", 5, 0.1f},
    };
    Ready(1, "plate.mesh");
    renderer->SetAttribute("offset_u", "0.25");
    renderer->SetAttribute("offset_v", "0.5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->ResetData();
        renderer->SetAttribute("scroll_u", c.speedU);
        CCParticle* p = Particle();
        p->m_fTimeToLive = c.ttl;
        std::list<CCParticle*> list = {p};
        renderer->UpdateParticleSystem(list, 0.1f);
        ASSERT_EQ(Draw(list), 1u);
        CCEnt3D* lent = Lent(p);
        EXPECT_FLOAT_EQ(lent->GetTextureOffsetU(), 0.25f) << "lent at (offset u, offset v)";
        EXPECT_FLOAT_EQ(lent->GetTextureOffsetV(), 0.5f);
        for (int frame = 1; frame <= 3; ++frame) {
            renderer->UpdateParticleSystem(list, 0.1f);
            EXPECT_NEAR(lent->GetTextureOffsetU(), 0.25f + frame * c.perFrame, 1e-5) << "frame " << frame;
            EXPECT_FLOAT_EQ(lent->GetTextureOffsetV(), 0.5f);
            Draw(list);
            EXPECT_EQ(Lent(p), lent);
        }
        renderer->ParticleExpired(p);
        EXPECT_EQ(lent->GetTextureOffsetU(), 0.0f) << "back to 0 when free";
    }
}

TEST_F(EntityRendererTest, AChangedOffsetReachesLentEntitiesAtTheNextUpdate) {
    Ready(1, "plate.mesh");
    CCParticle* p = Particle();
    std::list<CCParticle*> list = {p};
    Draw(list);
    CCEnt3D* lent = Lent(p);
    renderer->SetAttribute("offset_u", "0.3");
    EXPECT_EQ(lent->GetTextureOffsetU(), 0.0f);
    renderer->UpdateParticleSystem(list, 0.1f);
    EXPECT_FLOAT_EQ(lent->GetTextureOffsetU(), 0.3f);
}

// ----- animation

TEST_F(EntityRendererTest, TheAnimationReachesTheEntitiesOnceTheSkinnedMeshIsThere) {
    renderer->SetAnimLoop(true);
    Ready(2, "arm.mesh");  // CanRender hands it over
    EXPECT_FALSE(renderer->IsAnimDirty());
    for (const CCEntityParticleRenderer::Entity& e : renderer->GetEntities()) {
        ASSERT_EQ(e.entity->GetEnabledAnimations().count("action"), 1u);
        EXPECT_TRUE(e.entity->GetEnabledAnimations().at("action"));
    }
    // A new name joins the old one, which keeps playing.
    renderer->SetAnimName("wave");
    for (const CCEntityParticleRenderer::Entity& e : renderer->GetEntities()) {
        CCAnimationStateSet* states = e.entity->GetAnimationStates();
        ASSERT_NE(states, nullptr);
        EXPECT_TRUE(states->getAnimationState("action")->getEnabled());
        EXPECT_TRUE(states->getAnimationState("wave")->getEnabled());
    }
    // A static mesh has no skeleton: the setting waits, cheaply.
    renderer->SetMeshName("plate.mesh");
    renderer->SetAnimName("action");
    ASSERT_TRUE(WaitFor([&] { return !renderer->IsLoading(); }));
    EXPECT_TRUE(renderer->CanRender());
    EXPECT_TRUE(renderer->IsAnimDirty());
}

// ----- letting go

TEST_F(EntityRendererTest, QuotaChangesAndTheEffectsEndWhileLoadsArePending) {
    renderer->SetMaterialTexture("quad.png");
    renderer->SetMeshName("arm.mesh");
    technique->SetVisualParticleQuota(3);
    technique->SetVisualParticleQuota(5);
    EXPECT_EQ(renderer->GetEntities().size(), 5u);
    EXPECT_TRUE(renderer->IsLoading());
    ASSERT_TRUE(WaitFor([&] { return !renderer->IsLoading(); }));
    EXPECT_TRUE(renderer->CanRender());
    CCParticle* p = Particle();
    EXPECT_EQ(Draw({p}), 1u);

    // Again, and the effect goes before anything arrives.
    technique->SetVisualParticleQuota(2);
    renderer->SetMeshName("plate.mesh");
    renderer->SetMaterialTexture("disc.png");
    effect->release();
    effect = nullptr;
    auto arrived = [](ResObjManager* manager, const char* name) {
        ResObj* object = manager->GetByName(name);
        return !object || object->IsInAir();
    };
    EXPECT_TRUE(WaitFor([&] {
        return arrived(CCMeshManager::sharedCCMeshManger(), "mesh/plate.mesh") &&
               arrived(CCResCspriteLoader::GetManager(), "fx/disc.png");
    }));
    Tick();
}

}  // namespace
}  // namespace test
}  // namespace kite
