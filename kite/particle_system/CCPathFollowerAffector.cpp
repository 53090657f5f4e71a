#include "kite/particle_system/CCPathFollowerAffector.h"

#include <algorithm>
#include <cstring>

#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// The spline counts its points in 16 bits, and every appended point
// recalculates all tangents: a hostile list of many thousand points would
// cost quadratic time while loading. Real paths hold a handful.
constexpr unsigned kMaxPoints = 1024;

}  // namespace

CCPathFollowerAffector::CCPathFollowerAffector(CCParticleTechnique* technique) : CCParticleAffector(technique) {
    SetType("PathFollower");
    m_uWeight = 10;
}

void CCPathFollowerAffector::AddPoint(const kmVec3& point) {
    if (m_Spline.GetNumPoints() >= kMaxPoints) {
        CCLog(kLogWarning, "PathFollowerAffector: a path holds at most %u points; the rest are dropped", kMaxPoints);
        return;
    }
    m_Spline.AddPoint(point);
}

bool CCPathFollowerAffector::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "pf_pos")) {
        kmVec3 point = {0.0f, 0.0f, 0.0f};
        CCParticleHelper::ParseVec3(value, &point);
        AddPoint(point);
        return true;
    }
    if (!std::strcmp(name, "pf_pos_list")) {
        m_Spline.Clear();
        // The tangents once for the whole list rather than once a point.
        m_Spline.SetAutoCalculate(false);
        kmVec3 point = {0.0f, 0.0f, 0.0f};
        for (const std::string& piece : SplitList(value)) {
            CCParticleHelper::ParseVec3(piece.c_str(), &point);
            AddPoint(point);
        }
        m_Spline.SetAutoCalculate(true);
        m_Spline.RecalcTangents();
        return true;
    }
    return CCParticleAffector::SetAttribute(name, value);
}

bool CCPathFollowerAffector::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (name && !std::strcmp(name, "pf_pos_list")) {
        std::string text;
        for (unsigned short i = 0; i < m_Spline.GetNumPoints(); ++i)
            text += CCParticleHelper::ToString(m_Spline.GetPoint(i)) + "|";
        return CopyOut(text, buffer, size);
    }
    return CCParticleAffector::GetAttribute(name, buffer, size);
}

void CCPathFollowerAffector::EffectParticle(CCParticle* particle, float) {
    if (m_Spline.GetNumPoints() == 0) return;
    const float t = std::min(AgeFraction(particle), 1.0f);
    particle->m_vPosition = m_Spline.Interpolate(t);
}

void CCPathFollowerAffector::CopyAttributesTo(CCParticleAffector* target) {
    CCParticleAffector::CopyAttributesTo(target);
    auto* path = dynamic_cast<CCPathFollowerAffector*>(target);
    if (!path || path == this) return;
    // The same points in order, with the tangents already worked out.
    path->m_Spline = m_Spline;
}

void CCPathFollowerAffector::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleAffector::SaveScript(element);
    for (unsigned short i = 0; i < m_Spline.GetNumPoints(); ++i)
        AddText(element, "pf_pos", CCParticleHelper::ToString(m_Spline.GetPoint(i)));
}

}  // namespace kite
