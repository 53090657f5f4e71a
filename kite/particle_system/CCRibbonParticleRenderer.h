// CCRibbonParticleRenderer ("RibbonTrail"): a flat trail behind every visual
// particle of a technique, all trails drawn with one call through a render
// buffer whose indices are rewritten every frame.
//
// Each particle owns one chain of elements (points laid down along its path,
// each with a colour, a width and texture coordinates) while it lives; the
// particle's renderer slot is its chain index. Chains are handed out at draw
// time, lowest free index first, and given back when the particle expires
// (after 0.3 s of fading, in which the trail shrinks from its tail).
//
// Sizes: one chain per particle of the quota, at most 50; each chain a ring
// of "ribbon_max_element" slots (5 to 200) inside one array, chain c from
// slot c * m on:
//
//    slots of chain c:   [ 0 ][ 1 ][ 2 ] ... [m-1]
//                              ^head        ^tail
//    newest at head, oldest at tail, walking head -> tail (wrapping at m);
//    a new element goes one slot before the head, and when the head meets
//    the tail the oldest is dropped.
//
// A particle lays a point down only once it is two element lengths
// ("ribbon_length" / max elements) from its newest point, so the newest
// point trails it by one to two lengths and a still particle adds nothing.
// Trails live in world coordinates: in local space the particle positions are
// carried through the technique's transform, and the technique draws ribbons
// without it.
//
// Each element becomes two vertices across the trail, in the plane of
// constant z, and each joined pair of elements two triangles:
//
//    newest  e0-  e0+       -: position - offset, texture (0, s)
//             |  /  |        +: position + offset, texture (1, s)
//            e1-  e1+       s: distance from the newest along the trail,
//             |  /  |          0 to 1 (UV direction 1 swaps u and v)
//    oldest  e2-  e2+
//
//    vertices 2k (e_k-) and 2k+1 (e_k+); each pair of elements joins as the
//    triangles (e0-, e0+, e1-) and (e0+, e1+, e1-)
//
// The offset is half the element's width across the trail's direction; a
// trail of two elements, or one running along z, has no width and draws
// nothing visible.
//
// Renderers of template techniques keep their settings only: no buffer, no
// texture, no drawing. Main thread only.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/vec2.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticleRenderer.h"

namespace kite {

class CCParticleRenderBuffer;

class CCRibbonParticleRenderer : public CCParticleRenderer {
public:
    KITE_MEM_POOL_DECLARE();

    typedef int RibbonUVDirection;

    static constexpr RibbonUVDirection DEFAULT_UV_DIR = 0;
    static const ccColor4F DEFAULT_COLOR;
    static const ccColor4F DEFAULT_CHANGE_COLOR;
    static constexpr unsigned long DEFAULT_MAX_ELEMENT = 50;
    static constexpr float DEFAULT_TRAIL_LEN = 128.0f;
    static constexpr float DEFAULT_WIDTH = 16.0f;
    static constexpr float DEFAULT_CHANGE_WIDTH = 0.0f;

    // The ranges the settings are kept in: a chain per particle up to 50,
    // which with 200 elements each and two vertices an element stays well
    // inside what 16-bit indices reach (20,000 vertices).
    static constexpr unsigned long kMaxChains = 50;
    static constexpr unsigned long kMinElements = 5;
    static constexpr unsigned long kMaxElements = 200;
    static constexpr float kMinTrailLength = 32.0f;
    // How long an expired particle's trail takes to shrink away.
    static constexpr float kFadeTime = 0.3f;

    // One trail's place in the element array; head and tail are offsets
    // inside the chain's slots, -1 when the chain is empty.
    struct ChainSegment {
        unsigned long start;
        long head;
        long tail;
    };
    struct RibbonElement {
        ccColor4F colour;
        kmVec3 position;
        kmVec2 texCoordFirst;   // the vertex at position - offset
        kmVec2 texCoordSecond;  // the vertex at position + offset
        float width;
    };

    explicit CCRibbonParticleRenderer(CCParticleTechnique* technique);
    ~CCRibbonParticleRenderer() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void CopyAttributesTo(CCParticleRenderer* target) override;
    void Draw(std::list<CCParticle*>& particles) override;
    void NotifyParticleQuota(unsigned long quota) override;
    void SetMaterialTexture(const std::string& name) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    void ParticleExpired(CCParticle* particle) override;
    void SetMaterialType(MaterialType type) override;
    void ResetData() override;
    bool FadeOutParticle(CCParticle* particle, float timeElapsed) override;

    void SetWidth(float width) { m_fWidth = width; }
    float GetWidth() const { return m_fWidth; }
    void SetChangeWidth(float change) { m_fChangeWidth = change; }
    float GetChangeWidth() const { return m_fChangeWidth; }
    void SetColour(const ccColor4F& colour) { m_Colour = colour; }
    const ccColor4F& GetColour() const { return m_Colour; }
    void SetChangeColour(const ccColor4F& change) { m_ChangeColour = change; }
    const ccColor4F& GetChangeColour() const { return m_ChangeColour; }
    void SetRibbonUVDirection(RibbonUVDirection direction) { m_nUVDirection = direction; }
    RibbonUVDirection GetRibbonUVDirection() const { return m_nUVDirection; }
    // At least 32.
    void SetTrailLength(float length);
    float GetTrailLength() const { return m_fTrailLength; }
    // Kept within 5..200; the trails are laid out anew (emptied) at the next
    // draw.
    void SetMaxElement(unsigned long count);
    unsigned long GetMaxElement() const { return m_uMaxElements; }

    // ----- the chains (each does nothing, or answers 0 or false, for an
    // index not below the chain count or before the first layout)
    void AddChainElement(unsigned long chain, const kmVec3& position);
    // Drops the oldest element; refused for a chain of 0 or 1 elements.
    bool RemoveChainElement(unsigned long chain);
    // Up to `count` of the oldest, always leaving one.
    void RemoveCountChian(unsigned long chain, int count);
    unsigned long GetNumChainElements(unsigned long chain) const;
    // Empties the chain and forgets its head position.
    void ClearChain(unsigned long chain);

    // ----- what a frame left behind, for tests and tools
    unsigned long GetChainCount() const { return m_uChainCount; }
    float GetElementLength() const { return m_fElementLength; }
    unsigned long GetFadeOutCount() const { return m_uMaxElements; }
    const std::vector<ChainSegment>& GetChains() const { return m_vChains; }
    // The element `k` places from the newest of the chain (0 the newest).
    const RibbonElement* GetChainElement(unsigned long chain, unsigned long k) const;
    const std::map<unsigned long, kmVec3>& GetHeadPositions() const { return m_mHeadPositions; }
    // Null for a template technique's renderer.
    CCParticleRenderBuffer* GetRenderBuffer() const { return m_pRenderBuffer; }
    unsigned long GetFrameVertexCount() const { return m_uFrameVertexCount; }
    unsigned long GetFrameIndexCount() const { return m_uFrameIndexCount; }

private:
    // The steps of Draw after the heads are known.
    void LayOut();
    void GrowChains();
    void UpdateTexCoords();
    void Age(float seconds);
    bool FillBuffer();
    bool HasHead(unsigned long chain) const { return m_mHeadPositions.count(chain) != 0; }
    // The lowest chain index nobody holds (the chain count when all are
    // held).
    unsigned long LowestFreeChain() const;
    RibbonElement& ElementAt(const ChainSegment& chain, long offset) {
        return m_vElements[chain.start + static_cast<unsigned long>(offset)];
    }
    long Older(long offset) const { return offset + 1 == static_cast<long>(m_uRingSize) ? 0 : offset + 1; }
    long Newer(long offset) const { return offset == 0 ? static_cast<long>(m_uRingSize) - 1 : offset - 1; }

    std::vector<ChainSegment> m_vChains;
    RibbonUVDirection m_nUVDirection;
    ccColor4F m_Colour;
    ccColor4F m_ChangeColour;
    // max elements x chain count records, reused as rings; allocated once per
    // layout.
    std::vector<RibbonElement> m_vElements;
    unsigned long m_uMaxElements;
    // The max elements of the last layout: the rings keep it until the next
    // layout, however the setting changes in between.
    unsigned long m_uRingSize;
    unsigned long m_uChainCount;
    float m_fTrailLength;
    float m_fWidth;
    float m_fChangeWidth;
    float m_fElementLength;
    bool m_bLayoutDirty;
    std::map<unsigned long, kmVec3> m_mHeadPositions;
    unsigned long m_uVertexCapacity;
    unsigned long m_uIndexCapacity;
    unsigned long m_uFrameIndexCount;
    unsigned long m_uFrameVertexCount;
    CCParticleRenderBuffer* m_pRenderBuffer;
};

class CCRibbonParticleRendererFactory : public CCParticleRendererFactory {
public:
    std::string GetType() const override { return "RibbonTrail"; }
    CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) override;
};

}  // namespace kite
