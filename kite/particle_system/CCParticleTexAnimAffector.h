// CCParticleTexAnimAffector ("TextureAnimator"): a flip-book on each visual
// particle. The renderer's texture is a sheet of rows x columns equal cells,
// numbered row by row:
//
//        u 0     1/c    2/c ...
//   v 0   +------+------+
//         |  0   |  1   |  ...     cell k = i * columns + j spans
//   1/r   +------+------+            u [j/c, (j+1)/c], v [i/r, (i+1)/r]
//         |  c   | c+1  |
//         +------+------+
//
// A particle shows frame trunc(age / time step), shifted by its own offset
// (the start frame, or a random one drawn at emission) modulo the frame
// count. Type 1 ("amin_type") plays once and holds the last frame; any other
// type loops. A time step of 0 or less shows the particle's offset frame.
//
// "row_num" and "col_num" reset the frame count to every cell, so a script
// gives "anim_num" after them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/particle_system/CCParticleAffector.h"

namespace kite {

class CCParticleTexAnimAffector : public CCParticleAffector {
public:
    typedef int TextureAnimationType;

    struct FloatRect {
        float left = 0.0f;
        float top = 0.0f;
        float right = 1.0f;
        float bottom = 1.0f;
    };

    static constexpr TextureAnimationType DEFAULT_ANIM_TYPE = 1;
    static constexpr float DEFAULT_TIME_STEP = 0.2f;
    static constexpr unsigned long DEFAULT_START_FRAME = 0;
    static constexpr bool DEFAULT_FRAME_RANDOM = false;

    explicit CCParticleTexAnimAffector(CCParticleTechnique* technique);

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void EffectParticle(CCParticle* particle, float timeElapsed) override;
    void CopyAttributesTo(CCParticleAffector* target) override;
    bool IsFitParticle(CCParticle* particle) override;
    void InitParticle(CCParticle* particle) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;

    // Frame count = every cell; rebuilds the cells.
    void UpdateTexcoords();
    // 0 counts as 1; both reset the frame count.
    void SetRow(unsigned long rows);
    void SetCol(unsigned long columns);
    // Lowered to rows x columns, 0 raised to 1.
    void SetNumTex(unsigned long count);
    // Ignored unless below the frame count.
    void SetStartFrame(unsigned long frame);
    void SetIsRandomStart(bool random) { m_bRandomStart = random; }
    void SetAnimType(TextureAnimationType type) { m_nAnimType = type; }
    void SetTimeStep(float seconds) { m_fTimeStep = seconds; }

    const std::vector<FloatRect>& GetTexCoords() const { return m_vTexCoords; }
    unsigned long GetNumTex() const { return m_uNumTex; }
    unsigned long GetStartFrame() const { return m_uStartFrame; }

private:
    std::vector<FloatRect> m_vTexCoords;
    TextureAnimationType m_nAnimType = DEFAULT_ANIM_TYPE;
    float m_fTimeStep = DEFAULT_TIME_STEP;
    uint32_t m_uNumTex = 1;
    uint32_t m_uStartFrame = DEFAULT_START_FRAME;
    bool m_bRandomStart = DEFAULT_FRAME_RANDOM;
    uint32_t m_uRows = 1;
    uint32_t m_uCols = 1;
};

class CCParticleTexAnimAffectorFactory : public CCParticleAffectorFactory {
public:
    std::string GetType() const override { return "TextureAnimator"; }
    CCParticleAffector* CreateAffector(CCParticleTechnique* technique) override {
        return new CCParticleTexAnimAffector(technique);
    }
};

}  // namespace kite
