// CCParticleEmitter: how many particles a technique creates each frame and
// the start state of each (position, direction and speed, colour, live time,
// size). This base emits from a single point; the shapes replace the
// position step and some the direction step.
//
// An emitter is also a particle: a technique may emit copies of one emitter
// (its name given as another emitter's "emitted_name"), which then fly, age
// and die while they emit particles of their own.
//
// Emission follows the effect's cycle. Each emitter keeps its own clock in
// the cycle and emits between its start and end time (both included);
// every dynamic attribute is evaluated at the cycle fraction
//
//   s = effect time since start / effect cycle total time,  f = s - trunc(s)
//
// Random draws happen in a fixed order for each particle (tests and recorded
// traces rely on it): the shape's position draws, the angle attribute, the
// cone's share of the angle, the cone's azimuth, velocity, four colour draws
// (only for a colour range), live time, then the size attributes.
//
// Effect scripts come from the update server: a rate beyond the int range,
// letters for numbers or a zero direction give a log line and still a sound
// emitter.
#pragma once

#include <string>

#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleAttribute.h"

namespace kite {

class CCMyParticleSystem;
class CCParticleTechnique;
class DynamicAttribute;

class CCParticleEmitter : public CCParticle, public CCParticleAttribute {
public:
    static const kmVec3 DEFAULT_DIRECTION;  // (1, 0, 0)
    static const kmVec3 DEFAULT_POSITION;   // (0, 0, 0)
    static const ccColor4F DEFAULT_COLOR;   // white, opaque
    static constexpr float DEFAULT_EMISSION_RATE = 10.0f;
    static constexpr bool DEFAULT_ENABLED = true;
    static constexpr bool DEFAULT_CYCLE = true;
    static constexpr bool DEFAULT_FORCE_EMIT = false;
    static constexpr bool DEFAULT_PARTICLES_LIVE_FOREVER = false;
    static constexpr float DEFAULT_TIME_LIVE = 3.0f;
    static constexpr float DEFAULT_ANGLE = 20.0f;
    static constexpr float DEFAULT_WIDTH = 64.0f;
    static constexpr float DEFAULT_HEIGHT = 64.0f;
    static constexpr float DEFAULT_DEPTH = 64.0f;
    static constexpr float DEFAULT_VELOCITY = 30.0f;

    // The end time starts as the effect's cycle total time as it is now.
    explicit CCParticleEmitter(CCParticleTechnique* technique);
    ~CCParticleEmitter() override;

    // Direction = the unit vector of `direction` (zero when shorter than
    // 0.0001); the up vector is a unit vector perpendicular to it.
    virtual void SetParticleDirection(const kmVec3& direction);
    // Emitter, live-forever flag, whole texture and no renderer slot, then
    // the six steps below in this order.
    virtual void InitParticle(CCParticle* particle);
    virtual void InitParticlePos(CCParticle* particle);
    virtual void InitParticleColor(CCParticle* particle);
    virtual void InitParticleVelocity(CCParticle* particle);
    virtual void InitParticleDirection(CCParticle* particle);
    virtual void InitParticleLiveTime(CCParticle* particle);
    virtual void InitParticleDimensions(CCParticle* particle);
    // Every setting and a clone of each dynamic attribute; the target's
    // technique, enabled flag and last count stay its own, its clock and
    // remainder restart.
    virtual void CopyAttributesTo(CCParticleEmitter* target);
    using CCParticle::CopyAttributesTo;
    // Child elements of the technique's "Emitter" element; "name" always,
    // everything else only when it differs from its default.
    virtual void SaveScript(engine_sdk::TiXmlElement* element);
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;

    // How many particles the emitter wants this frame; also kept as the last
    // create count.
    virtual unsigned short GetEmissionCount(float timeElapsed);
    unsigned short GetLastCreateCount() const { return m_nLastCreateCount; }
    // Enabled again, counts, clock and remainder cleared.
    virtual void ResetData();

    // The angle attribute at the cycle fraction, 0 without one.
    void GenerateAngle(float& angle);

    void SetCycleTime(float start, float end);
    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }
    void SetEmissionRate(float rate) { m_fEmissionRate = rate; }
    float GetEmissionRate() const { return m_fEmissionRate; }
    void SetColor(const ccColor4F& start, const ccColor4F& end);
    const ccColor4F& GetStartColor() const { return m_StartColor; }
    const ccColor4F& GetEndColor() const { return m_EndColor; }
    void SetUseAllSize(bool use) { m_bUseAllSize = use; }
    bool IsUseAllSize() const { return m_bUseAllSize; }
    bool IsCycle() const { return m_bIsCycle; }

    // Each takes ownership of `attribute` (null allowed: the step falls back)
    // and deletes the one held before.
    void SetDynLiveTime(DynamicAttribute* attribute);
    void SetDynAngle(DynamicAttribute* attribute);
    void SetDynWidth(DynamicAttribute* attribute);
    void SetDynHeight(DynamicAttribute* attribute);
    void SetDynDepth(DynamicAttribute* attribute);
    void SetDynSize(DynamicAttribute* attribute);
    void SetDynVelocity(DynamicAttribute* attribute);
    DynamicAttribute* GetDynLiveTime() const { return m_pDynLiveTime; }
    DynamicAttribute* GetDynAngle() const { return m_pDynAngle; }
    DynamicAttribute* GetDynWidth() const { return m_pDynWidth; }
    DynamicAttribute* GetDynHeight() const { return m_pDynHeight; }
    DynamicAttribute* GetDynDepth() const { return m_pDynDepth; }
    DynamicAttribute* GetDynSize() const { return m_pDynAllSize; }
    DynamicAttribute* GetDynVelocity() const { return m_pDynVelocity; }

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetEmitterType() const { return m_strEmitterType; }
    const std::string& GetEmittedName() const { return m_strEmittedName; }
    void SetEmittedName(const std::string& name) { m_strEmittedName = name; }
    bool IsEmitted() const { return m_bEmitted; }
    void SetEmitted(bool emitted) { m_bEmitted = emitted; }
    bool IsForceEmit() const { return m_bForceEmit; }
    void SetForceEmit(bool force) { m_bForceEmit = force; }
    bool IsLiveForever() const { return m_bParticlesLiveForever; }
    void SetLiveForever(bool forever) { m_bParticlesLiveForever = forever; }
    CCParticleTechnique* GetParent() const { return m_pTechnique; }
    void SetParent(CCParticleTechnique* technique) { m_pTechnique = technique; }
    // Where particles start, in the technique's space; an emitted copy's
    // follows the copy as it flies.
    const kmVec3& GetRelativePosition() const { return m_vRelativePosition; }
    void SetRelativePosition(const kmVec3& position) { m_vRelativePosition = position; }
    const kmVec3& GetDirection() const { return m_vEmitDirection; }
    const kmVec3& GetUpVector() const { return m_vUpVector; }

protected:
    // Set by each shape's constructor.
    void SetEmitterType(const std::string& type) { m_strEmitterType = type; }
    // The owning effect, or null for an emitter without technique.
    CCMyParticleSystem* GetEffect() const;
    // The effect's cycle total time (3 s without an effect).
    float CycleTotalTime() const;
    // The cycle fraction f; 0 when the cycle total time gives none.
    float CycleFraction() const;
    // Writes `text` into `buffer`, cut to `size` and terminated; true.
    static bool CopyOut(const std::string& text, char* buffer, unsigned long size);
    // A child element `name` holding one text node.
    static void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text);
    // Logs a setting whose text holds no number at all (the value then
    // falls back as the reader does).
    static void WarnIfNoNumber(const char* name, const char* value);
    // `in` scaled to length 1, or zero when shorter than 0.0001 (or not
    // finite).
    static kmVec3 UnitOrZero(const kmVec3& in);

    kmVec3 m_vEmitDirection;
    kmVec3 m_vUpVector;
    kmVec3 m_vRelativePosition;
    float m_fEmissionRate;
    float m_fStartTime;
    float m_fEndTime;
    bool m_bIsCycle;
    bool m_bForceEmit;
    bool m_bParticlesLiveForever;
    float m_fRemainder;
    float m_fCycleClock;
    ccColor4F m_StartColor;
    ccColor4F m_EndColor;
    std::string m_strEmitterType;
    std::string m_strName;
    unsigned short m_nLastCreateCount;
    std::string m_strEmittedName;
    bool m_bEmitted;
    bool m_bUseAllSize;
    DynamicAttribute* m_pDynLiveTime;
    DynamicAttribute* m_pDynAngle;
    DynamicAttribute* m_pDynWidth;
    DynamicAttribute* m_pDynHeight;
    DynamicAttribute* m_pDynDepth;
    DynamicAttribute* m_pDynAllSize;
    DynamicAttribute* m_pDynVelocity;
    CCParticleTechnique* m_pTechnique;  // not owned
};

// Makes the emitters of one shape, registered by type name with the data
// manager.
class CCParticleEmitterFactory {
public:
    virtual ~CCParticleEmitterFactory() = default;
    virtual std::string GetType() const = 0;
    // A new emitter for the technique, owned by the caller.
    virtual CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) = 0;
};

}  // namespace kite
