// CCParticleRenderBuffer: the quads a billboard or ribbon renderer writes in
// a frame, drawn with one glDrawElements.
//
// Client arrays mirrored in two GL buffer objects, sized only when the
// renderer's quota changes (NotitySizeChange), never per frame. Each vertex
// is 24 bytes, the same in client memory and in the array buffer:
//
//    0        12       16       24
//    | x y z  | r g b a| u  v   |
//    3 floats  4 bytes  2 floats      attributes 0, 1, 2, stride 24
//              (normalised)
//
// Indices are 16-bit triangles. With fixed indices the buffer writes one
// quad pattern per 4 vertices once and uploads it as static data:
//
//    v+0 ---- v+1        triangles (v, v+1, v+3) and (v+3, v+2, v+1)
//     |     /  |
//     |   /    |
//    v+3 ---- v+2
//
// A 16-bit index reaches vertex 65535 at most, so callers never size a
// buffer for more than kMaxQuads quads.
//
// The material type picks the program and the blend: 0 the plain
// position-texture-colour program with ordinary alpha blending, 1 the
// additive program (premultiplied output, alpha scaled by the add power
// ratio) with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA); another type keeps the
// program it has with ordinary alpha blending.
//
// The texture comes from a csprite resource (a package or a plain image)
// loaded asynchronously by path; the buffer does not retain it, the loader's
// resource keeps it alive. Until it arrives the renderers draw nothing.
//
// Main thread only; needs a current GL context from the first size change on.
#pragma once

#include <string>

#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/resource/CCResObject.h"

namespace kite {

class CCGLProgram;
class CCParticleRenderBuffer;
class CCResCspriteLoader;

typedef int MaterialType;

// One vertex of the buffer, laid out as the diagram above.
struct ParticleRenderVertex {
    float x, y, z;
    unsigned char r, g, b, a;
    float u, v;
};
static_assert(sizeof(ParticleRenderVertex) == 24, "the GL attribute layout assumes 24-byte vertices");

// The listener of one texture request: gives the buffer the resource's
// first texture and keeps the resource 20 s after its last user lets go, so
// that an effect played again soon finds its texture loaded.
class ParticleTexListner final : public ResObj::Listner {
public:
    static const uint32_t kDelayReleaseMillis = 20000;

    explicit ParticleTexListner(CCParticleRenderBuffer* buffer) : m_pBuffer(buffer) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override;

private:
    friend class CCParticleRenderBuffer;
    // Not owned; null once the buffer has given up on this request.
    CCParticleRenderBuffer* m_pBuffer;
};

class CCParticleRenderBuffer : public CCTextureProtocol {
public:
    // The most quads one buffer holds: four vertices a quad, and the last
    // vertex index must fit in 16 bits.
    static const unsigned long kMaxQuads = 16384;
    static const unsigned short kTexturePriority = 0xFFDC;

    explicit CCParticleRenderBuffer(bool dynamicIndices);
    ~CCParticleRenderBuffer() override;
    CCParticleRenderBuffer(const CCParticleRenderBuffer&) = delete;
    CCParticleRenderBuffer& operator=(const CCParticleRenderBuffer&) = delete;

    // Throws the arrays and GL buffers away and makes new zeroed ones.
    void NotitySizeChange(unsigned long vertexCount, unsigned long indexCount);
    // Draws the first vertexCount vertices through the first indexCount
    // indices; nothing without a program or buffers, or past a capacity.
    void DrawBuffer(unsigned long vertexCount, unsigned long indexCount, float addPowerRatio);

    ParticleRenderVertex* GetVertexData() { return m_pVertices; }
    unsigned short* GetIndexData() { return m_pIndices; }
    unsigned long GetVertexCapacity() const { return m_uVertexCapacity; }
    unsigned long GetIndexCapacity() const { return m_uIndexCapacity; }

    void SetMaterialType(MaterialType type);
    MaterialType GetMaterialType() const { return m_nMaterialType; }
    void UpdateMaterialType();
    void SetShaderProgram(CCGLProgram* program);
    CCGLProgram* GetShaderProgram() const { return m_pShaderProgram; }

    // Starts loading the texture of the path (a csprite package or plain
    // image), cancelling the load asked for before.
    void SetTexturePath(const std::string& path);
    // Drops the texture and any load in flight.
    void ClearTexture();
    // True from a request until its answer (or its cancel).
    bool IsTextureLoading() const { return m_pPendingListener != nullptr; }

    // CCTextureProtocol; the texture is not retained.
    CCTextureBase* getTexture() override;
    void setTexture(CCTextureBase* texture) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override;

private:
    friend class ParticleTexListner;
    void DeleteGLBuffers();

    CCTextureBase* m_pTexture;  // not retained
    ccBlendFunc m_tBlendFunc;
    ParticleRenderVertex* m_pVertices;
    unsigned short* m_pIndices;
    CCGLProgram* m_pShaderProgram;  // retained
    unsigned int m_uBuffers[2];     // vertices, indices
    unsigned long m_uVertexCapacity;
    unsigned long m_uIndexCapacity;
    MaterialType m_nMaterialType;
    int m_nAlphaUniform;
    CCResCspriteLoader* m_pTexLoader;
    // The listener of the request in flight; it clears this when answered
    // or freed.
    ParticleTexListner* m_pPendingListener;
    bool m_bDynamicIndices;
};

}  // namespace kite
