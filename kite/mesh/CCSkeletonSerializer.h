// CCSkeletonSerializer: reads a skeleton chunk file into a CCSkeleton.
//
//   0x1000 "[Serializer_v1.10]"   (its outcome is not used)
//   0x2000 bone: u16 handle, position xyz, orientation xyzw, scale xyz (42 bytes)
//   0x4000 animation: name\n, f32 length, then
//     0x4100 track: u16 bone handle, then
//       0x4110 key: f32 time, rotation xyzw, translation xyz, scale xyz
//
// Other top-level headers are passed over by their 6 bytes; the bones'
// binding pose is set at the end.
#pragma once

#include "kite/mesh/Serializer.h"

namespace kite {

class CCSkeleton;
class CCSkeletonAnimation;
class NodeAnimationTrack;

class CCSkeletonSerializer : public Serializer {
public:
    CCSkeletonSerializer();
    ~CCSkeletonSerializer() override;

    void importSkeleton(ByteBuffer& stream, CCSkeleton* skeleton);

private:
    void readBone(ByteBuffer& stream, CCSkeleton* skeleton);
    void readAnimation(ByteBuffer& stream, CCSkeleton* skeleton);
    void readAnimationTrack(ByteBuffer& stream, CCSkeletonAnimation* animation, CCSkeleton* skeleton);
    void readKeyFrame(ByteBuffer& stream, NodeAnimationTrack* track);
};

}  // namespace kite
