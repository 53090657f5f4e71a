// CCParticleColourAffector ("Colour"): colours each particle from a table
// of colours keyed by age fraction (0 at emission, 1 at the end of life).
//
//   key  0.0 ------ 0.5 ------ 1.0
//   rgba c0   lerp   c1   lerp  c2    held after the last key; before the
//                                     first, the first two keys' line is
//                                     extended backwards
//
// Colours are written unclamped, so an extended line may leave [0, 1].
// An empty table admits no particle.
//
// Settings: "time_colour" ("KEY R G B [A]", one entry; a key given twice
// keeps the later colour) and "time_colour_list" (entries separated by "|",
// replacing the table; read back as "KEY R G B A|" per entry).
#pragma once

#include <map>
#include <string>

#include "kite/cocoa/ccTypes.h"
#include "kite/particle_system/CCParticleAffector.h"

namespace kite {

class CCParticleColourAffector : public CCParticleAffector {
public:
    typedef std::map<float, ccColor4F> ColourMap;

    explicit CCParticleColourAffector(CCParticleTechnique* technique);

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    bool IsFitParticle(CCParticle* particle) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    void AddColour(float key, const ccColor4F& colour);
    // One entry from "KEY COLOUR": split once at the first run of blanks and
    // tabs; anything but two pieces adds nothing.
    void AddColour(const std::string& text);
    void SetColourMap(const ColourMap& colours) { m_mColours = colours; }
    const ColourMap& GetColourMap() const { return m_mColours; }
    // The last entry whose key is at most `t`, or the first when `t` lies
    // before every key; end() for an empty table.
    ColourMap::const_iterator FindNearestColourMapIterator(float t) const;

private:
    ColourMap m_mColours;
};

class CCParticleColourAffectorFactory : public CCParticleAffectorFactory {
public:
    std::string GetType() const override { return "Colour"; }
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {
        return new CCParticleColourAffector(technique);
    }
};

}  // namespace kite
