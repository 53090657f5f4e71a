// CCParticleBoxEmitter ("Box"): particles start uniformly inside a box of
// width x height x depth centred on the relative position, its depth along
// the box direction and its height along a vector perpendicular to it:
//
//   x range = (up x dir) * width / 2    y range = up * height / 2
//   z range = dir * depth / 2
//   position = relative + x range * a + y range * b + z range * c,
//              a, b, c drawn in that order from [-1, 1]
#pragma once

#include "kite/particle_system/CCParticleEmitter.h"

namespace kite {

class CCParticleBoxEmitter : public CCParticleEmitter {
public:
    static const kmVec3 DEFAULT_SIZE;  // (50, 50, 50)
    static const kmVec3 VECTOR3_UNIT_Z;
    static const kmVec3 VECTOR3_UNIT_Y;

    explicit CCParticleBoxEmitter(CCParticleTechnique* technique);

    void InitParticlePos(CCParticle* particle) override;
    void CopyAttributesTo(CCParticleEmitter* target) override;
    using CCParticleEmitter::CopyAttributesTo;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;

    void SetSize(const kmVec3& size);
    void SetWidth(float width);
    void SetHeight(float height);
    void SetDepth(float depth);
    // A direction shorter than 0.0001 has no box axes: logged, the box keeps
    // the direction it had.
    void SetBoxDir(const kmVec3& direction);
    const kmVec3& GetSize() const { return m_vSize; }
    const kmVec3& GetBoxDir() const { return m_vBoxDir; }

private:
    void GenAreaAxes();

    kmVec3 m_vSize;
    kmVec3 m_vXRange;
    kmVec3 m_vYRange;
    kmVec3 m_vZRange;
    kmVec3 m_vBoxDir;
    kmVec3 m_vBoxUp;
};

class CCParticleBoxEmitterFactory : public CCParticleEmitterFactory {
public:
    std::string GetType() const override { return "Box"; }
    CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) override {
        return new CCParticleBoxEmitter(technique);
    }
};

}  // namespace kite
