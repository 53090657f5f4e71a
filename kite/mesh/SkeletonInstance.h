// SkeletonInstance: one mesh entity's own copy of a skeleton's bones, with a
// vertex buffer of its own that skinning writes into.
//
// Animations stay with the master skeleton (the instance forwards every
// animation call to it), so a hundred entities of one skeleton share one set
// of key frames; the bones, the pose worked out from the animation states
// and the skinned vertices are the instance's own.
//
//   master bones ──copy (list order, handles 0, 1, 2, …)──► instance bones
//   mesh vertices ──copy──► skinned buffer ──AnimateVertices──► positions
//
// The skinned buffer starts as a copy of the mesh's vertex buffer: texture
// coordinates and colours come from the mesh, and skinning rewrites only the
// positions. An empty entry of the master (a handle the file skipped)
// becomes a bone at rest (position 0, scale 1, no turn), so the instance's
// handles stay those of the master's tracks.
//
// The master is not retained: the entity that makes an instance holds the
// master for as long as the instance lives. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "kite/mesh/CCSkeleton.h"

namespace kite {

class CCMesh;

class SkeletonInstance : public CCSkeleton {
public:
    SkeletonInstance(CCSkeleton* master, CCMesh* mesh);
    ~SkeletonInstance() override;

    // Forwarded to the master.
    CCSkeletonAnimation* createAnimation(const std::string& name, float length) override;
    CCSkeletonAnimation* _getAnimationImpl(const std::string& name) const override;
    bool hasAnimation(const std::string& name) const override;
    void removeAnimation(const std::string& name) override;
    void _initAnimationState(CCAnimationStateSet* animSet) override;
    void _refreshAnimationState(CCAnimationStateSet* animSet) override;
    uint16_t getNumAnimations() const override;
    using CCSkeleton::getAnimation;
    CCSkeletonAnimation* getAnimation(uint16_t index) const override;

    CCSkeleton* GetMaster() const { return m_master; }
    uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetBufferSize() const { return m_bufferSize; }

private:
    void loadImpl(CCMesh* mesh);

    CCSkeleton* m_master;  // not retained
    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
};

}  // namespace kite
