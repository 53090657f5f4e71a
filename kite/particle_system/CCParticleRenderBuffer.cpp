/*
 * Keeps client vertex and index arrays that renderers fill, mirrors them into two GL buffer
 * objects, and draws them with the current program, blend and texture. NotitySizeChange must run
 * before DrawBuffer can draw anything. The material type sets the program and blend through
 * UpdateMaterialType, and the program is retained while it is held. The texture arrives
 * asynchronously through a CCResCspriteLoader and a ParticleTexListner. The listener's m_pBuffer
 * and the buffer's m_pPendingListener point at each other, and ClearTexture breaks that link so
 * that a late answer cannot reach this buffer.
 */
#include "kite/particle_system/CCParticleRenderBuffer.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

namespace {

// The additive program's alpha uniform, looked up in UpdateMaterialType.
const char kAlphaUniform[] = "CC_mansual_alpha";

}  // namespace

// ----- texture listener

void ParticleTexListner::OnPreparedCompleted(ResObj* object) {
    // A null buffer means this request was cancelled, so its answer is ignored.
    if (!m_pBuffer) return;
    // Clearing this first makes IsTextureLoading false even when the answer is not a csprite.
    m_pBuffer->m_pPendingListener = nullptr;
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
    if (!csprite) return;
    // The first texture is taken without retaining it.
    m_pBuffer->setTexture(csprite->GetFirstTexture2D());
    // The resource is kept for kDelayReleaseMillis (20 s) after its last user lets go.
    csprite->SetDelayReleaseTime(kDelayReleaseMillis);
}

void ParticleTexListner::Free() {
    // The pending pointer is cleared only if it is still this listener, so the listener of a newer
    // request stays recorded. The listener deletes itself and must not be touched afterwards.
    if (m_pBuffer && m_pBuffer->m_pPendingListener == this) m_pBuffer->m_pPendingListener = nullptr;
    delete this;
}

// ----- buffer

CCParticleRenderBuffer::CCParticleRenderBuffer(bool dynamicIndices)
    : m_pTexture(nullptr),
      m_tBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      m_pVertices(nullptr),
      m_pIndices(nullptr),
      m_pShaderProgram(nullptr),
      m_uBuffers{0, 0},
      m_uVertexCapacity(0),
      m_uIndexCapacity(0),
      m_nMaterialType(0),
      m_nAlphaUniform(0),
      m_pTexLoader(nullptr),
      m_pPendingListener(nullptr),
      m_bDynamicIndices(dynamicIndices) {
    // Applies material 0 at once: the position-texture-colour program and ordinary alpha blending.
    UpdateMaterialType();
}

// Frees the arrays, cancels any texture load, deletes the GL buffers (which needs a current
// context) and releases the program.
CCParticleRenderBuffer::~CCParticleRenderBuffer() {
    std::free(m_pVertices);
    std::free(m_pIndices);
    ClearTexture();
    DeleteGLBuffers();
    if (m_pShaderProgram) m_pShaderProgram->release();
}

void CCParticleRenderBuffer::DeleteGLBuffers() {
    // The names are zeroed so that DrawBuffer's check fails and a second call deletes nothing.
    if (m_uBuffers[0] || m_uBuffers[1]) glDeleteBuffers(2, m_uBuffers);
    m_uBuffers[0] = m_uBuffers[1] = 0;
}

void CCParticleRenderBuffer::NotitySizeChange(unsigned long vertexCount, unsigned long indexCount) {
    m_uVertexCapacity = vertexCount;
    m_uIndexCapacity = indexCount;
    DeleteGLBuffers();
    std::free(m_pVertices);
    std::free(m_pIndices);
    // calloc: the arrays start zeroed, and the GL buffers are filled from
    // them.
    m_pVertices = static_cast<ParticleRenderVertex*>(std::calloc(vertexCount ? vertexCount : 1, sizeof(ParticleRenderVertex)));
    // A zero count still allocates one element, so a zero size does not request a zero-byte block.
    m_pIndices = static_cast<unsigned short*>(std::calloc(indexCount ? indexCount : 1, sizeof(unsigned short)));
    if (!m_bDynamicIndices) {
        // Writes one six-index quad pattern per four vertices. Any remainder below six stays zero.
        // For q = 2, v = 8 gives 8, 9, 11, 11, 10, 9.
        for (unsigned long q = 0; q < indexCount / 6; ++q) {
            // With at most kMaxQuads quads, q * 4 stays at or below 65532 and fits in 16 bits.
            const unsigned short v = static_cast<unsigned short>(q * 4);
            unsigned short* i = m_pIndices + q * 6;
            i[0] = v;
            i[1] = static_cast<unsigned short>(v + 1);
            i[2] = static_cast<unsigned short>(v + 3);
            i[3] = static_cast<unsigned short>(v + 3);
            i[4] = static_cast<unsigned short>(v + 2);
            i[5] = static_cast<unsigned short>(v + 1);
        }
    }
    // The vertex buffer is marked dynamic because DrawBuffer rewrites it each draw. Indices are
    // static unless the renderer rewrites them.
    glGenBuffers(2, m_uBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, m_uBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(ParticleRenderVertex)), m_pVertices,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(unsigned short)), m_pIndices,
                 m_bDynamicIndices ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // Both targets are unbound so that later GL code finds no stray binding.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CCParticleRenderBuffer::DrawBuffer(unsigned long vertexCount, unsigned long indexCount, float addPowerRatio) {
    if (!m_pShaderProgram || !m_uBuffers[0] || !m_uBuffers[1]) return;
    // A count beyond capacity would read past the arrays, so nothing is drawn.
    if (vertexCount > m_uVertexCapacity || indexCount > m_uIndexCapacity) return;

    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // Only the additive material sets the alpha uniform, using the add power ratio.
    if (m_nMaterialType == 1) m_pShaderProgram->setUniformLocationWith1f(m_nAlphaUniform, addPowerRatio);
    if (m_pTexture) ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Enables the position, colour and texture-coordinate attributes used below.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    const GLsizei stride = sizeof(ParticleRenderVertex);
    glBindBuffer(GL_ARRAY_BUFFER, m_uBuffers[0]);
    // Only the vertices in use are uploaded, e.g. 10 quads upload 40 × 24 = 960 bytes.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexCount * stride), m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ParticleRenderVertex, x)));
    // Colour is four bytes at offset 12, normalised to 0 to 1. Position is at offset 0 and texture
    // coordinates at 16.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ParticleRenderVertex, r)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ParticleRenderVertex, u)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uBuffers[1]);
    // Dynamic indices are re-uploaded for the whole capacity; fixed ones were uploaded once at the
    // size change.
    if (m_bDynamicIndices)
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_uIndexCapacity * sizeof(unsigned short)),
                        m_pIndices);
    // The null offset reads indices from the start of the bound element buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

void CCParticleRenderBuffer::SetMaterialType(MaterialType type) {
    // An unchanged type returns here, so the program and blend are not reset.
    if (type == m_nMaterialType) return;
    m_nMaterialType = type;
    UpdateMaterialType();
}

void CCParticleRenderBuffer::UpdateMaterialType() {
    // The uniform location is reset, so only the additive material carries one.
    m_nAlphaUniform = 0;
    ccBlendFunc blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    if (m_nMaterialType == 1) {
        SetShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_ParticleAddBlend));
        if (m_pShaderProgram) m_nAlphaUniform = glGetUniformLocation(m_pShaderProgram->getProgram(), kAlphaUniform);
        // GL_ONE as the source factor matches the additive program's premultiplied output.
        blend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    } else if (m_nMaterialType == 0) {
        SetShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    }
    // The blend is reset on every material change, so an earlier setBlendFunc is overwritten.
    setBlendFunc(blend);
}

void CCParticleRenderBuffer::SetShaderProgram(CCGLProgram* program) {
    // Returning on the same pointer keeps the release below from dropping the last reference
    // before the retain.
    if (program == m_pShaderProgram) return;
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
    if (m_pShaderProgram) m_pShaderProgram->retain();
}

void CCParticleRenderBuffer::SetTexturePath(const std::string& path) {
    ParticleTexListner* listener = new ParticleTexListner(this);
    // ClearTexture detaches the previous listener and deletes the old loader before the new
    // request is recorded.
    ClearTexture();
    m_pPendingListener = listener;
    // The loader may hand the listener back at once (no csprite manager),
    // which clears m_pPendingListener again.
    m_pTexLoader = new CCResCspriteLoader(path, listener, kTexturePriority);
}

void CCParticleRenderBuffer::ClearTexture() {
    // The request's listener may outlive the cancel below in the resource
    // system's hands; it must no longer reach this buffer.
    if (m_pPendingListener) {
        m_pPendingListener->m_pBuffer = nullptr;
        m_pPendingListener = nullptr;
    }
    // Deleting the loader cancels its request.
    delete m_pTexLoader;
    m_pTexLoader = nullptr;
    // The texture is only forgotten, not released, since it was never retained.
    m_pTexture = nullptr;
}

CCTextureBase* CCParticleRenderBuffer::getTexture() { return m_pTexture; }

void CCParticleRenderBuffer::setTexture(CCTextureBase* texture) {
    if (texture != m_pTexture) m_pTexture = texture;
}

void CCParticleRenderBuffer::setBlendFunc(ccBlendFunc blendFunc) {
    if (blendFunc.src != m_tBlendFunc.src || blendFunc.dst != m_tBlendFunc.dst) m_tBlendFunc = blendFunc;
}

}  // namespace kite
