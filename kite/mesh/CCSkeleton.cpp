/*
 * Defines bones, keyframed animations and the skeleton resource that holds them, plus a manager
 * created on first use that hands out one skeleton per normalised name. Presenting runs the
 * serializer over the raw stream to build bones and animations, and SetBindingPose records each
 * bone's inverse rest transform. Each frame, setAnimationState lets every enabled animation write
 * interpolated keys into the bones it has tracks for. _getBoneMatrices then turns each bone's
 * current transform times its inverse rest transform into one matrix per handle. Replaced bones,
 * tracks and animations are kept until their owner is cleared or destroyed, so earlier pointers to
 * them stay valid.
 */
#include "kite/mesh/CCSkeleton.h"

#include <algorithm>
#include <cmath>

#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCSkeletonSerializer.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/ByteBuffer.h"
#include "kite/resource/pathtool.h"

namespace kite {

CCSkeleton3DManager* g_sharedSkeletonManger = nullptr;

namespace {

// Normalised linear interpolation, taking the shorter way round.
kmQuaternion Nlerp(const kmQuaternion& a, kmQuaternion b, float t) {
    // A negative dot product means b lies on the far side; negating it names the same rotation,
    // reached the shorter way.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
    kmQuaternion r = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return {r.x / len, r.y / len, r.z / len, r.w / len};
}

kmVec3 Lerp(const kmVec3& a, const kmVec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Rotates v by q: v + 2w(u × v) + 2u × (u × v), u the vector part.
kmVec3 Rotate(const kmQuaternion& q, const kmVec3& v) {
    kmVec3 uv = {q.y * v.z - q.z * v.y, q.z * v.x - q.x * v.z, q.x * v.y - q.y * v.x};
    kmVec3 uuv = {q.y * uv.z - q.z * uv.y, q.z * uv.x - q.x * uv.z, q.x * uv.y - q.y * uv.x};
    return {v.x + 2 * (q.w * uv.x + uuv.x), v.y + 2 * (q.w * uv.y + uuv.y), v.z + 2 * (q.w * uv.z + uuv.z)};
}

constexpr float kScaleTolerance = 1.0f / 64;

}  // namespace

CCBone::CCBone(uint16_t handle) : m_handle(handle) {}

void CCBone::SetBindingPose() {
    // Bones have no parent chain here, so the rest pose is the bone's own values. A unit
    // quaternion's inverse is its conjugate, hence the negated vector part after normalising.
    m_bindDerivedInversePosition = {-m_position.x, -m_position.y, -m_position.z};
    m_bindDerivedInverseScale = {1 / m_scale.x, 1 / m_scale.y, 1 / m_scale.z};
    const kmQuaternion& q = m_orientation;
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A near-zero orientation gives an all-zero inverse. The product in _getOffsetTransform is
    // then zero as well and yields an identity rotation, so the offset ignores the bone's
    // orientation.
    if (len < 1.0f / 64)
        m_bindDerivedInverseOrientation = {0, 0, 0, 0};
    else
        m_bindDerivedInverseOrientation = {-q.x / len, -q.y / len, -q.z / len, q.w / len};
}

void CCBone::_getOffsetTransform(kmMat4& out) const {
    // Computes the current transform times the inverse rest transform: bind position (1, 0, 0) and
    // current position (3, 0, 0), with no rotation and unit scale, give a translation of (2, 0,
    // 0).
    const float s[3] = {m_scale.x * m_bindDerivedInverseScale.x, m_scale.y * m_bindDerivedInverseScale.y,
                        m_scale.z * m_bindDerivedInverseScale.z};
    const kmQuaternion& a = m_orientation;
    const kmQuaternion& b = m_bindDerivedInverseOrientation;
    const kmQuaternion q = {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    kmVec3 t = {s[0] * m_bindDerivedInversePosition.x, s[1] * m_bindDerivedInversePosition.y,
                s[2] * m_bindDerivedInversePosition.z};
    t = Rotate(q, t);
    t = {t.x + m_position.x, t.y + m_position.y, t.z + m_position.z};

    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    // Column-major: element (row, column) at column * 4 + row.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out.mat[col * 4 + row] = s[row] * r[row][col];
    // The bottom row 0, 0, 0, 1 keeps the matrix affine, as AnimateVertices assumes when it adds
    // the translation column directly.
    out.mat[3] = out.mat[7] = out.mat[11] = 0;
    out.mat[12] = t.x;
    out.mat[13] = t.y;
    out.mat[14] = t.z;
    out.mat[15] = 1;
}

AnimationTrack::AnimationTrack(CCSkeletonAnimation* parent, uint16_t handle) : m_parent(parent), m_handle(handle) {}

AnimationTrack::~AnimationTrack() {
    for (CCTransformKeyFrame* key : m_keyFrames) delete key;
}

CCTransformKeyFrame* AnimationTrack::getKeyFrame(uint16_t index) const {
    return index < m_keyFrames.size() ? m_keyFrames[index] : nullptr;
}

float AnimationTrack::getKeyFramesAtTime(const TimeIndex& timeIndex, CCTransformKeyFrame** keyFrame1,
                                         CCTransformKeyFrame** keyFrame2, uint16_t* firstKeyIndex) const {
    const size_t count = m_keyFrames.size();
    if (count == 0) {
        *keyFrame1 = *keyFrame2 = nullptr;
        if (firstKeyIndex) *firstKeyIndex = 0;
        return 0;
    }
    const float length = m_parent->getLength();
    float timePos = timeIndex.getTimePos();
    size_t i;
    // The map turns the animation-wide time index into this track's count of keys before the time,
    // the same answer the lower_bound fallback gives. With shared times {0, 1, 2}, keys at 0 and 2
    // and time 1.5, the index is 2 and map[2] = 1, the key at 2; the step back below picks the key
    // at 0, for 0.75.
    if (timeIndex.hasKeyIndex() && timeIndex.getKeyIndex() < m_keyFrameIndexMap.size()) {
        i = m_keyFrameIndexMap[timeIndex.getKeyIndex()];
    } else {
        timePos = m_parent->wrapTime(timePos);
        CCTransformKeyFrame probe(timePos);
        i = std::lower_bound(m_keyFrames.begin(), m_keyFrames.end(), &probe, KeyFrameTimeLess()) - m_keyFrames.begin();
    }

    float t2;
    // Keys at 0, 1 and 2 in a 3-second animation at time 2.5 pair the key at 2 with the first key
    // counted at 3, giving 0.5.
    if (i >= count) {
        // Past the last key the animation blends back into its first.
        *keyFrame2 = m_keyFrames[0];
        t2 = length + (*keyFrame2)->getTime();
        i = count - 1;
    } else {
        *keyFrame2 = m_keyFrames[i];
        t2 = (*keyFrame2)->getTime();
        // Before the first key, and exactly on a key, both pointers end on one key and 0 is
        // returned, so that key is held.
        if (i != 0 && timePos < t2) --i;
    }
    if (firstKeyIndex) *firstKeyIndex = static_cast<uint16_t>(i);
    *keyFrame1 = m_keyFrames[i];
    const float t1 = (*keyFrame1)->getTime();
    if (t1 == t2) return 0;
    return (timePos - t1) / (t2 - t1);
}

CCTransformKeyFrame* AnimationTrack::createKeyFrame(float timePos) {
    CCTransformKeyFrame* key = new CCTransformKeyFrame(timePos);
    // upper_bound puts a key whose time already exists after the existing ones, keeping the list
    // sorted, which both searches need.
    auto at = std::upper_bound(m_keyFrames.begin(), m_keyFrames.end(), key, KeyFrameTimeLess());
    m_keyFrames.insert(at, key);
    m_parent->_keyFrameListChanged();
    return key;
}

void AnimationTrack::removeKeyFrame(uint16_t index) {
    if (index >= m_keyFrames.size()) return;
    delete m_keyFrames[index];
    m_keyFrames.erase(m_keyFrames.begin() + index);
    m_parent->_keyFrameListChanged();
}

void AnimationTrack::removeAllKeyFrames() {
    for (CCTransformKeyFrame* key : m_keyFrames) delete key;
    m_keyFrames.clear();
    m_parent->_keyFrameListChanged();
}

void AnimationTrack::_collectKeyFrameTimes(std::vector<float>& keyFrameTimes) {
    for (const CCTransformKeyFrame* key : m_keyFrames) {
        float time = key->getTime();
        auto at = std::lower_bound(keyFrameTimes.begin(), keyFrameTimes.end(), time);
        // Times count as one only when exactly equal.
        if (at == keyFrameTimes.end() || *at != time) keyFrameTimes.insert(at, time);
    }
}

void AnimationTrack::_buildKeyFrameIndexMap(const std::vector<float>& keyFrameTimes) {
    // Entry j counts this track's keys at or before the j-th shared time, and entry 0 is 0: keys
    // {0, 2} over times {0, 1, 2} give [0, 1, 1, 2].
    m_keyFrameIndexMap.assign(keyFrameTimes.size() + 1, 0);
    size_t i = 0;
    for (size_t j = 1; j <= keyFrameTimes.size(); ++j) {
        while (i < m_keyFrames.size() && m_keyFrames[i]->getTime() <= keyFrameTimes[j - 1]) ++i;
        m_keyFrameIndexMap[j] = static_cast<uint32_t>(i);
    }
}

NodeAnimationTrack::NodeAnimationTrack(CCSkeletonAnimation* parent, uint16_t handle, CCBone* target)
    : AnimationTrack(parent, handle), m_targetNode(target) {}

void NodeAnimationTrack::getInterpolatedKeyFrame(const TimeIndex& timeIndex, CCTransformKeyFrame* kf) const {
    CCTransformKeyFrame* k1 = nullptr;
    CCTransformKeyFrame* k2 = nullptr;
    float t = getKeyFramesAtTime(timeIndex, &k1, &k2);
    if (!k1) return;
    // A factor of 0 copies the first key as stored, without Nlerp's normalising.
    if (t == 0) {
        kf->m_rotate = k1->m_rotate;
        kf->m_translate = k1->m_translate;
        kf->m_scale = k1->m_scale;
        return;
    }
    kf->m_rotate = Nlerp(k1->m_rotate, k2->m_rotate, t);
    kf->m_translate = Lerp(k1->m_translate, k2->m_translate, t);
    kf->m_scale = Lerp(k1->m_scale, k2->m_scale, t);
}

void NodeAnimationTrack::applyToNode(CCBone* bone, const TimeIndex& timeIndex, float weight) {
    // Weight 0, no keys or no bone leave the bone untouched.
    if (m_keyFrames.empty() || weight == 0 || !bone) return;
    CCTransformKeyFrame k(timeIndex.getTimePos());
    getInterpolatedKeyFrame(timeIndex, &k);
    // The transform is replaced, not added to: the translation is scaled by the weight and the
    // rotation is blended from identity. Weight 0.5 on a key at (4, 0, 0) puts the bone at (2, 0,
    // 0).
    bone->m_position = {k.m_translate.x * weight, k.m_translate.y * weight, k.m_translate.z * weight};
    bone->m_orientation = Nlerp({0, 0, 0, 1}, k.m_rotate, weight);
    kmVec3 scale = k.m_scale;
    // Scales within 1/64 of 1 on every axis are not blended: (1.01, 1, 1) at weight 0.5 stays as
    // it is, while (2, 1, 1) becomes (1.5, 1, 1).
    bool scaled = std::fabs(scale.x - 1) >= kScaleTolerance || std::fabs(scale.y - 1) >= kScaleTolerance ||
                  std::fabs(scale.z - 1) >= kScaleTolerance;
    if (scaled && weight != 1)
        scale = {1 + (scale.x - 1) * weight, 1 + (scale.y - 1) * weight, 1 + (scale.z - 1) * weight};
    bone->m_scale = scale;
}

CCSkeletonAnimation::CCSkeletonAnimation(const std::string& name, float length) : m_name(name), m_length(length) {}

CCSkeletonAnimation::~CCSkeletonAnimation() {
    for (auto& entry : m_nodeTrackList) delete entry.second;
    for (NodeAnimationTrack* track : m_replacedTracks) delete track;
}

NodeAnimationTrack* CCSkeletonAnimation::createNodeTrack(uint16_t handle) { return createNodeTrack(handle, nullptr); }

NodeAnimationTrack* CCSkeletonAnimation::createNodeTrack(uint16_t handle, CCBone* bone) {
    NodeAnimationTrack* track = new NodeAnimationTrack(this, handle, bone);
    NodeAnimationTrack*& slot = m_nodeTrackList[handle];
    if (slot) m_replacedTracks.push_back(slot);
    slot = track;
    // A new track must get its index map before its keys are looked up.
    _keyFrameListChanged();
    return track;
}

NodeAnimationTrack* CCSkeletonAnimation::getNodeTrack(uint16_t handle) const {
    auto found = m_nodeTrackList.find(handle);
    return found == m_nodeTrackList.end() ? nullptr : found->second;
}

void CCSkeletonAnimation::destroyNodeTrack(uint16_t handle) {
    auto found = m_nodeTrackList.find(handle);
    if (found == m_nodeTrackList.end()) return;
    delete found->second;
    m_nodeTrackList.erase(found);
    _keyFrameListChanged();
}

void CCSkeletonAnimation::destroyAllNodeTracks() {
    for (auto& entry : m_nodeTrackList) delete entry.second;
    m_nodeTrackList.clear();
    _keyFrameListChanged();
}

void CCSkeletonAnimation::_destroyNodeTracks(const std::set<uint16_t>& tracks) {
    for (uint16_t handle : tracks) destroyNodeTrack(handle);
}

float CCSkeletonAnimation::wrapTime(float timePos) const {
    // A zero length would make the division NaN and every bone vanish.
    if (m_length == 0) return 0;
    // trunc keeps the sign: 7 with length 3 gives 1, while -1 stays -1, which sorts before every
    // key, so the first key is held.
    return timePos - m_length * std::trunc(timePos / m_length);
}

TimeIndex CCSkeletonAnimation::_getTimeIndex(float timePos) {
    if (m_keyFrameTimesDirty) buildKeyFrameTimeList();
    float pos = wrapTime(timePos);
    // The index is the count of shared times strictly below the wrapped time.
    auto below = std::lower_bound(m_keyFrameTimes.begin(), m_keyFrameTimes.end(), pos);
    return TimeIndex(pos, static_cast<uint32_t>(below - m_keyFrameTimes.begin()));
}

void CCSkeletonAnimation::buildKeyFrameTimeList() {
    m_keyFrameTimes.clear();
    for (auto& entry : m_nodeTrackList) entry.second->_collectKeyFrameTimes(m_keyFrameTimes);
    // Every time must be collected before any track builds its map, hence two passes.
    for (auto& entry : m_nodeTrackList) entry.second->_buildKeyFrameIndexMap(m_keyFrameTimes);
    m_keyFrameTimesDirty = false;
}

void CCSkeletonAnimation::apply(CCSkeleton* skeleton, float timePos, float weight) {
    apply(skeleton, timePos, weight, nullptr);
}

void CCSkeletonAnimation::apply(CCSkeleton* skeleton, float timePos, float weight,
                                const std::vector<float>* blendMask) {
    TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& entry : m_nodeTrackList) {
        float w = weight;
        // A mask shorter than the bone list leaves the later bones unmasked.
        if (blendMask && entry.first < blendMask->size()) w = weight * (*blendMask)[entry.first];
        // A handle with no bone gives nullptr, which applyToNode ignores.
        entry.second->applyToNode(skeleton->getBone(entry.first), timeIndex, w);
    }
}

CCSkeleton::CCSkeleton() : ResObj("", nullptr) {}

CCSkeleton::CCSkeleton(const char* name, ResObjManager* manager) : ResObj(name, manager) {}

CCSkeleton::~CCSkeleton() {
    Unload();
    Clear();
}

// Only this overload advances the auto handle, so mixing it with explicit handles can land on a
// handle already in use, which then counts as a replacement.
CCBone* CCSkeleton::createBone() { return createBone(m_nextAutoHandle++); }

CCBone* CCSkeleton::createBone(uint16_t handle) {
    // Handles never created stay as null slots.
    if (m_boneList.size() <= handle) m_boneList.resize(static_cast<size_t>(handle) + 1, nullptr);
    // Tracks may still point at a replaced bone: keep it until Clear.
    if (m_boneList[handle]) m_replacedBones.push_back(m_boneList[handle]);
    CCBone* bone = new CCBone(handle);
    m_boneList[handle] = bone;
    return bone;
}

CCBone* CCSkeleton::getBone(uint16_t handle) const { return handle < m_boneList.size() ? m_boneList[handle] : nullptr; }

CCSkeletonAnimation* CCSkeleton::createAnimation(const std::string& name, float length) {
    CCSkeletonAnimation* animation = new CCSkeletonAnimation(name, length);
    CCSkeletonAnimation*& slot = m_animationsList[name];
    if (slot) m_replacedAnimations.push_back(slot);
    slot = animation;
    return animation;
}

CCSkeletonAnimation* CCSkeleton::getAnimation(const std::string& name) const { return _getAnimationImpl(name); }

CCSkeletonAnimation* CCSkeleton::_getAnimationImpl(const std::string& name) const {
    auto found = m_animationsList.find(name);
    return found == m_animationsList.end() ? nullptr : found->second;
}

bool CCSkeleton::hasAnimation(const std::string& name) const { return m_animationsList.count(name) != 0; }

void CCSkeleton::removeAnimation(const std::string& name) {
    auto found = m_animationsList.find(name);
    if (found == m_animationsList.end()) return;
    delete found->second;
    m_animationsList.erase(found);
}

CCSkeletonAnimation* CCSkeleton::getAnimation(uint16_t index) const {
    // The map is in name order, so index n is the n-th name, walked from the start.
    if (index >= m_animationsList.size()) return nullptr;
    auto it = m_animationsList.begin();
    std::advance(it, index);
    return it->second;
}

void CCSkeleton::setAnimationState(const CCAnimationStateSet& animSet) {
    // The weights of enabled states whose animation exists are summed and, above 1, scaled to sum
    // to 1: 0.8 and 0.6 give about 0.57 and 0.43. As each track replaces its bone's transform, a
    // bone driven by two animations ends in the pose of the one applied later.
    float total = 0;
    for (CCAnimationState* state : animSet.GetEnabledAnimationStateList())
        if (_getAnimationImpl(state->getAnimationName())) total += state->getWeight();
    const float factor = total > 1 ? 1 / total : 1;
    for (CCAnimationState* state : animSet.GetEnabledAnimationStateList()) {
        CCSkeletonAnimation* animation = _getAnimationImpl(state->getAnimationName());
        if (!animation) continue;
        animation->apply(this, state->getTimePosition(), state->getWeight() * factor, state->getBlendMask());
    }
}

void CCSkeleton::_initAnimationState(CCAnimationStateSet* animSet) {
    // Every state is dropped first; each animation then gets a new state at time 0 with its
    // length.
    animSet->removeAllAnimationStates();
    for (auto& entry : m_animationsList)
        animSet->createAnimationState(entry.first, 0, entry.second->getLength(), 1, false);
}

void CCSkeleton::_refreshAnimationState(CCAnimationStateSet* animSet) {
    // Existing states take the new length, with their time clamped to it. New animations get
    // states at time 0, and states whose animation is gone stay.
    for (auto& entry : m_animationsList) {
        float length = entry.second->getLength();
        if (CCAnimationState* state = animSet->getAnimationState(entry.first)) {
            state->setLength(length);
            state->setTimePosition(std::min(length, state->getTimePosition()));
        } else {
            animSet->createAnimationState(entry.first, 0, length, 1, false);
        }
    }
}

// pMatrices needs room for one matrix per slot of the bone list, written in handle order.
void CCSkeleton::_getBoneMatrices(kmMat4* pMatrices) {
    for (CCBone* bone : m_boneList) {
        if (bone)
            bone->_getOffsetTransform(*pMatrices);
        else
            kmMat4Identity(pMatrices);  // a handle the file skipped moves nothing
        ++pMatrices;
    }
}

void CCSkeleton::SetBindingPose() {
    // The inverse is taken from each bone's current values, so this belongs after the rest pose is
    // loaded and before any animation writes the bones.
    for (CCBone* bone : m_boneList)
        if (bone) bone->SetBindingPose();
}

void CCSkeleton::Clear() {
    for (CCBone* bone : m_boneList) delete bone;
    for (CCBone* bone : m_replacedBones) delete bone;
    m_boneList.clear();
    m_replacedBones.clear();
    for (auto& entry : m_animationsList) delete entry.second;
    for (CCSkeletonAnimation* animation : m_replacedAnimations) delete animation;
    m_animationsList.clear();
    m_replacedAnimations.clear();
    // Handles restart at 0 for the next load.
    m_nextAutoHandle = 0;
}

void CCSkeleton::PresentImpl() {
    const ByteBuffer* raw = GetOrgResStream();
    // A missing or empty stream is not parsed, and the skeleton stays as it was.
    if (!raw || raw->empty()) return;
    ByteBuffer stream(*raw);
    stream.rpos(0);
    CCSkeletonSerializer serializer;
    serializer.importSkeleton(stream, this);
}

CCSkeleton3DManager::CCSkeleton3DManager() {
    KITE_ASSERT(g_sharedSkeletonManger == NULL,
                "Skeleton3DManager:Attempted to allocate a second instance of a singleton.");
    g_sharedSkeletonManger = this;
}

CCSkeleton3DManager::~CCSkeleton3DManager() {
    DestroyAll();
    if (g_sharedSkeletonManger == this) g_sharedSkeletonManger = nullptr;
}

CCSkeleton3DManager* CCSkeleton3DManager::sharedCCSkeletonManger() {
    if (!g_sharedSkeletonManger) new CCSkeleton3DManager();
    return g_sharedSkeletonManger;
}

ResObj* CCSkeleton3DManager::Create(const std::string& name) {
    std::string normalised = PathTool::NormalizePath(name);
    // Names that normalise alike share one skeleton.
    if (ResObj* existing = GetByName(normalised)) return existing;
    CCSkeleton* skeleton = new CCSkeleton(normalised.c_str(), this);
    skeleton->SetHandle(GetNextResourceHandle());
    skeleton->retain();
    skeleton->autorelease();
    AddResource(skeleton);
    return skeleton;
}

}  // namespace kite
