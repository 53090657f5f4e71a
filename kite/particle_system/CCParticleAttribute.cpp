/*
 * Reads script elements into settings and dynamic attributes, and turns dynamic attributes to and
 * from their one-line text. ParseScript walks the element's children. A "dyn" child is built by
 * NewForDynType from its "dyn_type", filled by its own ParseScript and offered to SetDynAttrib.
 * Any other child with text goes to SetAttribute. ParseDynamicAttribute and GetDynamicAttribute
 * are the two directions of the one-line form; the second reads bounds and point lists back as
 * text through fixed-size buffers.
 */
#include "kite/particle_system/CCParticleAttribute.h"

#include <cstring>
#include <vector>

#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Read sizes of the one-line writer; the numbers always fit in 64 bytes, a
// long point list does not fit in 4096 and is cut.
constexpr unsigned long kBoundText = 64;
// The point list buffer is a std::vector filled per call, while the two 64-byte bound buffers live
// on the stack.
constexpr unsigned long kPointListText = 4096;

// Log lines quote at most this much of a hostile text.
constexpr int kQuoted = 80;

// Maps a dyn_type word to a new, empty attribute owned by the caller. A missing or unknown word
// gives null, which ParseScript logs and skips.
DynamicAttribute* NewForDynType(const char* dynType) {
    if (!dynType) return nullptr;
    if (std::strcmp(dynType, "fixed") == 0) return new DynamicAttributeFixed();
    if (std::strcmp(dynType, "random") == 0) return new DynamicAttributeRandom();
    if (std::strcmp(dynType, "curve_linear") == 0)
        return new DynamicAttributeCurved(DynamicAttributeCurved::IT_LINEAR);
    if (std::strcmp(dynType, "curve_spline") == 0)
        return new DynamicAttributeCurved(DynamicAttributeCurved::IT_SPLINE);
    return nullptr;
}

}  // namespace

void CCParticleAttribute::ParseScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    for (engine_sdk::TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Value();
        // Names compare exactly, so a child named "Dyn" is treated as an ordinary setting and its
        // text goes to SetAttribute.
        if (std::strcmp(name, "dyn") == 0) {
            const char* dynType = child->Attribute("dyn_type");
            const char* type = child->Attribute("type");
            // The type is checked before NewForDynType, so a dyn without "type" is skipped before
            // anything is allocated.
            if (!type) {
                CCLog(kLogWarning, "ParticleAttribute: a dyn element without \"type\" is skipped (line %d)",
                      child->Row());
                continue;
            }
            DynamicAttribute* attribute = NewForDynType(dynType);
            if (!attribute) {
                CCLog(kLogWarning, "ParticleAttribute: dyn \"%.*s\" has unknown dyn_type \"%.*s\", skipped", kQuoted,
                      type, kQuoted, dynType ? dynType : "");
                continue;
            }
            // The attribute is filled before it is offered, so SetDynAttrib sees the finished
            // attribute. If SetDynAttrib refuses it, this code still owns it and deletes it; if
            // SetDynAttrib accepts it, the object owns it.
            attribute->ParseScript(child);
            if (!SetDynAttrib(type, attribute)) delete attribute;
            continue;
        }
        // A child whose GetText is null is dropped without a log line.
        const char* text = child->GetText();
        if (text) SetAttribute(name, text);
    }
}

DynamicAttribute* CCParticleAttribute::ParseDynamicAttribute(const char* text) {
    std::vector<std::string> pieces;
    CCParticleHelper::Split(pieces, text ? text : "", ":");
    // Exactly two pieces are needed; "random:1,3" gives "random" and "1,3". Any other count, and
    // any unknown word, falls through to the fixed attribute at the end.
    if (pieces.size() == 2) {
        const std::string& word = pieces[0];
        const char* settings = pieces[1].c_str();
        if (word == "fixed") {
            auto* fixed = new DynamicAttributeFixed();
            fixed->SetAttribute("value", settings);
            return fixed;
        }
        if (word == "random") {
            auto* random = new DynamicAttributeRandom();
            std::vector<std::string> bounds;
            CCParticleHelper::Split(bounds, pieces[1], ",");
            // For "1,3", min gets "1" and max gets "3". With any other count the new attribute
            // keeps its own defaults, but it is still returned rather than replaced by a fixed
            // one.
            if (bounds.size() == 2) {
                random->SetAttribute("min", bounds[0].c_str());
                random->SetAttribute("max", bounds[1].c_str());
            } else {
                CCLog(kLogWarning, "ParticleAttribute: random range \"%.*s\" is not min,max; 0,0 kept", kQuoted,
                      settings);
            }
            return random;
        }
        if (word == "curve_linear" || word == "curve_spline") {
            auto* curved = new DynamicAttributeCurved(word == "curve_spline" ? DynamicAttributeCurved::IT_SPLINE
                                                                             : DynamicAttributeCurved::IT_LINEAR);
            // The point list text is handed over as it stands; the curve's SetAttribute decides
            // what it accepts.
            curved->SetAttribute("point_list", settings);
            return curved;
        }
    }
    CCLog(kLogWarning, "ParticleAttribute: \"%.*s\" is no dynamic attribute text; fixed 0 used", kQuoted,
          text ? text : "");
    // This is the fallback for null, malformed or unknown text, so callers always get an attribute
    // they must delete.
    return new DynamicAttributeFixed();
}

void CCParticleAttribute::GetDynamicAttribute(DynamicAttribute* attribute, std::string& out) {
    out.clear();
    if (!attribute) return;
    switch (attribute->GetType()) {
    case DynamicAttribute::DAT_FIXED:
        // The value sampled at time 0 is the one written after "fixed:".
        out = "fixed:" + CCParticleHelper::ToString(attribute->GetValue(0.0f));
        break;
    case DynamicAttribute::DAT_RANDOM: {
        char min[kBoundText] = "";
        char max[kBoundText] = "";
        attribute->GetAttribute("min", min, sizeof min);
        attribute->GetAttribute("max", max, sizeof max);
        out = std::string("random:") + min + "," + max;
        break;
    }
    case DynamicAttribute::DAT_CURVED: {
        // The cast is checked even though the type tag says curved; if it fails, the text gets the
        // linear prefix.
        auto* curved = dynamic_cast<DynamicAttributeCurved*>(attribute);
        const bool spline = curved && curved->GetInterpolationType() == DynamicAttributeCurved::IT_SPLINE;
        // The buffer is zero-filled, so it stays a terminated string even if GetAttribute writes
        // nothing into it.
        std::vector<char> list(kPointListText, '\0');
        attribute->GetAttribute("point_list", list.data(), list.size());
        out = spline ? "curve_spline:" : "curve_linear:";
        out += list.data();
        break;
    }
    default:
        break;
    }
}

}  // namespace kite
