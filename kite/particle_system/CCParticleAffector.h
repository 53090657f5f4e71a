// CCParticleAffector: what a technique asks of an affector, and the settings
// every affector shares. The technique keeps its affectors in weight order
// (lowest first; among equal weights the newest first) and once a frame lets
// each walk the active particles (ProcessParticles); each new particle is
// offered to every affector that admits it (IsFitParticle, InitParticle),
// whatever the affector's window.
//
// The window is a slice of the effect's cycle, as fractions of its total
// time. The affector keeps its own clock, wrapped to the cycle:
//
//   cycle  |0 ........ start*T ====== active ====== end*T ........ T|
//   clock  advances by each frame's elapsed time while the affector runs,
//          then drops whole cycles; both ends of the window are included
//
// A cycle total time of 0 leaves the clock unwrapped and the window shrinks
// to the instant 0.
//
// Common settings (SetAttribute / GetAttribute):
//   "name", "affect_start", "affect_end", "affect_enable",
//   "exclude_emitter" (appends one name, set only),
//   "exclude_list"    ("a|b|": the whole list; read back with a bar after
//                      each name)
// Names of excluded emitters compare exactly, letter case included.
//
// Every dynamic attribute an affector holds is its own: a setter deletes the
// one it replaces, the destructor those still held.
#pragma once

#include <string>
#include <vector>

#include "kite/particle_system/CCParticleAttribute.h"

namespace kite {

class CCParticle;
class CCParticleTechnique;

class CCParticleAffector : public CCParticleAttribute {
public:
    explicit CCParticleAffector(CCParticleTechnique* technique);
    ~CCParticleAffector() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    // The base takes no dynamic attribute.
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;

    // The work on one admitted particle within the window.
    virtual void EffectParticle(CCParticle* particle, float timeElapsed) = 0;
    // Common settings into an affector of the same class (never the clock).
    virtual void CopyAttributesTo(CCParticleAffector* target);
    // Enabled, the particle's emitter not excluded, time left to live.
    virtual bool IsFitParticle(CCParticle* particle);
    virtual void InitParticle(CCParticle* particle);
    // Once per active frame, before the particles.
    virtual void PreAffector(float timeElapsed);
    // "name" always, the window where it is not the whole cycle, one
    // "exclude_emitter" per name. The enabled flag is not saved.
    virtual void SaveScript(engine_sdk::TiXmlElement* element);
    virtual unsigned long GetAffectorWeight() const { return m_uWeight; }
    virtual void ResetData() { m_fClock = 0.0f; }

    // Once a frame: advance the clock and, inside the window, PreAffector
    // then EffectParticle on every admitted active particle in list order.
    void ProcessParticles(float timeElapsed);

    CCParticleTechnique* GetParent() const { return m_pTechnique; }
    void SetParent(CCParticleTechnique* technique) { m_pTechnique = technique; }
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetType() const { return m_strType; }
    void SetType(const std::string& type) { m_strType = type; }
    // Raised to 0, then lowered to the end.
    void SetStartTime(float fraction);
    // Lowered to 1, then raised to the start.
    void SetEndTime(float fraction);
    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }
    void SetEnable(bool enabled) { m_bEnabled = enabled; }
    bool IsEnable() const { return m_bEnabled; }
    float GetClock() const { return m_fClock; }

    // Appends unless the name is there already.
    void AddEmitterToExclude(const std::string& name);
    // Removes the first equal entry, if any.
    void RemoveEmitterToExclude(const std::string& name);
    void SetEmittersToExclude(const std::vector<std::string>& names);
    const std::vector<std::string>& GetEmittersToExclude() const { return m_vExcludedEmitters; }

protected:
    // (total - ttl) / total: 0 at emission, 1 when the time runs out; 0 for
    // a particle without total time.
    static float AgeFraction(const CCParticle* particle);
    // Writes `text` into `buffer`, cut to `size` and terminated; true.
    static bool CopyOut(const std::string& text, char* buffer, unsigned long size);
    // A child element `name` holding one text node.
    static void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text);
    // A "dyn" child named `name` holding the attribute, unless it is null or
    // fixed at `byDefault`.
    static void AddDyn(engine_sdk::TiXmlElement* parent, const char* name, DynamicAttribute* attribute,
                       float byDefault);
    // Logs a setting whose text holds no number at all.
    static void WarnIfNoNumber(const char* name, const char* value);
    // The pieces of `text` between bars, trimmed, empty ones dropped.
    static std::vector<std::string> SplitList(const std::string& text);

    std::string m_strType;
    std::string m_strName;
    std::vector<std::string> m_vExcludedEmitters;
    CCParticleTechnique* m_pTechnique;  // not owned
    float m_fClock;
    float m_fStartTime;
    float m_fEndTime;
    bool m_bEnabled;
    // Fixes the place in the technique's order; set by the subclass.
    unsigned long m_uWeight;
};

class CCParticleAffectorFactory {
public:
    virtual ~CCParticleAffectorFactory() = default;
    virtual std::string GetType() const = 0;
    // A new affector for the technique, owned by the caller.
    virtual CCParticleAffector* CreateAffector(CCParticleTechnique* technique) = 0;
};

}  // namespace kite
