/*
 * Reads a skeleton chunk stream into a CCSkeleton. importSkeleton dispatches bone and animation
 * chunks, and readAnimation nests down through tracks and key frames. Each nested reader takes
 * chunks only while their id is its child kind. It then steps back over the last header so the
 * level above sees that chunk again.
 */
#include "kite/mesh/CCSkeletonSerializer.h"

#include "kite/mesh/CCSkeleton.h"
#include "kite/resource/ByteBuffer.h"

namespace kite {

namespace {
// Only the bone and animation ids are tested at the top level; track and key-frame ids are matched
// only inside readAnimation and readAnimationTrack.
enum SkeletonChunkId : uint16_t {
    SKELETON_BONE = 0x2000,
    SKELETON_ANIMATION = 0x4000,
    SKELETON_ANIMATION_TRACK = 0x4100,
    SKELETON_ANIMATION_TRACK_KEYFRAME = 0x4110,
};
}  // namespace

CCSkeletonSerializer::CCSkeletonSerializer() { m_version = "[Serializer_v1.10]"; }

CCSkeletonSerializer::~CCSkeletonSerializer() = default;

void CCSkeletonSerializer::importSkeleton(ByteBuffer& stream, CCSkeleton* skeleton) {
    // Older writers put other version texts here; the chunks are the same.
    readFileHeader(stream);
    while (!eof(stream)) {
        uint16_t id = readChunk(stream);
        if (id == SKELETON_BONE)
            readBone(stream, skeleton);
        else if (id == SKELETON_ANIMATION)
            readAnimation(stream, skeleton);
    }
    // This runs after the loop so every bone holds its loaded transform before that transform
    // becomes the binding pose.
    skeleton->SetBindingPose();
}

void CCSkeletonSerializer::readBone(ByteBuffer& stream, CCSkeleton* skeleton) {
    uint16_t handle = 0;
    readShorts(stream, &handle, 1);
    CCBone* bone = skeleton->createBone(handle);
    readObject(stream, bone->m_position);
    readObject(stream, bone->m_orientation);
    readObject(stream, bone->m_scale);
}

void CCSkeletonSerializer::readAnimation(ByteBuffer& stream, CCSkeleton* skeleton) {
    std::string name = readString(stream);
    float length = 0;
    readFloats(stream, &length, 1);
    CCSkeletonAnimation* animation = skeleton->createAnimation(name, length);
    if (eof(stream)) return;
    uint16_t id = readChunk(stream);
    while (id == SKELETON_ANIMATION_TRACK && !eof(stream)) {
        readAnimationTrack(stream, animation, skeleton);
        if (eof(stream)) return;
        id = readChunk(stream);
    }
    // The header just read belongs to a bone or a next animation, so stepping back lets
    // importSkeleton's loop dispatch it.
    if (!eof(stream)) backpedal(stream);
}

void CCSkeletonSerializer::readAnimationTrack(ByteBuffer& stream, CCSkeletonAnimation* animation,
                                              CCSkeleton* skeleton) {
    uint16_t handle = 0;
    readShorts(stream, &handle, 1);
    // The track is tied to whatever bone is under the handle at this moment, so a bone must come
    // before the animations that use it in the file.
    NodeAnimationTrack* track = animation->createNodeTrack(handle, skeleton->getBone(handle));
    if (eof(stream)) return;
    uint16_t id = readChunk(stream);
    while (id == SKELETON_ANIMATION_TRACK_KEYFRAME && !eof(stream)) {
        readKeyFrame(stream, track);
        if (eof(stream)) return;
        id = readChunk(stream);
    }
    if (!eof(stream)) backpedal(stream);
}

void CCSkeletonSerializer::readKeyFrame(ByteBuffer& stream, NodeAnimationTrack* track) {
    float time = 0;
    readFloats(stream, &time, 1);
    CCTransformKeyFrame* key = track->createKeyFrame(time);
    // Key frames store rotation before translation, unlike bones, which store position before
    // orientation.
    readObject(stream, key->m_rotate);
    readObject(stream, key->m_translate);
    readObject(stream, key->m_scale);
}

}  // namespace kite
