// The base of every configurable effect object (emitters, affectors,
// renderers): the attribute protocol, the reader of a script element, and
// the one-line text form of dynamic attributes.
//
// A script element's children are settings: <name>text</name> goes to
// SetAttribute, and
//
//   <dyn type="velocity" dyn_type="curve_linear">
//     <points>0 1</points> <points>1 4</points>
//   </dyn>
//
// becomes a dynamic attribute handed to SetDynAttrib under the name in
// "type". The one-line forms, used inside SetAttribute texts, are
//
//   fixed:2.5   random:1,3   curve_linear:0 0|1 10|   curve_spline:...
//
// A text that does not fit gives a fixed attribute of 0 and a log line;
// scripts come from the update server and are never trusted to be well
// formed.
#pragma once

#include <string>

#include "kite/particle_system/EngineSdkXml.h"

namespace kite {

class DynamicAttribute;

class CCParticleAttribute {
public:
    virtual ~CCParticleAttribute() = default;

    // Each child element of `element`, in document order, as above. A "dyn"
    // child without "type", or of an unknown "dyn_type", is skipped with a
    // log line; a child without text is skipped. Results are not checked,
    // but a dynamic attribute that SetDynAttrib refuses is deleted.
    virtual void ParseScript(engine_sdk::TiXmlElement* element);
    // False for a name the object does not handle. Names compare exactly.
    virtual bool SetAttribute(const char* name, const char* value) = 0;
    // The setting as text in `buffer`, cut to `size` and terminated.
    virtual bool GetAttribute(const char* name, char* buffer, unsigned long size) = 0;
    // True when the object keeps `attribute` (and owns it from then on).
    virtual bool SetDynAttrib(const char* name, DynamicAttribute* attribute) = 0;

    // A new attribute, owned by the caller, from its one-line text; never
    // null.
    static DynamicAttribute* ParseDynamicAttribute(const char* text);
    // The one-line text of `attribute` in `out`; empty for null. The texts of
    // "min" and "max" are read through 64 bytes, a point list through 4096,
    // so a longer point list comes out cut.
    static void GetDynamicAttribute(DynamicAttribute* attribute, std::string& out);
};

}  // namespace kite
