#include "kite/particle_system/DynamicAttribute.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kite/particle_system/CCParticleHelper.h"

namespace kite {

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

bool Named(const char* name, const char* expected) { return name && std::strcmp(name, expected) == 0; }

void CopyOut(const std::string& text, char* buffer, unsigned long size) {
    if (!buffer || size == 0) return;
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

void AddTextChild(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    engine_sdk::TiXmlText value(text);
    child.InsertEndChild(value);
    parent->InsertEndChild(child);
}

}  // namespace

// ---------------------------------------------------------------------------
// DynamicAttribute

void DynamicAttribute::ParseScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    for (engine_sdk::TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        SetAttribute(child->Value(), OrEmpty(child->GetText()));
    }
}

// ---------------------------------------------------------------------------
// DynamicAttributeFixed

float DynamicAttributeFixed::GetValue(float) { return m_value; }

void DynamicAttributeFixed::CopyAttributesTo(DynamicAttribute* target) {
    if (!target || target->GetType() != GetType()) return;
    auto* fixed = dynamic_cast<DynamicAttributeFixed*>(target);
    if (fixed) fixed->m_value = m_value;
}

void DynamicAttributeFixed::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    element->SetAttribute("dyn_type", "fixed");
    AddTextChild(element, "value", CCParticleHelper::ToString(m_value));
}

bool DynamicAttributeFixed::SetAttribute(const char* name, const char* value) {
    if (!Named(name, "value")) return false;
    SetValue(CCParticleHelper::ParseFloat(value));
    return true;
}

bool DynamicAttributeFixed::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!Named(name, "value")) return false;
    CopyOut(CCParticleHelper::ToString(m_value), buffer, size);
    return true;
}

// ---------------------------------------------------------------------------
// DynamicAttributeRandom

float DynamicAttributeRandom::GetValue(float) { return CCParticleHelper::RangeRandom(m_min, m_max); }

void DynamicAttributeRandom::CopyAttributesTo(DynamicAttribute* target) {
    if (!target || target->GetType() != GetType()) return;
    auto* random = dynamic_cast<DynamicAttributeRandom*>(target);
    if (!random) return;
    random->m_min = m_min;
    random->m_max = m_max;
}

void DynamicAttributeRandom::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    element->SetAttribute("dyn_type", "random");
    AddTextChild(element, "min", CCParticleHelper::ToString(m_min));
    AddTextChild(element, "max", CCParticleHelper::ToString(m_max));
}

bool DynamicAttributeRandom::SetAttribute(const char* name, const char* value) {
    if (Named(name, "min")) {
        m_min = CCParticleHelper::ParseFloat(value);
        return true;
    }
    if (Named(name, "max")) {
        m_max = CCParticleHelper::ParseFloat(value);
        return true;
    }
    return false;
}

bool DynamicAttributeRandom::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (Named(name, "min")) {
        CopyOut(CCParticleHelper::ToString(m_min), buffer, size);
        return true;
    }
    if (Named(name, "max")) {
        CopyOut(CCParticleHelper::ToString(m_max), buffer, size);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// DynamicAttributeCurved

bool DynamicAttributeCurved::m_force_linear = true;

DynamicAttributeCurved::DynamicAttributeCurved() : DynamicAttribute(DAT_CURVED) {}

DynamicAttributeCurved::DynamicAttributeCurved(InterpolationType type)
    : DynamicAttribute(DAT_CURVED), m_interpolation_type(type) {}

DynamicAttributeCurved::DynamicAttributeCurved(const DynamicAttributeCurved& other)
    : DynamicAttribute(DAT_CURVED),
      m_spline(other.m_spline),
      m_interpolation_type(other.m_interpolation_type),
      m_control_points(other.m_control_points),
      m_sorted(other.m_sorted) {
    ProcessControlPoints();
}

void DynamicAttributeCurved::ResetSearch() {
    m_cached_index = 0;
    m_last_time = 0.0f;
}

namespace {

// The segment search: the index of the last point whose x is not above
// `x`, or 0 when every point lies after it (and the last index for a NaN
// time, which compares with nothing). Walks from `from`; from 0 on a list
// known to be sorted it bisects instead, which finds the same point. The
// bisection has no early exit, so its branches compile to conditional moves.
inline size_t SearchSegment(const std::vector<kmVec2>& points, size_t from, bool sorted, float x) {
    const size_t n = points.size();
    if (from == 0 && sorted && n > 0) {
        const kmVec2* base = points.data();
        size_t length = n;
        while (length > 1) {
            const size_t half = length / 2;
            base = x < base[half].x ? base : base + half;
            length -= half;
        }
        return static_cast<size_t>(base - points.data());
    }
    size_t i = from;
    while (i < n) {
        if (x < points[i].x) return i == 0 ? 0 : i - 1;
        ++i;
    }
    return i == 0 ? 0 : i - 1;
}

}  // namespace

unsigned int DynamicAttributeCurved::FindNearestControlPointIterator(float x) const {
    return static_cast<unsigned int>(SearchSegment(m_control_points, m_cached_index, m_sorted, x));
}

float DynamicAttributeCurved::GetValue(float x) {
    const size_t n = m_control_points.size();
    if (n == 0) return 0.0f;
    // Only a time above the last one walks on from the cached segment; any
    // other searches from the start. A NaN time (or last time) compares
    // false and so restarts too, rather than leaving every later call
    // walking from a stale index.
    const size_t from = x > m_last_time ? m_cached_index : 0;
    m_last_time = x;

    const size_t a = SearchSegment(m_control_points, from, m_sorted, x);
    // The cache may still point past a list shortened by a copy; at or past
    // the last point the curve holds its last value either way.
    if (a + 1 >= n) {
        m_cached_index = static_cast<unsigned int>(n);
        return m_control_points[n - 1].y;
    }
    m_cached_index = static_cast<unsigned int>(a + 1);

    const kmVec2& p0 = m_control_points[a];
    const kmVec2& p1 = m_control_points[a + 1];
    const float span = p1.x - p0.x;
    // Two points at one time: only reached before the first point (or on an
    // unsorted list); the segment has no slope to extend, so it holds p0.
    const float t = span != 0.0f ? (x - p0.x) / span : 0.0f;

    if (m_force_linear || m_interpolation_type == IT_LINEAR) {
        if (span == 0.0f) return p0.y;
        return p0.y + (p1.y - p0.y) * t;
    }
    if (m_interpolation_type == IT_SPLINE) {
        if (m_spline.GetNumPoints() == 0) return 0.0f;
        return m_spline.Interpolate(static_cast<unsigned int>(a), t).y;
    }
    return 0.0f;
}

void DynamicAttributeCurved::CopyAttributesTo(DynamicAttribute* target) {
    if (!target || target->GetType() != GetType()) return;
    auto* curved = dynamic_cast<DynamicAttributeCurved*>(target);
    if (!curved || curved == this) return;
    curved->m_interpolation_type = m_interpolation_type;
    curved->m_spline = m_spline;
    curved->m_control_points.resize(m_control_points.size());
    std::copy(m_control_points.begin(), m_control_points.end(), curved->m_control_points.begin());
    curved->ProcessControlPoints();
}

void DynamicAttributeCurved::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    element->SetAttribute("dyn_type", m_interpolation_type == IT_LINEAR ? "curve_linear" : "curve_spline");
    for (const kmVec2& p : m_control_points) AddTextChild(element, "points", CCParticleHelper::ToString(p));
}

bool DynamicAttributeCurved::SetAttribute(const char* name, const char* value) {
    // One working point per call: a piece with fewer than two numbers keeps
    // the previous piece's values for the ones it lacks.
    kmVec2 point = {0.0f, 0.0f};
    if (Named(name, "points")) {
        CCParticleHelper::ParseVec2(value, &point);
        AddControlPoint(point);
        return true;
    }
    if (Named(name, "point_list")) {
        RemoveAllControlPoints();
        std::vector<std::string> pieces;
        CCParticleHelper::Split(pieces, OrEmpty(value), "|");
        for (std::string& piece : pieces) {
            CCParticleHelper::Trim(piece, true, true);
            if (piece.empty()) continue;
            CCParticleHelper::ParseVec2(piece.c_str(), &point);
            AddControlPoint(point);
        }
        ProcessControlPoints();
        return true;
    }
    return false;
}

bool DynamicAttributeCurved::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!Named(name, "point_list")) return false;
    std::string text;
    for (const kmVec2& p : m_control_points) {
        text += CCParticleHelper::ToString(p);
        text += '|';
    }
    CopyOut(text, buffer, size);
    return true;
}

void DynamicAttributeCurved::AddControlPoint(float x, float y) { AddControlPoint(kmVec2{x, y}); }

void DynamicAttributeCurved::AddControlPoint(const kmVec2& point) {
    m_control_points.push_back(point);
    m_sorted = false;
}

void DynamicAttributeCurved::SetInterpolationType(InterpolationType type) {
    if (type == m_interpolation_type) return;
    RemoveAllControlPoints();
    m_interpolation_type = type;
}

void DynamicAttributeCurved::RemoveAllControlPoints() {
    m_control_points.clear();
    m_sorted = true;
    // A search cache left over from the old list would start a later walk
    // part-way into the new one, or past its end.
    ResetSearch();
}

void DynamicAttributeCurved::ProcessControlPoints() {
    if (m_control_points.empty()) {
        m_sorted = true;
        return;
    }
    // A merge sort: it stays within the list even when a hostile script
    // gives NaN times, which break the ordering that std::sort relies on.
    std::stable_sort(m_control_points.begin(), m_control_points.end(), ControlPointSorter());
    m_sorted = true;
    for (size_t i = 0; i < m_control_points.size(); ++i) {
        if (!std::isfinite(m_control_points[i].x) ||
            (i > 0 && m_control_points[i].x < m_control_points[i - 1].x)) {
            m_sorted = false;
            break;
        }
    }
    if (!m_force_linear && m_interpolation_type == IT_SPLINE) {
        m_spline.Clear();
        m_spline.SetDynamicPoint(m_control_points);
    }
}

// ---------------------------------------------------------------------------
// Free functions

float AttributeCalculate(DynamicAttribute* attribute, float x, float fallback) {
    return attribute ? attribute->GetValue(x) : fallback;
}

DynamicAttribute* CloneDynamicAttribute(DynamicAttribute* attribute) {
    if (!attribute) return nullptr;
    DynamicAttribute* copy = nullptr;
    switch (attribute->GetType()) {
    case DynamicAttribute::DAT_CURVED:
        copy = new DynamicAttributeCurved();
        break;
    case DynamicAttribute::DAT_RANDOM:
        copy = new DynamicAttributeRandom();
        break;
    case DynamicAttribute::DAT_FIXED:
        copy = new DynamicAttributeFixed();
        break;
    default:
        return nullptr;
    }
    attribute->CopyAttributesTo(copy);
    return copy;
}

DynamicAttribute* CreateDynamicAttribute(const char* word) {
    if (Named(word, "fixed")) return new DynamicAttributeFixed();
    if (Named(word, "random")) return new DynamicAttributeRandom();
    if (Named(word, "curved")) return new DynamicAttributeCurved();
    return nullptr;
}

}  // namespace kite
