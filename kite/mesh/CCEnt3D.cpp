/*
 * Draws a 3D mesh entity with OpenGL ES 2. It requests its mesh asynchronously and, when the mesh
 * names a skeleton, requests that skeleton too; GPU vertex and index buffers are built and a
 * shader is chosen only once the last needed resource arrives. Each listener holds a back pointer
 * to the entity, and the entity holds a pointer to each pending listener; whichever side goes
 * first clears the link, so a cancelled request's late completion is dropped. Each frame, PreDraw
 * advances the enabled animations and skins vertices on the CPU, then Draw uploads them and issues
 * the indexed draw.
 */
#include "kite/mesh/CCEnt3D.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "kite/CCDirector.h"
#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "kite/mesh/SkeletonInstance.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

namespace {

const char kBlendColorUniform[] = "CC_blend_color";
const char kUVOffsetUniform[] = "uv_offset";
// Byte offsets of the drawn vertex layout (see the header).
const uintptr_t kTexCoordOffset = 12;
// Position is 3 floats at offset 0, so texture coordinates start at 3 × 4 = 12 and, being 2
// floats, leave the colour to start at 12 + 8 = 20.
const uintptr_t kColourOffset = 20;

}  // namespace

// ----- listeners

void MeshLoadListener::OnPreparedCompleted(ResObj* object) {
    // A null entity means the request was cancelled. The entity's link is cleared before the
    // callback and the listener's own link too, so a repeated completion does nothing.
    CCEnt3D* entity = m_pEntity;
    if (!entity) return;
    if (entity->m_pMeshListener == this) entity->m_pMeshListener = nullptr;
    m_pEntity = nullptr;
    entity->LoadMeshCompleted(object);
}

// The entity's link is cleared only if it still points here, which leaves a newer listener the
// entity holds untouched.
void MeshLoadListener::Free() {
    if (m_pEntity && m_pEntity->m_pMeshListener == this) m_pEntity->m_pMeshListener = nullptr;
    delete this;
}

void CSkeletonAsyncLoadListner::OnPreparedCompleted(ResObj* object) {
    CCEnt3D* entity = m_pEntity;
    if (!entity) return;
    if (entity->m_pSkeletonListener == this) entity->m_pSkeletonListener = nullptr;
    m_pEntity = nullptr;
    entity->LoadSkeletonCompleted(object);
}

void CSkeletonAsyncLoadListner::Free() {
    if (m_pEntity && m_pEntity->m_pSkeletonListener == this) m_pEntity->m_pSkeletonListener = nullptr;
    delete this;
}

void CMeshTexListener::OnPreparedCompleted(ResObj* object) {
    CCEnt3D* entity = m_pEntity;
    if (!entity) return;
    if (entity->m_pTexListener == this) entity->m_pTexListener = nullptr;
    m_pEntity = nullptr;
    // A resource that is not a csprite is ignored and the current texture stays.
    if (CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object)) entity->setTexture(csprite->GetFirstTexture2D());
}

void CMeshTexListener::Free() {
    if (m_pEntity && m_pEntity->m_pTexListener == this) m_pEntity->m_pTexListener = nullptr;
    delete this;
}

// ----- entity

CCEnt3D::CCEnt3D() : m_tBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, m_uWrapS(GL_REPEAT), m_uWrapT(GL_REPEAT) {}

// Buffers go first; ReleaseSkeleton already drops the skeleton instance, leaving FreeSkeletonState
// with the animation states and bone matrices.
CCEnt3D::~CCEnt3D() {
    DeleteBuffers();
    SetMaterialTexture(std::string());
    ReleaseMeshRes();
    ReleaseSkeleton();
    SetShaderProgram(nullptr);
    FreeSkeletonState();
}

void CCEnt3D::SetMesh(const std::string& name) {
    // The old request is cancelled under the name it was made with.
    ReleaseMeshRes();
    // Starting over: the old mesh's buffers must not be drawn with the new
    // mesh's index count.
    DeleteBuffers();
    m_strMeshName = name;
    MeshLoadListener* listener = new MeshLoadListener(this);
    m_pMeshListener = listener;
    ResObj* mesh = nullptr;
    // The loader may hand back the mesh object before it has loaded. It is retained here, and
    // LoadMeshCompleted accepts only a resource that is this same pointer.
    m_uMeshRequestId = CCMeshManager::sharedCCMeshManger()->AsyncLoad(name, listener, &mesh, kMeshPriority,
                                                                      ResObj::kNoLoadTimeout, false);
    m_pMesh = static_cast<CCMesh*>(mesh);
    if (m_pMesh) m_pMesh->retain();
}

void CCEnt3D::ReleaseMeshRes() {
    // Unlinking the listener first means a load that completes later no longer reaches this
    // entity.
    if (m_pMeshListener) {
        m_pMeshListener->m_pEntity = nullptr;
        m_pMeshListener = nullptr;
    }
    if (!m_pMesh) return;
    // Without the manager its objects are gone with it: nothing to give back.
    if (g_sharedMeshManger) {
        g_sharedMeshManger->CancelAsyncLoad(m_strMeshName, m_uMeshRequestId);
        m_pMesh->release(false);
    }
    m_uMeshRequestId = 0;
    m_pMesh = nullptr;
}

void CCEnt3D::ReleaseSkeleton() {
    if (m_pSkeletonListener) {
        m_pSkeletonListener->m_pEntity = nullptr;
        m_pSkeletonListener = nullptr;
    }
    if (m_pSkeleton) {
        if (g_sharedSkeletonManger) {
            g_sharedSkeletonManger->CancelAsyncLoad(m_strSkeletonName, m_uSkeletonRequestId);
            m_pSkeleton->release(false);
        }
        m_uSkeletonRequestId = 0;
        m_pSkeleton = nullptr;
    }
    // The skeleton instance is dropped here too, while the animation states and bone matrices stay
    // until FreeSkeletonState runs.
    if (m_pSkeletonInstance) {
        m_pSkeletonInstance->release();
        m_pSkeletonInstance = nullptr;
    }
}

void CCEnt3D::SetMaterialTexture(const std::string& name) {
    if (m_pTexListener) {
        m_pTexListener->m_pEntity = nullptr;
        m_pTexListener = nullptr;
    }
    delete m_pTexLoader;
    m_pTexLoader = nullptr;
    // The old loader held the resource that kept the texture alive.
    m_pTexture = nullptr;
    // An empty name only clears the current texture.
    if (name.empty()) return;
    CMeshTexListener* listener = new CMeshTexListener(this);
    m_pTexListener = listener;
    // Without a csprite manager the loader frees the listener at once,
    // which clears m_pTexListener again.
    m_pTexLoader = new CCResCspriteLoader(name, listener, kTexturePriority);
}

// Type 1 gives additive blending (source alpha, one), and any other value gives ordinary alpha
// blending.
void CCEnt3D::SetMaterialType(int type) {
    m_tBlendFunc = {static_cast<GLenum>(GL_SRC_ALPHA),
                    static_cast<GLenum>(type == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA)};
}

// Enabling always records the name with its loop flag, even before the skeleton's states exist, so
// LoadSkeletonCompleted can apply it later. Disabling returns false for a name never recorded,
// even if its state is enabled.
bool CCEnt3D::SetAnimationEnable(const std::string& name, bool enable, bool loop) {
    CCAnimationState* state = m_pAnimationStates ? m_pAnimationStates->getAnimationState(name) : nullptr;
    if (enable) {
        if (state) {
            state->setEnabled(true);
            state->setLoop(loop);
        }
        m_mEnabledAnimations[name] = loop;
        return true;
    }
    auto found = m_mEnabledAnimations.find(name);
    if (found == m_mEnabledAnimations.end()) return false;
    if (state) {
        state->setEnabled(false);
        state->setLoop(loop);
    }
    m_mEnabledAnimations.erase(found);
    return true;
}

void CCEnt3D::LoadMeshCompleted(ResObj* resource) {
    // Comparing with the pointer now held drops results from an earlier SetMesh; failed loads are
    // ignored too.
    if (!resource || resource != m_pMesh || resource->GetCurrentState() != kResStateOk) return;
    // A mesh with a skeleton builds nothing yet: buffers and shader wait for
    // LoadSkeletonCompleted, because its vertex data then comes from the skeleton instance.
    if (m_pMesh->HasSkeleton()) {
        ReleaseSkeleton();
        m_strSkeletonName = m_pMesh->GetSkeletonName();
        CSkeletonAsyncLoadListner* listener = new CSkeletonAsyncLoadListner(this);
        m_pSkeletonListener = listener;
        ResObj* skeleton = nullptr;
        m_uSkeletonRequestId = CCSkeleton3DManager::sharedCCSkeletonManger()->AsyncLoad(
            m_strSkeletonName, listener, &skeleton, kMeshPriority, ResObj::kNoLoadTimeout, false);
        m_pSkeleton = static_cast<CCSkeleton*>(skeleton);
        if (m_pSkeleton) m_pSkeleton->retain();
        return;
    }
    CreateBufferVBO();
    InitShaderProgram();
}

// Each pointer is nulled after freeing, so this can run more than once.
void CCEnt3D::FreeSkeletonState() {
    delete m_pAnimationStates;
    m_pAnimationStates = nullptr;
    std::free(m_pBoneMatrices);
    m_pBoneMatrices = nullptr;
    m_uBoneMatrixCount = 0;
    m_uBoneMatrixBytes = 0;
    if (m_pSkeletonInstance) {
        m_pSkeletonInstance->release();
        m_pSkeletonInstance = nullptr;
    }
}

void CCEnt3D::LoadSkeletonCompleted(ResObj* resource) {
    // Cleared before the checks, because PreDraw treats a nonzero request id as a skeleton still
    // loading and skips animation.
    m_uSkeletonRequestId = 0;
    if (!resource || resource != m_pSkeleton || resource->GetCurrentState() != kResStateOk) return;
    // A second arrival (the mesh asked again) starts from a clean slate.
    FreeSkeletonState();
    m_pAnimationStates = new CCAnimationStateSet();
    m_pSkeleton->_initAnimationState(m_pAnimationStates);
    m_pSkeletonInstance = new SkeletonInstance(m_pSkeleton, m_pMesh);
    m_uBoneMatrixCount = m_pSkeletonInstance->getNumBones();
    // One kmMat4 per bone: 30 bones take 30 × sizeof(kmMat4) bytes. The matrices start as identity
    // until the first pose is read.
    m_uBoneMatrixBytes = static_cast<uint32_t>(m_uBoneMatrixCount * sizeof(kmMat4));
    if (m_uBoneMatrixCount) {
        m_pBoneMatrices = static_cast<kmMat4*>(std::malloc(m_uBoneMatrixBytes));
        for (uint16_t i = 0; i < m_uBoneMatrixCount; ++i) kmMat4Identity(&m_pBoneMatrices[i]);
    }
    // Replays animations requested before the skeleton arrived; names the skeleton lacks are
    // skipped but stay recorded.
    for (const auto& entry : m_mEnabledAnimations) {
        if (CCAnimationState* state = m_pAnimationStates->getAnimationState(entry.first)) {
            state->setEnabled(true);
            state->setLoop(entry.second);
        }
    }
    CreateBufferVBO();
    InitShaderProgram();
}

bool CCEnt3D::IsSkinned() const {
    // Skinned means the mesh wants a skeleton and the instance already holds a CPU vertex buffer.
    return m_pMesh && m_pMesh->HasSkeleton() && m_pSkeletonInstance && m_pSkeletonInstance->GetBuffer();
}

void CCEnt3D::DeleteBuffers() {
    if (m_uVertexBuffer) glDeleteBuffers(1, &m_uVertexBuffer);
    if (m_uIndexBuffer) glDeleteBuffers(1, &m_uIndexBuffer);
    m_uVertexBuffer = 0;
    m_uIndexBuffer = 0;
}

void CCEnt3D::CreateBufferVBO() {
    // Missing or empty mesh data returns before DeleteBuffers, so any buffers already built stay
    // in place.
    if (!m_pMesh || !m_pMesh->GetVertexBuffer() || m_pMesh->GetVertexBufferSize() == 0 ||
        !m_pMesh->GetIndexBuffer() || m_pMesh->GetIndexBufferSize() == 0)
        return;
    DeleteBuffers();
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    m_uVertexBuffer = names[0];
    m_uIndexBuffer = names[1];
    const bool skinned = IsSkinned();
    // A skinned mesh seeds the GPU buffer from the instance's vertices, the same block of bytes
    // that Draw later re-uploads.
    const uint8_t* vertices = skinned ? m_pSkeletonInstance->GetBuffer() : m_pMesh->GetVertexBuffer();
    const uint32_t bytes = skinned ? m_pSkeletonInstance->GetBufferSize() : m_pMesh->GetVertexBufferSize();
    glBindBuffer(GL_ARRAY_BUFFER, m_uVertexBuffer);
    // Any mesh with a skeleton gets dynamic usage, since Draw rewrites its vertices each frame
    // with glBufferSubData.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices,
                 m_pMesh->HasSkeleton() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_pMesh->GetIndexBufferSize()),
                 m_pMesh->GetIndexBuffer(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CCEnt3D::InitShaderProgram() {
    if (!m_pMesh) return;
    // The shader key follows HasDiffuse, matching Draw, which feeds the colour attribute only to
    // diffuse meshes.
    SetShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(m_pMesh->HasDiffuse() ? kCCShader_ModelBlend
                                                                                            : kCCShader_ModelBlendNC));
}

void CCEnt3D::SetShaderProgram(CCGLProgram* program) {
    // Setting the current program again returns here, so it is never released before being
    // retained again.
    if (program == m_pShaderProgram) return;
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
    m_nBlendColorLocation = 0;
    m_nUVOffsetLocation = 0;
    if (!program) return;
    program->retain();
    m_nBlendColorLocation = glGetUniformLocation(program->getProgram(), kBlendColorUniform);
    m_nUVOffsetLocation = glGetUniformLocation(program->getProgram(), kUVOffsetUniform);
}

void CCEnt3D::UpdateEnabledAnimations(float dt) {
    if (!m_pAnimationStates) return;
    // Walks the entity's recorded names, not the set's enabled list; addTime wraps looping states
    // and clamps the others to their length.
    for (const auto& entry : m_mEnabledAnimations)
        if (CCAnimationState* state = m_pAnimationStates->getAnimationState(entry.first)) state->addTime(dt);
}

bool CCEnt3D::PreDraw(float dt) {
    // False means nothing can be drawn yet: no mesh, a mesh that is not ready, or a skeleton that
    // is present but not ready. A mesh with no skeleton, or one whose skeleton is still loading,
    // returns true without animating.
    if (!m_pMesh || !m_pMesh->IsOk()) return false;
    if (m_pSkeleton && !m_pSkeleton->IsOk()) return false;
    if (!m_pSkeleton || m_uSkeletonRequestId != 0) return true;
    if (!m_pSkeletonInstance || !m_pAnimationStates) return true;
    // The order matters: times advance, the instance poses from the states, bone matrices are
    // read, and then the mesh skins into the instance's buffer that Draw uploads.
    UpdateEnabledAnimations(dt);
    m_pSkeletonInstance->setAnimationState(*m_pAnimationStates);
    if (m_pBoneMatrices) m_pSkeletonInstance->_getBoneMatrices(m_pBoneMatrices);
    if (m_pSkeletonInstance->GetBuffer())
        m_pMesh->AnimateVertices(m_pBoneMatrices, m_uBoneMatrixCount, m_pSkeletonInstance->GetBuffer(),
                                 m_pSkeletonInstance->GetBufferSize());
    return true;
}

void CCEnt3D::Draw() {
    if (!m_pShaderProgram || !m_uVertexBuffer || !m_pMesh) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    if (CheckUniformValid(m_nUVOffsetLocation))
        m_pShaderProgram->setUniformLocationWith2f(m_nUVOffsetLocation, m_fOffsetU, m_fOffsetV);
    if (CheckUniformValid(m_nBlendColorLocation))
        m_pShaderProgram->setUniformLocationWith4f(m_nBlendColorLocation, m_tBlendColor.r, m_tBlendColor.g,
                                                   m_tBlendColor.b, m_tBlendColor.a);
    if (m_pTexture) {
        ccGLBindTexture2D(m_pTexture->getName());
        // Wrap modes are applied only while marked dirty, to the texture just bound.
        if (m_bWrapDirty) {
            // The cache binds on unit 0 but leaves the active unit alone
            // when the texture was bound already.
            glActiveTexture(GL_TEXTURE0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(m_uWrapS));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(m_uWrapT));
            m_bWrapDirty = false;
        }
    }
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    const bool diffuse = m_pMesh->HasDiffuse();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords |
                            (diffuse ? kCCVertexAttribFlag_Color : 0));

    glBindBuffer(GL_ARRAY_BUFFER, m_uVertexBuffer);
    // Re-uploads the vertices PreDraw skinned this frame into the dynamic buffer.
    if (IsSkinned())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_pSkeletonInstance->GetBufferSize()),
                        m_pSkeletonInstance->GetBuffer());
    // The stride comes from the mesh, while the fixed offsets assume each vertex begins with
    // position, texture coordinates and colour.
    const GLsizei stride = m_pMesh->GetVertexSize();
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(kTexCoordOffset));
    if (diffuse)
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(kColourOffset));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIndexBuffer);
    // Indices are 16-bit, so one draw can reach at most 65536 vertices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_pMesh->GetIndexCount()), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

}  // namespace kite
