/*
 * Implements the three test particle types and the factories that build them for the shared data
 * manager. Each factory returns a new instance of its type, bound to the given technique, under a
 * fixed type string. Each type extends its base's SetAttribute, GetAttribute, SaveScript and
 * CopyAttributesTo by letting the base try first and only then matching its own keys, so a base
 * attribute of the same name always wins. The affector's journal and the renderer's recording
 * switch are function-local statics shared by every instance.
 */
#include "tests/support/fx_test_types.h"

#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleHelper.h"

namespace kite {
namespace test {

namespace {

// Always returns true, even with a null buffer, a zero size or a cut value, so the calling
// GetAttribute reports the name as known either way; at most size - 1 chars are kept, so "0.25"
// into a size of 4 gives "0.2".
bool Out(const std::string& text, char* buffer, unsigned long size) {
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

// Appends a child element holding text under parent; SaveScript uses it once for each attribute
// that differs from its default.
void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

// Base is the engine's factory interface, Made the test type built and Product the pointer type
// the create override must return; the three classes below only choose the override and the type
// string.
template <class Base, class Made, class Product>
class Factory : public Base {
public:
    explicit Factory(const char* type) : m_type(type) {}
    // The manager finds a factory by this string, and RegisterFxTestTypes looks up the same
    // strings before adding one.
    std::string GetType() const override { return m_type; }

protected:
    Product* Make(CCParticleTechnique* technique) { return new Made(technique); }
    std::string m_type;
};

class EmitterFactory : public Factory<CCParticleEmitterFactory, TestEmitter, CCParticleEmitter> {
public:
    EmitterFactory() : Factory("TestEmitter") {}
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override { return Make(technique); }
};

class AffectorFactory : public Factory<CCParticleAffectorFactory, TestAffector, CCParticleAffector> {
public:
    AffectorFactory() : Factory("TestAffector") {}
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override { return Make(technique); }
};

class RendererFactory : public Factory<CCParticleRendererFactory, TestRenderer, CCParticleRenderer> {
public:
    RendererFactory() : Factory("TestRenderer") {}
    CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) override { return Make(technique); }
};

}  // namespace

// ----- emitter

TestEmitter::TestEmitter(CCParticleTechnique* technique) : CCParticleEmitter(technique) {
    SetEmitterType("TestEmitter");
}

// Ignores the elapsed time, so count 3 gives 3 particles per update at any frame rate; the value
// is also stored in the base's m_nLastCreateCount.
unsigned short TestEmitter::GetEmissionCount(float) {
    m_nLastCreateCount = m_nCount;
    return m_nCount;
}

// The base runs first, and its position, direction and lives are then overwritten. With count 3
// over two frames, x runs 0, 1, 2, then 3, 4, 5. Both lives are set equal, so each particle starts
// with its full life.
void TestEmitter::InitParticle(CCParticle* particle) {
    CCParticleEmitter::InitParticle(particle);
    particle->m_vPosition = kmVec3{static_cast<float>(m_nEmitted++), 0, 0};
    particle->m_vDirection = m_vDir;
    particle->m_fTimeToLive = m_fLife;
    particle->m_fTotalTimeToLive = m_fLife;
}

// The dynamic_cast lets any emitter be the target; one that is not a TestEmitter gets only the
// base attributes. m_nEmitted is not copied, so the target keeps its own emission index.
void TestEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    CCParticleEmitter::CopyAttributesTo(target);
    if (TestEmitter* t = dynamic_cast<TestEmitter*>(target)) {
        t->m_nCount = m_nCount;
        t->m_vDir = m_vDir;
        t->m_fLife = m_fLife;
    }
}

// Values equal to the member defaults are left out, so loading the saved script rebuilds them
// through those defaults.
void TestEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    CCParticleEmitter::SaveScript(element);
    if (m_nCount) AddText(element, "count", CCParticleHelper::ToString(static_cast<int>(m_nCount)));
    if (!CCParticleHelper::IsEqual(m_vDir, kmVec3{1, 0, 0})) AddText(element, "dir", CCParticleHelper::ToString(m_vDir));
    if (!CCParticleHelper::IsEqual(m_fLife, 1.0f)) AddText(element, "life", CCParticleHelper::ToString(m_fLife));
}

// Restarts the x positions at 0 for the next emitted particle.
void TestEmitter::ResetData() {
    CCParticleEmitter::ResetData();
    m_nEmitted = 0;
}

// Only names the base rejects reach these keys. Count is clamped to 0..65535, so "70000" gives
// 65535 and "-5" gives 0. Unknown names return false.
bool TestEmitter::SetAttribute(const char* name, const char* value) {
    if (CCParticleEmitter::SetAttribute(name, value)) return true;
    if (!std::strcmp(name, "count")) {
        const int count = CCParticleHelper::ParseInt(value);
        m_nCount = static_cast<unsigned short>(count < 0 ? 0 : (count > 65535 ? 65535 : count));
    } else if (!std::strcmp(name, "dir")) {
        CCParticleHelper::ParseVec3(value, &m_vDir);
    } else if (!std::strcmp(name, "life")) {
        m_fLife = CCParticleHelper::ParseFloat(value);
    } else {
        return false;
    }
    return true;
}

bool TestEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (CCParticleEmitter::GetAttribute(name, buffer, size)) return true;
    if (!std::strcmp(name, "count")) return Out(CCParticleHelper::ToString(static_cast<int>(m_nCount)), buffer, size);
    if (!std::strcmp(name, "dir")) return Out(CCParticleHelper::ToString(m_vDir), buffer, size);
    if (!std::strcmp(name, "life")) return Out(CCParticleHelper::ToString(m_fLife), buffer, size);
    return false;
}

// ----- affector

TestAffector::TestAffector(CCParticleTechnique* technique) : CCParticleAffector(technique) { SetType("TestAffector"); }

std::vector<std::string>& TestAffector::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

bool& TestAffector::Journaling() {
    static bool on = false;
    return on;
}

// Only records the call; EffectParticle is empty, so this affector changes no particle.
void TestAffector::PreAffector(float) {
    if (Journaling()) Journal().push_back(m_strName + ".process");
}

void TestAffector::InitParticle(CCParticle*) {
    if (Journaling()) Journal().push_back(m_strName + ".init");
}

void TestAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    // Base attributes are copied first; a target that is not a TestAffector gets no weight.
    if (TestAffector* t = dynamic_cast<TestAffector*>(target)) t->m_uWeight = m_uWeight;
}

void TestAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    CCParticleAffector::SaveScript(element);
    if (m_uWeight) AddText(element, "weight", CCParticleHelper::ToString(static_cast<int>(m_uWeight)));
}

bool TestAffector::SetAttribute(const char* name, const char* value) {
    if (CCParticleAffector::SetAttribute(name, value)) return true;
    if (std::strcmp(name, "weight")) return false;
    const int weight = CCParticleHelper::ParseInt(value);
    // Negative weights become 0: "-2" gives 0, "7" gives 7.
    m_uWeight = weight < 0 ? 0 : static_cast<unsigned long>(weight);
    return true;
}

bool TestAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (CCParticleAffector::GetAttribute(name, buffer, size)) return true;
    if (std::strcmp(name, "weight")) return false;
    return Out(CCParticleHelper::ToString(static_cast<int>(m_uWeight)), buffer, size);
}

// ----- renderer

TestRenderer::TestRenderer(CCParticleTechnique* technique) : CCParticleRenderer(technique) {
    m_strRendererType = "TestRenderer";
}

bool& TestRenderer::Recording() {
    static bool on = false;
    return on;
}

void TestRenderer::UpdateParticleSystem(std::list<CCParticle*>& particles, float) {
    // Copies the list's pointers as they are now into a new frame, so later changes to the list
    // don't alter an earlier record.
    if (Recording()) m_frames.emplace_back(particles.begin(), particles.end());
}

// From a time to live of 0 with fade 0.5 and steps of 0.2: -0.2 is held, then -0.4, then -0.6 is
// at or below -0.5, so it returns false and leaves the time at -0.4. A fade of 0 or less never
// holds.
bool TestRenderer::FadeOutParticle(CCParticle* particle, float timeElapsed) {
    if (m_fFade <= 0.0f) return false;
    // The time to live runs on below zero while the particle fades.
    if (particle->m_fTimeToLive - timeElapsed <= -m_fFade) return false;
    particle->m_fTimeToLive -= timeElapsed;
    return true;
}

// Counts every particle handed back as expired; nothing here resets it.
void TestRenderer::ParticleExpired(CCParticle*) { ++m_nExpired; }

void TestRenderer::CopyAttributesTo(CCParticleRenderer* target) {
    CCParticleRenderer::CopyAttributesTo(target);
    if (TestRenderer* t = dynamic_cast<TestRenderer*>(target)) t->m_fFade = m_fFade;
}

void TestRenderer::SaveScript(engine_sdk::TiXmlElement* element) {
    CCParticleRenderer::SaveScript(element);
    // Fade is written only when it differs from 0, its default.
    if (!CCParticleHelper::IsEqual(m_fFade, 0.0f)) AddText(element, "fade", CCParticleHelper::ToString(m_fFade));
}

bool TestRenderer::SetAttribute(const char* name, const char* value) {
    if (CCParticleRenderer::SetAttribute(name, value)) return true;
    if (std::strcmp(name, "fade")) return false;
    m_fFade = CCParticleHelper::ParseFloat(value);
    return true;
}

bool TestRenderer::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (CCParticleRenderer::GetAttribute(name, buffer, size)) return true;
    if (std::strcmp(name, "fade")) return false;
    return Out(CCParticleHelper::ToString(m_fFade), buffer, size);
}

// Each factory is added only when none of its type is found, so calling this from many tests still
// leaves one of each.
void RegisterFxTestTypes() {
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    if (!manager->GetEmitterFactory("TestEmitter")) manager->AddEmitterFactory(new EmitterFactory());
    if (!manager->GetAffectorFactory("TestAffector")) manager->AddAffectorFactory(new AffectorFactory());
    if (!manager->GetRendererFactory("TestRenderer")) manager->AddRendererFactory(new RendererFactory());
}

}  // namespace test
}  // namespace kite
