/*
 * Builds an instance's bones from its master skeleton and takes a private copy of the mesh's
 * vertex bytes, then forwards each animation call to the master. Without a master every forwarder
 * answers null, false or zero, or does nothing.
 */
#include "kite/mesh/SkeletonInstance.h"

#include <cstdlib>
#include <cstring>

#include "kite/mesh/CCMesh.h"

namespace kite {

SkeletonInstance::SkeletonInstance(CCSkeleton* master, CCMesh* mesh) : m_master(master) { loadImpl(mesh); }

SkeletonInstance::~SkeletonInstance() { std::free(m_buffer); }

void SkeletonInstance::loadImpl(CCMesh* mesh) {
    if (m_master) {
        // createBone runs before the null check, so each master entry, empty or not, takes exactly
        // one handle in GetBoneList order.
        for (const CCBone* source : m_master->GetBoneList()) {
            CCBone* bone = createBone();
            if (!source) continue;  // stays at rest, keeping the handles aligned
            bone->m_position = source->m_position;
            bone->m_scale = source->m_scale;
            bone->m_orientation = source->m_orientation;
        }
    }
    // Runs after every bone has its copied values, and also when there is no master or no mesh.
    SetBindingPose();
    // Without a mesh or vertex bytes, m_buffer stays null and m_bufferSize 0.
    if (!mesh || !mesh->GetVertexBuffer() || mesh->GetVertexBufferSize() == 0) return;
    m_bufferSize = mesh->GetVertexBufferSize();
    m_buffer = static_cast<uint8_t*>(std::malloc(m_bufferSize));
    // A failed allocation sets the size back to 0 so that size and buffer agree.
    if (!m_buffer) {
        m_bufferSize = 0;
        return;
    }
    std::memcpy(m_buffer, mesh->GetVertexBuffer(), m_bufferSize);
}

CCSkeletonAnimation* SkeletonInstance::createAnimation(const std::string& name, float length) {
    return m_master ? m_master->createAnimation(name, length) : nullptr;
}

CCSkeletonAnimation* SkeletonInstance::_getAnimationImpl(const std::string& name) const {
    return m_master ? m_master->_getAnimationImpl(name) : nullptr;
}

bool SkeletonInstance::hasAnimation(const std::string& name) const {
    return m_master && m_master->hasAnimation(name);
}

void SkeletonInstance::removeAnimation(const std::string& name) {
    if (m_master) m_master->removeAnimation(name);
}

void SkeletonInstance::_initAnimationState(CCAnimationStateSet* animSet) {
    if (m_master) m_master->_initAnimationState(animSet);
}

void SkeletonInstance::_refreshAnimationState(CCAnimationStateSet* animSet) {
    if (m_master) m_master->_refreshAnimationState(animSet);
}

uint16_t SkeletonInstance::getNumAnimations() const { return m_master ? m_master->getNumAnimations() : 0; }

CCSkeletonAnimation* SkeletonInstance::getAnimation(uint16_t index) const {
    return m_master ? m_master->getAnimation(index) : nullptr;
}

}  // namespace kite
