/*
 * Base emitter logic. It holds the emission settings and seven owned dynamic attributes, turns
 * elapsed frame time into a count of particles to create, and fills in each new particle.
 * GetEmissionCount runs the emitter's own cycle clock against its start and end window and carries
 * fractional particles between frames. InitParticle then sets position, direction, speed, colour,
 * life and size in that order, reading the attributes at the effect's cycle fraction. Settings
 * move as text through SetAttribute, GetAttribute and SaveScript, and between emitters through
 * CopyAttributesTo.
 */
#include "kite/particle_system/CCParticleEmitter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "kite/platform/CCCommon.h"

namespace kite {

const kmVec3 CCParticleEmitter::DEFAULT_DIRECTION = {1.0f, 0.0f, 0.0f};
const kmVec3 CCParticleEmitter::DEFAULT_POSITION = {0.0f, 0.0f, 0.0f};
const ccColor4F CCParticleEmitter::DEFAULT_COLOR = {1.0f, 1.0f, 1.0f, 1.0f};

namespace {

// Log lines quote at most this much of a hostile text.
constexpr int kQuoted = 80;

// Below this an effect cycle is no cycle: only a forced burst is emitted.
constexpr float kShortestCycle = 0.00001f;

// A count as the technique takes it: the value toward zero, cut to 16 bits.
// A script may give any rate; the int conversion is only defined inside the
// int range, so the value is held there first (NaN counts as 0). 70000 still
// wraps to 4464, as recorded effects expect.
unsigned short ToCount(float value) {
    const double v = value;
    if (!(v > 0.0)) return 0;
    // 12.9 gives 12, while 3e9 is held at 2147483647, whose low 16 bits give 65535.
    const long long whole = v >= 2147483647.0 ? 2147483647LL : static_cast<long long>(v);
    return static_cast<unsigned short>(whole & 0xFFFF);
}

// Makes a fixed attribute holding the value; the caller owns it.
DynamicAttribute* Fixed(float value) {
    auto* fixed = new DynamicAttributeFixed();
    fixed->SetValue(value);
    return fixed;
}

// Deletes what `slot` held and keeps `attribute`.
bool IsFixedAt(DynamicAttribute* attribute, float value) {
    // True only for a fixed attribute equal to the value; SaveScript uses it to skip attributes
    // still at their default.
    return attribute && attribute->GetType() == DynamicAttribute::DAT_FIXED &&
           CCParticleHelper::IsEqual(attribute->GetValue(0.0f), value);
}

}  // namespace

// Every dynamic attribute starts as a fixed default owned by the emitter; the all-size rule starts
// at the default width.
CCParticleEmitter::CCParticleEmitter(CCParticleTechnique* technique)
    : m_vEmitDirection(DEFAULT_DIRECTION),
      m_vUpVector{0.0f, 1.0f, 0.0f},
      m_vRelativePosition(DEFAULT_POSITION),
      m_fEmissionRate(DEFAULT_EMISSION_RATE),
      m_fStartTime(0.0f),
      m_fEndTime(0.0f),
      m_bIsCycle(DEFAULT_CYCLE),
      m_bForceEmit(DEFAULT_FORCE_EMIT),
      m_bParticlesLiveForever(DEFAULT_PARTICLES_LIVE_FOREVER),
      m_fRemainder(0.0f),
      m_fCycleClock(0.0f),
      m_StartColor(DEFAULT_COLOR),
      m_EndColor(DEFAULT_COLOR),
      m_nLastCreateCount(0),
      m_bEmitted(false),
      m_bUseAllSize(false),
      m_pDynLiveTime(Fixed(DEFAULT_TIME_LIVE)),
      m_pDynAngle(Fixed(DEFAULT_ANGLE)),
      m_pDynWidth(Fixed(DEFAULT_WIDTH)),
      m_pDynHeight(Fixed(DEFAULT_HEIGHT)),
      m_pDynDepth(Fixed(DEFAULT_DEPTH)),
      m_pDynAllSize(Fixed(DEFAULT_WIDTH)),
      m_pDynVelocity(Fixed(DEFAULT_VELOCITY)),
      m_pTechnique(technique) {
    // The window's end starts at the effect's cycle length, or at DEFAULT_CYCLETIME when the
    // technique has no parent effect yet.
    m_fEndTime = CycleTotalTime();
    m_nParticleType = PT_EMITTER;
    SetEnabled(DEFAULT_ENABLED);
}

CCParticleEmitter::~CCParticleEmitter() {
    delete m_pDynLiveTime;
    delete m_pDynAngle;
    delete m_pDynWidth;
    delete m_pDynHeight;
    delete m_pDynDepth;
    delete m_pDynAllSize;
    delete m_pDynVelocity;
}

// ----- helpers

CCMyParticleSystem* CCParticleEmitter::GetEffect() const {
    // Null without a technique or without a parent effect; the callers then fall back to defaults.
    return m_pTechnique ? m_pTechnique->GetParentSystem() : nullptr;
}

float CCParticleEmitter::CycleTotalTime() const {
    const CCMyParticleSystem* effect = GetEffect();
    return effect ? effect->GetCycleTotalTime() : CCMyParticleSystem::DEFAULT_CYCLETIME;
}

// How far the effect is through its current cycle: 3.5 s into a 2 s cycle gives 1.75, and dropping
// the whole part leaves 0.75. Without an effect it is 0.
float CCParticleEmitter::CycleFraction() const {
    const CCMyParticleSystem* effect = GetEffect();
    if (!effect) return 0.0f;
    const float s = effect->GetSinceStartTime() / effect->GetCycleTotalTime();
    // A cycle total time of 0 gives no fraction; the attributes are read at
    // the cycle's start rather than at NaN.
    if (!std::isfinite(s)) return 0.0f;
    return s - std::trunc(s);
}

// Copies at most size - 1 characters and always ends the buffer with a terminator: size 4 with
// "abcdef" gives "abc". A null buffer or zero size copies nothing, and the result is true either
// way.
bool CCParticleEmitter::CopyOut(const std::string& text, char* buffer, unsigned long size) {
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

void CCParticleEmitter::AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

// Only warns: text such as "abc" that %f cannot read is logged, quoted up to kQuoted characters,
// and the caller still goes on to parse it.
void CCParticleEmitter::WarnIfNoNumber(const char* name, const char* value) {
    float probe = 0.0f;
    if (std::sscanf(value, "%f", &probe) == 1) return;
    CCLog(kLogWarning, "ParticleEmitter: \"%.*s\" for \"%s\" holds no number; the default is used", kQuoted, value,
          name);
}

// Lengths below 0.0001 count as zero, so (0.00005, 0, 0) becomes the zero vector, while (3, 0, 4)
// becomes (0.6, 0, 0.8).
kmVec3 CCParticleEmitter::UnitOrZero(const kmVec3& in) {
    const float length = kmVec3Length(&in);
    // The negated test also sends NaN lengths to zero.
    if (!(length >= 0.0001f) || !std::isfinite(length)) return kmVec3{0.0f, 0.0f, 0.0f};
    return kmVec3{in.x / length, in.y / length, in.z / length};
}

// ----- settings

void CCParticleEmitter::SetParticleDirection(const kmVec3& direction) {
    // The up vector is kept perpendicular to the emit direction; InitParticleDirection hands it to
    // RandomDeviant together with the angle.
    m_vEmitDirection = UnitOrZero(direction);
    // A zero direction has no perpendicular; the up vector stays a finite
    // unit vector so the cone step turns nothing into nothing (still
    // particles) rather than into NaN.
    if (kmVec3LengthSq(&m_vEmitDirection) == 0.0f)
        m_vUpVector = kmVec3{0.0f, 1.0f, 0.0f};
    else
        CCParticleHelper::Perpendicular(&m_vUpVector, &m_vEmitDirection);
}

// Keeps start at most end: (5, 2) is stored as (2, 5). The emitter_start_time and emitter_end_time
// settings write the fields directly and skip this.
void CCParticleEmitter::SetCycleTime(float start, float end) {
    m_fStartTime = start;
    m_fEndTime = end;
    if (m_fStartTime > m_fEndTime) {
        m_fStartTime = end;
        m_fEndTime = start;
    }
}

void CCParticleEmitter::SetColor(const ccColor4F& start, const ccColor4F& end) {
    m_StartColor = start;
    m_EndColor = end;
}

void CCParticleEmitter::SetDynLiveTime(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynLiveTime, attribute); }
void CCParticleEmitter::SetDynAngle(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynAngle, attribute); }
void CCParticleEmitter::SetDynWidth(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynWidth, attribute); }
void CCParticleEmitter::SetDynHeight(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynHeight, attribute); }
void CCParticleEmitter::SetDynDepth(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynDepth, attribute); }
void CCParticleEmitter::SetDynSize(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynAllSize, attribute); }
void CCParticleEmitter::SetDynVelocity(DynamicAttribute* attribute) { ReplaceDynAttribute(m_pDynVelocity, attribute); }

// Hands the attribute to the matching setter, which frees the rule it replaces; an unknown name
// returns false and the attribute is not taken.
bool CCParticleEmitter::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (!name) return false;
    if (!std::strcmp(name, "live_time")) {
        SetDynLiveTime(attribute);
    } else if (!std::strcmp(name, "angle")) {
        SetDynAngle(attribute);
    } else if (!std::strcmp(name, "width")) {
        SetDynWidth(attribute);
    } else if (!std::strcmp(name, "height")) {
        SetDynHeight(attribute);
    } else if (!std::strcmp(name, "depth")) {
        SetDynDepth(attribute);
    } else if (!std::strcmp(name, "velocity")) {
        SetDynVelocity(attribute);
    } else if (!std::strcmp(name, "all_xyz")) {
        SetDynSize(attribute);
    } else {
        return false;
    }
    return true;
}

// False for a null name or value and for an unknown name; true for every handled name, even when
// the text holds no number.
bool CCParticleEmitter::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "name")) {
        SetName(value);
    } else if (!std::strcmp(name, "direction")) {
        WarnIfNoNumber(name, value);
        kmVec3 d = DEFAULT_DIRECTION;
        CCParticleHelper::ParseVec3(value, &d);
        SetParticleDirection(d);
    } else if (!std::strcmp(name, "position")) {
        WarnIfNoNumber(name, value);
        kmVec3 p = DEFAULT_DIRECTION;  // numbers the text lacks read as they do for "direction"
        CCParticleHelper::ParseVec3(value, &p);
        SetRelativePosition(p);
    } else if (!std::strcmp(name, "cycle_time")) {
        WarnIfNoNumber(name, value);
        kmVec2 window = {0.0f, 1.0f};
        CCParticleHelper::ParseVec2(value, &window);
        SetCycleTime(window.x, window.y);
    } else if (!std::strcmp(name, "emitter_start_time")) {
        WarnIfNoNumber(name, value);
        m_fStartTime = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "emitter_end_time")) {
        WarnIfNoNumber(name, value);
        m_fEndTime = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "emission_rate")) {
        WarnIfNoNumber(name, value);
        const float rate = CCParticleHelper::ParseFloat(value);
        // The negated test also logs NaN. The rate is stored as given, and ToCount holds it in the
        // count range when it is used.
        if (!(rate >= 0.0f && rate < 2147483648.0f))
            CCLog(kLogWarning, "ParticleEmitter: emission rate \"%.*s\" lies outside 0 to 2147483647; counts are held there",
                  kQuoted, value);
        SetEmissionRate(rate);
    } else if (!std::strcmp(name, "force_emit")) {
        m_bForceEmit = CCParticleHelper::ParseBool(value);
    } else if (!std::strcmp(name, "live_forever")) {
        m_bParticlesLiveForever = CCParticleHelper::ParseBool(value);
    } else if (!std::strcmp(name, "emitted_name")) {
        SetEmittedName(value);
    } else if (!std::strcmp(name, "is_cycle")) {
        // Turning cycling on also re-enables an emitter that stopped at a cycle's end or after a
        // forced burst.
        m_bIsCycle = CCParticleHelper::ParseBool(value);
        if (m_bIsCycle) SetEnabled(true);
    } else if (!std::strcmp(name, "start_color")) {
        CCParticleHelper::ParseColor(value, &m_StartColor);
    } else if (!std::strcmp(name, "end_color")) {
        CCParticleHelper::ParseColor(value, &m_EndColor);
    } else if (!std::strcmp(name, "emitter_color")) {
        // One colour, no range.
        CCParticleHelper::ParseColor(value, &m_EndColor);
        m_StartColor = m_EndColor;
    } else if (!std::strcmp(name, "use_all_size")) {
        m_bUseAllSize = CCParticleHelper::ParseBool(value);
    } else if (!std::strcmp(name, "live_time") || !std::strcmp(name, "angle") || !std::strcmp(name, "width") ||
               !std::strcmp(name, "height") || !std::strcmp(name, "depth") || !std::strcmp(name, "all_xyz") ||
               !std::strcmp(name, "velocity")) {
        // SetDynAttrib takes ownership of the parsed attribute.
        SetDynAttrib(name, ParseDynamicAttribute(value));
    } else {
        return false;
    }
    return true;
}

// Dynamic attributes come back in their text form from GetDynamicAttribute, and the other names
// are formatted by CCParticleHelper. An unknown name returns false and leaves the buffer
// untouched.
bool CCParticleEmitter::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    DynamicAttribute* dyn = nullptr;
    bool isDyn = true;
    if (!std::strcmp(name, "live_time"))
        dyn = m_pDynLiveTime;
    else if (!std::strcmp(name, "angle"))
        dyn = m_pDynAngle;
    else if (!std::strcmp(name, "width"))
        dyn = m_pDynWidth;
    else if (!std::strcmp(name, "height"))
        dyn = m_pDynHeight;
    else if (!std::strcmp(name, "depth"))
        dyn = m_pDynDepth;
    else if (!std::strcmp(name, "velocity"))
        dyn = m_pDynVelocity;
    else if (!std::strcmp(name, "all_xyz"))
        dyn = m_pDynAllSize;
    else
        isDyn = false;
    if (isDyn) {
        std::string text;
        GetDynamicAttribute(dyn, text);
        return CopyOut(text, buffer, size);
    }
    std::string text;
    if (!std::strcmp(name, "name"))
        text = m_strName;
    else if (!std::strcmp(name, "type"))
        text = m_strEmitterType;
    else if (!std::strcmp(name, "emitted_name"))
        text = m_strEmittedName;
    else if (!std::strcmp(name, "direction"))
        text = CCParticleHelper::ToString(m_vEmitDirection);
    else if (!std::strcmp(name, "position"))
        text = CCParticleHelper::ToString(m_vRelativePosition);
    else if (!std::strcmp(name, "cycle_time"))
        text = CCParticleHelper::ToString(kmVec2{m_fStartTime, m_fEndTime});
    else if (!std::strcmp(name, "emission_rate"))
        text = CCParticleHelper::ToString(m_fEmissionRate);
    else if (!std::strcmp(name, "force_emit"))
        text = CCParticleHelper::ToString(m_bForceEmit);
    else if (!std::strcmp(name, "live_forever"))
        text = CCParticleHelper::ToString(m_bParticlesLiveForever);
    else if (!std::strcmp(name, "is_cycle"))
        text = CCParticleHelper::ToString(m_bIsCycle);
    else if (!std::strcmp(name, "use_all_size"))
        text = CCParticleHelper::ToString(m_bUseAllSize);
    else if (!std::strcmp(name, "start_color"))
        text = CCParticleHelper::ToString(m_StartColor);
    else if (!std::strcmp(name, "end_color"))
        text = CCParticleHelper::ToString(m_EndColor);
    else
        return false;
    return CopyOut(text, buffer, size);
}

// Writes only settings that differ from their defaults. cycle_time is written when the start is
// not 0 or the end differs from the effect's cycle length.
void CCParticleEmitter::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    AddText(element, "name", m_strName);
    if (!CCParticleHelper::IsEqual(m_vEmitDirection, DEFAULT_DIRECTION))
        AddText(element, "direction", CCParticleHelper::ToString(m_vEmitDirection));
    if (!CCParticleHelper::IsEqual(m_vRelativePosition, DEFAULT_POSITION))
        AddText(element, "position", CCParticleHelper::ToString(m_vRelativePosition));
    if (!CCParticleHelper::IsEqual(m_fStartTime, 0.0f) || !CCParticleHelper::IsEqual(m_fEndTime, CycleTotalTime()))
        AddText(element, "cycle_time", CCParticleHelper::ToString(kmVec2{m_fStartTime, m_fEndTime}));
    if (!CCParticleHelper::IsEqual(m_fEmissionRate, DEFAULT_EMISSION_RATE))
        AddText(element, "emission_rate", CCParticleHelper::ToString(m_fEmissionRate));
    if (m_bForceEmit != DEFAULT_FORCE_EMIT) AddText(element, "force_emit", CCParticleHelper::ToString(m_bForceEmit));
    if (m_bParticlesLiveForever != DEFAULT_PARTICLES_LIVE_FOREVER)
        AddText(element, "live_forever", CCParticleHelper::ToString(m_bParticlesLiveForever));
    if (!m_strEmittedName.empty()) AddText(element, "emitted_name", m_strEmittedName);
    if (!CCParticleHelper::IsEqual(m_StartColor, DEFAULT_COLOR))
        AddText(element, "start_color", CCParticleHelper::ToString(m_StartColor));
    if (!CCParticleHelper::IsEqual(m_EndColor, DEFAULT_COLOR))
        AddText(element, "end_color", CCParticleHelper::ToString(m_EndColor));
    if (m_bIsCycle != DEFAULT_CYCLE) AddText(element, "is_cycle", CCParticleHelper::ToString(m_bIsCycle));

    // A null attribute has no text form and is left out; read back, the
    // setting takes its default.
    const auto dyn = [element](const char* name, DynamicAttribute* attribute, float byDefault) {
        if (!attribute || IsFixedAt(attribute, byDefault)) return;
        engine_sdk::TiXmlElement child("dyn");
        child.SetAttribute("type", name);
        attribute->SaveScript(&child);
        element->InsertEndChild(child);
    };
    dyn("live_time", m_pDynLiveTime, DEFAULT_TIME_LIVE);
    dyn("angle", m_pDynAngle, DEFAULT_ANGLE);
    // Only the size set in use is saved: all_xyz with use_all_size, otherwise width, height and
    // depth.
    if (m_bUseAllSize) {
        AddText(element, "use_all_size", CCParticleHelper::ToString(true));
        dyn("all_xyz", m_pDynAllSize, DEFAULT_WIDTH);
    } else {
        dyn("width", m_pDynWidth, DEFAULT_WIDTH);
        dyn("height", m_pDynHeight, DEFAULT_HEIGHT);
        dyn("depth", m_pDynDepth, DEFAULT_DEPTH);
    }
    dyn("velocity", m_pDynVelocity, DEFAULT_VELOCITY);
}

// Copies settings, not progress: the target's remainder and cycle clock restart at 0. Each dynamic
// attribute is cloned, so every emitter owns and deletes its own rules.
void CCParticleEmitter::CopyAttributesTo(CCParticleEmitter* target) {
    if (!target || target == this) return;
    CCParticle::CopyAttributesTo(target);
    target->m_strEmitterType = m_strEmitterType;
    target->m_strName = m_strName;
    target->m_vEmitDirection = m_vEmitDirection;
    target->m_vUpVector = m_vUpVector;
    target->m_vRelativePosition = m_vRelativePosition;
    target->m_fEmissionRate = m_fEmissionRate;
    target->m_StartColor = m_StartColor;
    target->m_EndColor = m_EndColor;
    target->m_fStartTime = m_fStartTime;
    target->m_fEndTime = m_fEndTime;
    target->m_bIsCycle = m_bIsCycle;
    target->m_fRemainder = 0.0f;
    target->m_fCycleClock = 0.0f;
    target->m_strEmittedName = m_strEmittedName;
    target->m_bEmitted = m_bEmitted;
    target->m_bUseAllSize = m_bUseAllSize;
    target->m_bForceEmit = m_bForceEmit;
    target->m_bParticlesLiveForever = m_bParticlesLiveForever;
    target->SetDynLiveTime(CloneDynamicAttribute(m_pDynLiveTime));
    target->SetDynAngle(CloneDynamicAttribute(m_pDynAngle));
    target->SetDynWidth(CloneDynamicAttribute(m_pDynWidth));
    target->SetDynHeight(CloneDynamicAttribute(m_pDynHeight));
    target->SetDynDepth(CloneDynamicAttribute(m_pDynDepth));
    target->SetDynSize(CloneDynamicAttribute(m_pDynAllSize));
    target->SetDynVelocity(CloneDynamicAttribute(m_pDynVelocity));
}

// ----- emission

unsigned short CCParticleEmitter::GetEmissionCount(float timeElapsed) {
    // The last count is cleared first, so a disabled emitter reports 0.
    m_nLastCreateCount = 0;
    if (!IsEnabled()) return 0;
    const float cycle = CycleTotalTime();
    // A frame longer than the cycle counts only what is left over.
    if (cycle > 0.0f) timeElapsed = timeElapsed - std::trunc(timeElapsed / cycle) * cycle;
    // With a 2 s cycle, a 5 s frame adds only 1 s to the clock.
    m_fCycleClock += timeElapsed;

    // A forced emitter waits for the clock to reach the start time, then returns its whole rate as
    // one burst and disables itself. The end time and the shortest-cycle check do not apply to it.
    if (m_bForceEmit) {
        if (m_fCycleClock < m_fStartTime) return 0;
        const unsigned short burst = ToCount(m_fEmissionRate);
        m_nLastCreateCount = burst;
        SetEnabled(false);
        return burst;
    }
    if (cycle < kShortestCycle) return 0;

    unsigned short count = 0;
    // Particles are counted only while the clock lies inside the window, both ends included.
    if (m_fStartTime <= m_fCycleClock && m_fCycleClock <= m_fEndTime) {
        // The fraction of a particle carries over to the next frame.
        m_fRemainder += timeElapsed * m_fEmissionRate;
        // Rate 10 at 0.016 s a frame adds 0.16 each frame: the seventh frame reaches 1.12, creates
        // 1 particle and keeps 0.12.
        count = ToCount(m_fRemainder);
        m_fRemainder -= count;
        m_nLastCreateCount = count;
    }
    // Past the cycle's end a cycling emitter restarts its clock, and the remainder carries into
    // the next cycle; otherwise the emitter stops until ResetData or is_cycle enables it again.
    if (m_fCycleClock > cycle) {
        if (m_bIsCycle)
            m_fCycleClock = 0.0f;
        else
            SetEnabled(false);
    }
    return count;
}

// Restarts emission from the cycle's beginning with no carried fraction and re-enables a stopped
// or burst emitter.
void CCParticleEmitter::ResetData() {
    SetEnabled(true);
    m_nLastCreateCount = 0;
    m_fCycleClock = 0.0f;
    m_fRemainder = 0.0f;
}

// The angle rule is read at the effect's cycle fraction, not at the emitter's own clock.
void CCParticleEmitter::GenerateAngle(float& angle) { angle = AttributeCalculate(m_pDynAngle, CycleFraction(), 0.0f); }

// ----- particle set-up

void CCParticleEmitter::InitParticle(CCParticle* particle) {
    // Null is ignored. Velocity must follow direction because it scales the direction just set,
    // and the fixed order keeps the random draws in the same sequence.
    if (!particle) return;
    particle->m_pEmitter = this;
    particle->m_bLiveForever = m_bParticlesLiveForever;
    particle->m_fTexLeft = 0.0f;
    particle->m_fTexTop = 0.0f;
    particle->m_fTexRight = 1.0f;
    particle->m_fTexBottom = 1.0f;
    particle->m_nRendererSlot = -1;
    InitParticlePos(particle);
    InitParticleDirection(particle);
    InitParticleVelocity(particle);
    InitParticleColor(particle);
    InitParticleLiveTime(particle);
    InitParticleDimensions(particle);
}

void CCParticleEmitter::InitParticlePos(CCParticle* particle) { particle->m_vPosition = m_vRelativePosition; }

void CCParticleEmitter::InitParticleDirection(CCParticle* particle) {
    float angle = 0.0f;
    GenerateAngle(angle);
    // Two statements: the attribute's draw comes before u.
    const float u = CCParticleHelper::UnitRandom();
    angle *= u;
    // A zero angle, from the rule or from the draw, keeps the emit direction exactly and skips
    // RandomDeviant.
    if (angle != 0.0f)
        CCParticleHelper::RandomDeviant(angle, &m_vUpVector, &particle->m_vDirection, &m_vEmitDirection);
    else
        particle->m_vDirection = m_vEmitDirection;
}

void CCParticleEmitter::InitParticleVelocity(CCParticle* particle) {
    float speed = AttributeCalculate(m_pDynVelocity, CycleFraction(), 0.0f);
    if (const CCMyParticleSystem* effect = GetEffect()) speed *= effect->GetScaleSpeed();
    // Scales the direction set just before by the rule's speed times the effect's speed scale.
    kmVec3Scale(&particle->m_vDirection, &particle->m_vDirection, speed);
}

void CCParticleEmitter::InitParticleColor(CCParticle* particle) {
    const ccColor4F& s = m_StartColor;
    const ccColor4F& e = m_EndColor;
    // Equal colours take no draws. Otherwise each component is drawn on its own, so start (1, 0,
    // 0, 1) and end (0, 0, 1, 1) can give any red and blue mix, not only points on the line
    // between them.
    if (s.r == e.r && s.g == e.g && s.b == e.b && s.a == e.a) {
        particle->m_Color = s;
        return;
    }
    // One draw per component, in this order.
    particle->m_Color.r = s.r + CCParticleHelper::UnitRandom() * (e.r - s.r);
    particle->m_Color.g = s.g + CCParticleHelper::UnitRandom() * (e.g - s.g);
    particle->m_Color.b = s.b + CCParticleHelper::UnitRandom() * (e.b - s.b);
    particle->m_Color.a = s.a + CCParticleHelper::UnitRandom() * (e.a - s.a);
}

void CCParticleEmitter::InitParticleLiveTime(CCParticle* particle) {
    const float t = AttributeCalculate(m_pDynLiveTime, CycleFraction(), DEFAULT_TIME_LIVE);
    // Remaining and total life start at the same value.
    particle->m_fTimeToLive = t;
    particle->m_fTotalTimeToLive = t;
}

void CCParticleEmitter::InitParticleDimensions(CCParticle* particle) {
    const float f = CycleFraction();
    const float defaultWidth = m_pTechnique ? m_pTechnique->GetDefaultWidth() : CCParticleTechnique::DEFAULT_WIDTH;
    const float defaultHeight = m_pTechnique ? m_pTechnique->GetDefaultHeight() : CCParticleTechnique::DEFAULT_HEIGHT;
    const float defaultDepth = m_pTechnique ? m_pTechnique->GetDefaultDepth() : CCParticleTechnique::DEFAULT_DEPTH;
    // With use_all_size one rule sets all three sizes alike. In either mode a null rule falls back
    // to the technique's default sizes, or to the technique class defaults when there is no
    // technique.
    if (m_bUseAllSize) {
        if (m_pDynAllSize) {
            const float size = AttributeCalculate(m_pDynAllSize, f, 0.0f);
            particle->m_fWidth = size;
            particle->m_fHeight = size;
            particle->m_fDepth = size;
        } else {
            particle->m_fWidth = defaultWidth;
            particle->m_fHeight = defaultHeight;
            particle->m_fDepth = defaultDepth;
        }
        return;
    }
    particle->m_fWidth = m_pDynWidth ? AttributeCalculate(m_pDynWidth, f, 0.0f) : defaultWidth;
    particle->m_fHeight = m_pDynHeight ? AttributeCalculate(m_pDynHeight, f, 0.0f) : defaultHeight;
    particle->m_fDepth = m_pDynDepth ? AttributeCalculate(m_pDynDepth, f, 0.0f) : defaultDepth;
}

}  // namespace kite
