// CCEnt3D: one mesh drawn with GL ES 2.0 vertex and index buffers of its
// own, with an optional skeleton (animation states, skinning on the CPU), a
// texture, a blend function, a blend colour and a texture-coordinate
// offset. It is no scene node: its owner sets up the model-view matrix and
// calls PreDraw, then Draw.
//
// Loading runs by itself once SetMesh and SetMaterialTexture are called:
//
//   SetMesh ─► mesh manager ─► LoadMeshCompleted ─┬─ no skeleton ─► buffers, program
//                                                 └─► skeleton manager ─► LoadSkeletonCompleted
//                                                      (states, SkeletonInstance, bone
//                                                       matrices) ─► buffers, program
//   SetMaterialTexture ─► csprite loader ─► setTexture (the first texture)
//
// Until the mesh (and its skeleton) have arrived the entity draws nothing. A
// mesh without vertices or indices, or whose skeleton never loads, is never
// drawn. Each request is cancelled when the entity lets go of it, so a late
// completion never reaches a destroyed entity.
//
// What Draw hands GL (the mesh's reader guarantees the layout):
//
//   offset 0  position (3 floats)            attribute 0
//          12 texture coordinates (2 floats) attribute 2
//          20 colour (4 bytes, normalised)   attribute 1, only with a diffuse element
//   stride = the mesh's vertex size; 16-bit indices, one triangle list
//
// A skinned mesh's buffer is GL_DYNAMIC_DRAW and goes up whole at every
// draw; a static mesh's is uploaded once. The wrap modes belong to the
// texture object: entities sharing a texture share them, and the last one
// to set them wins.
//
// Main thread only; needs a current GL context once a mesh arrives.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/mat4.h"
#include "kite/resource/CCResObject.h"

namespace kite {

class CCAnimationStateSet;
class CCEnt3D;
class CCGLProgram;
class CCMesh;
class CCResCspriteLoader;
class CCSkeleton;
class SkeletonInstance;

// The three load listeners. Each carries one completion back to its entity
// and ends its own life in Free; the entity forgets a listener it gives up
// on (its pointer back is cleared), so a listener that outlives the cancel
// reaches nothing.
class MeshLoadListener final : public ResObj::Listner {
public:
    explicit MeshLoadListener(CCEnt3D* entity) : m_pEntity(entity) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override;

private:
    friend class CCEnt3D;
    CCEnt3D* m_pEntity;
};

class CSkeletonAsyncLoadListner final : public ResObj::Listner {
public:
    explicit CSkeletonAsyncLoadListner(CCEnt3D* entity) : m_pEntity(entity) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override;

private:
    friend class CCEnt3D;
    CCEnt3D* m_pEntity;
};

class CMeshTexListener final : public ResObj::Listner {
public:
    explicit CMeshTexListener(CCEnt3D* entity) : m_pEntity(entity) {}
    // Takes the first texture of a csprite resource; anything else is
    // ignored.
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override;

private:
    friend class CCEnt3D;
    CCEnt3D* m_pEntity;
};

class CCEnt3D : public CCTextureProtocol {
public:
    static const uint16_t kMeshPriority = 0xFFDF;
    static const uint16_t kTexturePriority = 0xFFDC;

    CCEnt3D();
    virtual ~CCEnt3D();
    CCEnt3D(const CCEnt3D&) = delete;
    CCEnt3D& operator=(const CCEnt3D&) = delete;

    // CCTextureProtocol; the texture is not retained (the csprite resource
    // the loader holds keeps it alive).
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    CCTextureBase* getTexture() override { return m_pTexture; }
    void setTexture(CCTextureBase* texture) override { m_pTexture = texture; }
    virtual void SetBlendColor(const ccColor4F& colour) { m_tBlendColor = colour; }

    // Lets go of the mesh held (and its request) and asks the mesh manager
    // for this one.
    void SetMesh(const std::string& name);
    void ReleaseMeshRes();
    // The same for the skeleton; also drops the skeleton instance.
    void ReleaseSkeleton();
    // Replaces the texture request; an empty name only drops the old one.
    void SetMaterialTexture(const std::string& name);
    // 1: additive (GL_SRC_ALPHA, GL_ONE); else alpha blending.
    void SetMaterialType(int type);
    void SetTextureOffsetUV(float u, float v) {
        m_fOffsetU = u;
        m_fOffsetV = v;
    }
    void SetWrapS(unsigned int wrap) {
        m_uWrapS = wrap;
        m_bWrapDirty = true;
    }
    void SetWrapT(unsigned int wrap) {
        m_uWrapT = wrap;
        m_bWrapDirty = true;
    }
    // Enabling records name -> loop (kept for a skeleton still to come) and
    // enables the state when there is one; disabling a name never recorded
    // answers false.
    bool SetAnimationEnable(const std::string& name, bool enable, bool loop);

    void LoadMeshCompleted(ResObj* resource);
    void LoadSkeletonCompleted(ResObj* resource);
    void CreateBufferVBO();
    void InitShaderProgram();
    void SetShaderProgram(CCGLProgram* program);
    // Moves every recorded animation that has a state on by dt, in name
    // order.
    void UpdateEnabledAnimations(float dt);

    // False when there is nothing to draw yet (no mesh, mesh or held
    // skeleton not loaded); poses and skins a loaded skeleton's mesh.
    bool PreDraw(float dt);
    void Draw();

    // ----- what the renderer, the effect runner and the tests read
    const std::string& GetMeshName() const { return m_strMeshName; }
    const std::string& GetSkeletonName() const { return m_strSkeletonName; }
    CCMesh* GetMesh() const { return m_pMesh; }
    CCSkeleton* GetSkeleton() const { return m_pSkeleton; }
    SkeletonInstance* GetSkeletonInstance() const { return m_pSkeletonInstance; }
    CCAnimationStateSet* GetAnimationStates() const { return m_pAnimationStates; }
    const std::map<std::string, bool>& GetEnabledAnimations() const { return m_mEnabledAnimations; }
    const kmMat4* GetBoneMatrices() const { return m_pBoneMatrices; }
    uint16_t GetBoneMatrixCount() const { return m_uBoneMatrixCount; }
    CCGLProgram* GetShaderProgram() const { return m_pShaderProgram; }
    unsigned int GetVertexBufferName() const { return m_uVertexBuffer; }
    unsigned int GetIndexBufferName() const { return m_uIndexBuffer; }
    const ccColor4F& GetBlendColor() const { return m_tBlendColor; }
    float GetTextureOffsetU() const { return m_fOffsetU; }
    float GetTextureOffsetV() const { return m_fOffsetV; }
    unsigned int GetWrapS() const { return m_uWrapS; }
    unsigned int GetWrapT() const { return m_uWrapT; }
    uint32_t GetMeshRequestId() const { return m_uMeshRequestId; }
    uint32_t GetSkeletonRequestId() const { return m_uSkeletonRequestId; }
    // A mesh, skeleton or texture request not answered yet.
    bool IsLoading() const { return m_pMeshListener || m_pSkeletonListener || m_pTexListener; }

private:
    friend class MeshLoadListener;
    friend class CSkeletonAsyncLoadListner;
    friend class CMeshTexListener;

    void DeleteBuffers();
    void FreeSkeletonState();
    bool IsSkinned() const;

    CCTextureBase* m_pTexture = nullptr;  // not retained
    // Alpha blending until SetMaterialType says otherwise.
    ccBlendFunc m_tBlendFunc;
    uint32_t m_uMeshRequestId = 0;
    uint32_t m_uSkeletonRequestId = 0;
    ccColor4F m_tBlendColor = {1, 1, 1, 1};
    float m_fOffsetU = 0;
    float m_fOffsetV = 0;
    CCMesh* m_pMesh = nullptr;          // one reference held
    CCSkeleton* m_pSkeleton = nullptr;  // one reference held
    CCResCspriteLoader* m_pTexLoader = nullptr;
    std::string m_strMeshName;
    std::string m_strSkeletonName;
    kmMat4* m_pBoneMatrices = nullptr;
    uint16_t m_uBoneMatrixCount = 0;
    uint32_t m_uBoneMatrixBytes = 0;
    CCGLProgram* m_pShaderProgram = nullptr;  // retained
    unsigned int m_uVertexBuffer = 0;
    unsigned int m_uIndexBuffer = 0;
    int m_nBlendColorLocation = 0;
    int m_nUVOffsetLocation = 0;
    bool m_bWrapDirty = true;
    unsigned int m_uWrapS;
    unsigned int m_uWrapT;
    SkeletonInstance* m_pSkeletonInstance = nullptr;
    CCAnimationStateSet* m_pAnimationStates = nullptr;
    std::map<std::string, bool> m_mEnabledAnimations;
    // The requests in flight: their listeners, cleared when they answer or
    // are freed.
    MeshLoadListener* m_pMeshListener = nullptr;
    CSkeletonAsyncLoadListner* m_pSkeletonListener = nullptr;
    CMeshTexListener* m_pTexListener = nullptr;
};

}  // namespace kite
