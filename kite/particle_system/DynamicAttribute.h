// Dynamic attributes: effect numbers that may vary with a time parameter.
//
//   DynamicAttributeFixed   one value, whatever the time
//   DynamicAttributeRandom  a fresh draw between min and max at every call
//   DynamicAttributeCurved  a curve through control points (x = time,
//                           y = value), linear between points
//
// Emitters evaluate at their effect's cycle fraction, affectors at particle
// age fractions. An attribute belongs to the effect object holding it; the
// free functions at the end return new objects the caller owns.
//
// A curve evaluated at rising times walks forward from the segment it used
// last, so an emitter's calls cost a constant amount; a time that does not
// rise restarts the search (a binary search once the points are sorted), so
// the answer never depends on earlier calls. GetValue writes that cache:
// evaluation is not read-only, and one curve must not be evaluated from two
// threads at once. No evaluation allocates.
//
// Curve x
//   y |          p2 o------------   after the last point: its y, held
//     |           /
//     |     p1 o
//     |      /
//     |    /p0                     before the first point: the first
//     |  /                         segment extended backwards
//     +---------------------------
//
// Settings by name (SetAttribute / GetAttribute):
//   fixed   "value"
//   random  "min", "max"
//   curved  "points"      appends one point "x y", unsorted until processed
//           "point_list"  replaces all points: "x y|x y|..." (read back as
//                         "%.4f %.4f|" per point), sorted at once
#pragma once

#include <vector>

#include "kite/kazmath/vec2.h"
#include "kite/particle_system/EngineSdkXml.h"
#include "kite/support/CCSpline.h"

namespace kite {

class DynamicAttribute {
public:
    enum DynamicAttributeType {
        DAT_NONE = 0,
        DAT_FIXED = 1,
        DAT_RANDOM = 2,
        DAT_CURVED = 3,
    };

    DynamicAttribute() = default;
    virtual ~DynamicAttribute() = default;

    virtual float GetValue(float x = 0.0f) = 0;
    // Copies the settings into an attribute of the same class; another class
    // or null is left alone.
    virtual void CopyAttributesTo(DynamicAttribute* target) = 0;
    // Every child element of `element` becomes one SetAttribute(name, text).
    virtual void ParseScript(engine_sdk::TiXmlElement* element);
    // Writes "dyn_type" and the settings' child elements into `element`.
    virtual void SaveScript(engine_sdk::TiXmlElement* element) = 0;
    // False for a name the class does not handle. A null value reads as "".
    virtual bool SetAttribute(const char* name, const char* value) = 0;
    // Writes the setting's text into `buffer`, cut to `size` and always
    // terminated (nothing is written when size is 0); false, buffer
    // untouched, for a name the class does not answer.
    virtual bool GetAttribute(const char* name, char* buffer, unsigned long size) = 0;

    int GetType() const { return m_type; }

protected:
    explicit DynamicAttribute(int type) : m_type(type) {}
    int m_type = DAT_NONE;
};

class DynamicAttributeFixed : public DynamicAttribute {
public:
    DynamicAttributeFixed() : DynamicAttribute(DAT_FIXED) {}
    DynamicAttributeFixed(const DynamicAttributeFixed& other) = default;

    float GetValue(float x = 0.0f) override;
    void CopyAttributesTo(DynamicAttribute* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    virtual void SetValue(float value) { m_value = value; }

private:
    float m_value = 0.0f;
};

class DynamicAttributeRandom : public DynamicAttribute {
public:
    DynamicAttributeRandom() : DynamicAttribute(DAT_RANDOM) {}
    DynamicAttributeRandom(const DynamicAttributeRandom& other) = default;

    // min + (max - min) * UnitRandom(); the time is ignored.
    float GetValue(float x = 0.0f) override;
    void CopyAttributesTo(DynamicAttribute* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    void SetMin(float min) { m_min = min; }
    void SetMax(float max) { m_max = max; }
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }

private:
    float m_min = 0.0f;
    float m_max = 0.0f;
};

// Orders control points by x alone.
struct ControlPointSorter {
    bool operator()(const kmVec2& a, const kmVec2& b) const { return a.x < b.x; }
};

class DynamicAttributeCurved : public DynamicAttribute {
public:
    enum InterpolationType {
        IT_LINEAR = 0,
        IT_SPLINE = 1,
    };
    typedef std::vector<kmVec2> ControlPointList;

    // While true (always, in the engine) every curve is linear and no spline
    // is built, whatever its interpolation type. Tests turn it off to reach
    // the spline path.
    static bool m_force_linear;

    DynamicAttributeCurved();
    explicit DynamicAttributeCurved(InterpolationType type);
    // Same settings, a fresh search cache, points processed.
    DynamicAttributeCurved(const DynamicAttributeCurved& other);

    float GetValue(float x = 0.0f) override;
    // Type, spline and points, then processes the target; the target's
    // search cache is left as it was.
    void CopyAttributesTo(DynamicAttribute* target) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    // Appends a point: no sorting, no spline update.
    virtual void AddControlPoint(float x, float y);
    virtual void AddControlPoint(const kmVec2& point);

    // A different type removes every control point first (the spline keeps
    // what it had until the next processing); the same type changes nothing.
    void SetInterpolationType(InterpolationType type);
    InterpolationType GetInterpolationType() const { return m_interpolation_type; }
    const ControlPointList& GetControlPoints() const { return m_control_points; }
    size_t GetNumControlPoints() const { return m_control_points.size(); }
    void RemoveAllControlPoints();
    // Sorts the points by x and, for a spline evaluated as one, rebuilds it.
    void ProcessControlPoints();

    // The first and the last control point; both the end of the list when
    // it is empty.
    ControlPointList::const_iterator GetFirstValidIterator() const { return m_control_points.begin(); }
    ControlPointList::const_iterator GetLastValidIterator() const {
        return m_control_points.empty() ? m_control_points.end() : m_control_points.end() - 1;
    }
    // The index of the point that starts the segment holding `x`, searched
    // from the cached index: 0 before the first point, the last index at or
    // after the last point.
    unsigned int FindNearestControlPointIterator(float x) const;

private:
    void ResetSearch();

    // Where the next segment search begins, and the time of the last
    // evaluation.
    unsigned int m_cached_index = 0;
    float m_last_time = 0.0f;
    CCSimpleSpline m_spline;
    InterpolationType m_interpolation_type = IT_LINEAR;
    ControlPointList m_control_points;
    // The points are in order by x and every x is finite, so a search from
    // the start may bisect. Appended points clear it until processing.
    bool m_sorted = true;
};

// The attribute's value at `x`, or `fallback` for a null attribute.
float AttributeCalculate(DynamicAttribute* attribute, float x, float fallback);
// A new attribute of the same class with the same settings; null for null
// or an unknown class.
DynamicAttribute* CloneDynamicAttribute(DynamicAttribute* attribute);
// "fixed", "random" or "curved" (linear, empty): a new attribute with the
// class defaults; null for any other word.
DynamicAttribute* CreateDynamicAttribute(const char* word);

// Holds `attribute` in `slot`, deleting the rule held before unless it is
// the same one (clearing with null deletes it too, rather than losing it).
inline void ReplaceDynAttribute(DynamicAttribute*& slot, DynamicAttribute* attribute) {
    if (slot == attribute) return;
    delete slot;
    slot = attribute;
}

}  // namespace kite
