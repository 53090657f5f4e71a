// CCSkeleton: one skeleton file: a flat list of bones (every transform in
// model space, no hierarchy) and named animations of per-bone key-frame
// tracks; CCSkeleton3DManager owns them.
//
// Posing runs:  animation states ─setAnimationState─► bone transforms
//               ─_getBoneMatrices─► one offset matrix per bone ─► skinning
//
// An offset matrix moves a vertex from the binding pose (the bones as
// loaded) to the current pose: rotate, then scale along the model axes, then
// translate. Key frames interpolate with normalised linear interpolation of
// rotations; past the last key an animation blends back into its first, whose
// time then counts as length + its time. A zero-length animation is posed at
// time 0.
//
// A second bone, track or animation under a taken key replaces the first; the
// replaced one is kept aside (a track may still point at a replaced bone)
// and freed at Clear or destruction. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kite/kazmath/mat4.h"
#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec3.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResObject.h"

namespace kite {

class CCAnimationStateSet;
class CCSkeleton;
class CCSkeletonAnimation;

class CCBone {
public:
    explicit CCBone(uint16_t handle);

    uint16_t GetHandle() const { return m_handle; }
    // The current transform becomes the binding pose.
    void SetBindingPose();
    void _getOffsetTransform(kmMat4& out) const;

    kmVec3 m_position = {0, 0, 0};
    kmVec3 m_scale = {1, 1, 1};
    kmQuaternion m_orientation = {0, 0, 0, 1};
    kmVec3 m_bindDerivedInverseScale = {1, 1, 1};
    kmVec3 m_bindDerivedInversePosition = {0, 0, 0};
    kmQuaternion m_bindDerivedInverseOrientation = {0, 0, 0, 1};

private:
    uint16_t m_handle;
};

class CCTransformKeyFrame {
public:
    explicit CCTransformKeyFrame(float time) : m_time(time) {}
    float getTime() const { return m_time; }

    float m_time;
    kmVec3 m_translate = {0, 0, 0};
    kmVec3 m_scale = {1, 1, 1};
    kmQuaternion m_rotate = {0, 0, 0, 1};
};

struct KeyFrameTimeLess {
    bool operator()(const CCTransformKeyFrame* a, const CCTransformKeyFrame* b) const { return a->getTime() < b->getTime(); }
};

class TimeIndex {
public:
    static constexpr uint32_t INVALID_KEY_INDEX = 0xFFFFFFFFu;

    explicit TimeIndex(float timePos) : m_timePos(timePos) {}
    TimeIndex(float timePos, uint32_t keyIndex) : m_timePos(timePos), m_keyIndex(keyIndex) {}
    bool hasKeyIndex() const { return m_keyIndex != INVALID_KEY_INDEX; }
    float getTimePos() const { return m_timePos; }
    uint32_t getKeyIndex() const { return m_keyIndex; }

private:
    float m_timePos;
    uint32_t m_keyIndex = INVALID_KEY_INDEX;
};

class AnimationTrack {
public:
    AnimationTrack(CCSkeletonAnimation* parent, uint16_t handle);
    virtual ~AnimationTrack();

    uint16_t getHandle() const { return m_handle; }
    virtual uint16_t getNumKeyFrames() const { return static_cast<uint16_t>(m_keyFrames.size()); }
    virtual CCTransformKeyFrame* getKeyFrame(uint16_t index) const;
    // Interpolation factor between the two key frames around the time.
    virtual float getKeyFramesAtTime(const TimeIndex& timeIndex, CCTransformKeyFrame** keyFrame1,
                                     CCTransformKeyFrame** keyFrame2, uint16_t* firstKeyIndex = nullptr) const;
    // Placed after every key frame of the same or an earlier time.
    virtual CCTransformKeyFrame* createKeyFrame(float timePos);
    virtual void removeKeyFrame(uint16_t index);
    virtual void removeAllKeyFrames();
    virtual void getInterpolatedKeyFrame(const TimeIndex& timeIndex, CCTransformKeyFrame* kf) const = 0;
    virtual void _collectKeyFrameTimes(std::vector<float>& keyFrameTimes);
    virtual void _buildKeyFrameIndexMap(const std::vector<float>& keyFrameTimes);

protected:
    std::vector<CCTransformKeyFrame*> m_keyFrames;
    CCSkeletonAnimation* m_parent;
    uint16_t m_handle;
    std::vector<uint32_t> m_keyFrameIndexMap;
};

class NodeAnimationTrack : public AnimationTrack {
public:
    NodeAnimationTrack(CCSkeletonAnimation* parent, uint16_t handle, CCBone* target = nullptr);

    void getInterpolatedKeyFrame(const TimeIndex& timeIndex, CCTransformKeyFrame* kf) const override;
    // Replaces the bone's transform by the key frame's, scaled by weight.
    void applyToNode(CCBone* bone, const TimeIndex& timeIndex, float weight);
    CCBone* getAssociatedNode() const { return m_targetNode; }
    void setAssociatedNode(CCBone* node) { m_targetNode = node; }

private:
    CCBone* m_targetNode;
};

class CCSkeletonAnimation {
public:
    typedef std::map<uint16_t, NodeAnimationTrack*> NodeTrackList;

    CCSkeletonAnimation(const std::string& name, float length);
    virtual ~CCSkeletonAnimation();

    const std::string& getName() const { return m_name; }
    float getLength() const { return m_length; }
    void setLength(float length) { m_length = length; }

    NodeAnimationTrack* createNodeTrack(uint16_t handle);
    NodeAnimationTrack* createNodeTrack(uint16_t handle, CCBone* bone);
    bool hasNodeTrack(uint16_t handle) const { return m_nodeTrackList.count(handle) != 0; }
    NodeAnimationTrack* getNodeTrack(uint16_t handle) const;
    uint16_t getNumNodeTracks() const { return static_cast<uint16_t>(m_nodeTrackList.size()); }
    void destroyNodeTrack(uint16_t handle);
    void destroyAllNodeTracks();
    void _destroyNodeTracks(const std::set<uint16_t>& tracks);
    const NodeTrackList& _getNodeTrackList() const { return m_nodeTrackList; }
    void optimise(bool discardIdentityNodeTracks = true) { (void)discardIdentityNodeTracks; }
    void optimiseNodeTracks(bool discardIdentityTracks) { (void)discardIdentityTracks; }

    void apply(CCSkeleton* skeleton, float timePos, float weight);
    void apply(CCSkeleton* skeleton, float timePos, float weight, const std::vector<float>* blendMask);

    TimeIndex _getTimeIndex(float timePos);
    void buildKeyFrameTimeList();
    void _keyFrameListChanged() { m_keyFrameTimesDirty = true; }
    // The wrapped time: time − length × trunc(time / length); 0 for length 0.
    float wrapTime(float timePos) const;

private:
    NodeTrackList m_nodeTrackList;
    std::vector<NodeAnimationTrack*> m_replacedTracks;
    std::string m_name;
    float m_length;
    std::vector<float> m_keyFrameTimes;
    bool m_keyFrameTimesDirty = false;
};

class CCSkeleton : public ResObj {
public:
    typedef std::vector<CCBone*> BoneList;

    // An entity's own copy: no name, no manager.
    CCSkeleton();
    CCSkeleton(const char* name, ResObjManager* manager);
    ~CCSkeleton() override;

    virtual CCBone* createBone();
    virtual CCBone* createBone(uint16_t handle);
    virtual uint16_t getNumBones() const { return static_cast<uint16_t>(m_boneList.size()); }
    virtual CCBone* getBone(uint16_t handle) const;
    virtual CCSkeletonAnimation* createAnimation(const std::string& name, float length);
    virtual CCSkeletonAnimation* getAnimation(const std::string& name) const;
    virtual CCSkeletonAnimation* _getAnimationImpl(const std::string& name) const;
    virtual bool hasAnimation(const std::string& name) const;
    virtual void removeAnimation(const std::string& name);
    virtual void setAnimationState(const CCAnimationStateSet& animSet);
    virtual void _initAnimationState(CCAnimationStateSet* animSet);
    virtual void _refreshAnimationState(CCAnimationStateSet* animSet);
    // One matrix per list entry; an empty entry gives the identity.
    virtual void _getBoneMatrices(kmMat4* pMatrices);
    virtual uint16_t getNumAnimations() const { return static_cast<uint16_t>(m_animationsList.size()); }
    virtual CCSkeletonAnimation* getAnimation(uint16_t index) const;

    void SetBindingPose();
    const BoneList& GetBoneList() const { return m_boneList; }
    void Clear();

    void PresentImpl() override;
    void DepresentImpl() override { Clear(); }

private:
    BoneList m_boneList;
    uint16_t m_nextAutoHandle = 0;
    std::map<std::string, CCSkeletonAnimation*> m_animationsList;
    std::vector<CCBone*> m_replacedBones;
    std::vector<CCSkeletonAnimation*> m_replacedAnimations;
};

class CCSkeleton3DManager : public ResObjManager {
public:
    CCSkeleton3DManager();
    ~CCSkeleton3DManager() override;

    static CCSkeleton3DManager* sharedCCSkeletonManger();
    ResObj* Create(const std::string& name) override;
};

extern CCSkeleton3DManager* g_sharedSkeletonManger;

}  // namespace kite
