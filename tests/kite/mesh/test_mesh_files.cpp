// The mesh and skeleton chunk readers: what a file turns into, from small
// specs written by tools/meshfile (one table of mesh files, each with the
// summary `kite_fx mesh info` prints), the byte layout of a CMake-built
// fixture at absolute offsets, and the damaged files the readers must refuse
// or read past without allocating what the file only claims, hanging or
// reading out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kite/mesh/CCSkeleton.h"
#include "kite/platform/CCCommon.h"
#include "tests/kite/mesh/mesh_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::LoadedMesh;
using test::LoadedSkeleton;
using test::MeshBytes;
using test::SkeletonBytes;
using test::Submesh;

// A table row pairs a spec with the exact Describe summary it must load into.
struct MeshCase {
    const char* what;
    std::string spec;
    std::string summary;
    // Text of the level-1 line the case must log; empty: no level-1 line.
    std::string logged;
};

// Counts only the captured lines at kLogError level. The table expects none for files that are
// read past and exactly one for each refused file.
size_t ErrorLines(const test::LogCapture& cap) {
    size_t n = 0;
    for (const auto& line : cap.Lines()) n += line.level == kLogError;
    return n;
}

// The summary tail for four vertices in the kLayout layout with no indices: 20-byte vertices,
// semantic 1 of type 2 at offset 0 and semantic 7 of type 1 at offset 12, then the skeleton name,
// which may be empty.
const std::string kFourEmpty = " idx= vsize=20 elements=1/2@0,7/1@12 skeleton=";

std::vector<MeshCase> MeshCases() {
    // In the rebasing cases each submesh adds its vertex count to the next one's indices. The
    // second Submesh()'s 0,1,2 becomes 4,5,6. A later "0,1,4" becomes 8 against the 8 vertices
    // 0..7, yet the log names the index as written, 4.
    return {
        {"a wrong header leaves the mesh empty, without a skeleton",
         "header [MeshSerializer_v1.40]\n" + Submesh() + "link sword.skeleton\n",
         "vertices=0 indices=0 idx= vsize=0 elements= skeleton=", ""},
        {"two submeshes of four vertices: the second's indices are rebased",
         Submesh() + Submesh() + "link sword.skeleton\n",
         "vertices=8 indices=6 idx=0,1,2,4,5,6 vsize=20 elements=1/2@0,7/1@12 skeleton=/a/b/sword.skeleton", ""},
        {"a submesh without indices leaves no index data", Submesh(""), "vertices=4 indices=0" + kFourEmpty, ""},
        {"1 stray byte after a mesh-level chunk ends the level", Submesh("") + "link s.skeleton\nstray 1\n",
         "vertices=4 indices=0" + kFourEmpty + "/a/b/s.skeleton", ""},
        {"6 stray bytes after a mesh-level chunk end the level", Submesh("") + "link s.skeleton\nstray 6\n",
         "vertices=4 indices=0" + kFourEmpty + "/a/b/s.skeleton", ""},
        {"an unknown chunk between known ones ends the mesh level",
         Submesh("") + "chunk 7777 6\nlink s.skeleton\n", "vertices=4 indices=0" + kFourEmpty, ""},
        {"a skipped chunk whose length is below its header's is an empty body, not a step back",
         Submesh("") + "chunk 7000 0\nlink s.skeleton\n", "vertices=4 indices=0" + kFourEmpty + "/a/b/s.skeleton",
         ""},
        {"a header cut by the end of the file ends the reading", Submesh("") + "stray 3\n",
         "vertices=4 indices=0" + kFourEmpty, "chunk header cut"},
        // Refused files: empty, one level-1 line.
        {"an index count whose bytes are not in the file", "submesh\ncount 100000\nindices 0,1,2\n" +
                                                                  std::string(test::kLayout) + test::kQuad,
         "vertices=0 indices=0 idx= vsize=0 elements= skeleton=", "index count 100000"},
        {"a vertex count whose bytes are not in the file",
         "submesh\n" + std::string(test::kLayout) + test::kQuad + "count 4000000000\n",
         "vertices=0 indices=0 idx= vsize=0 elements= skeleton=", "vertex buffer of 4000000000"},
        {"a buffer narrower than the layout in a later submesh",
         Submesh() + "submesh\nbuffer 0 16\nv 0 0 0 0\n", "vertices=0 indices=0 idx= vsize=0 elements= skeleton=",
         "has 16 bytes a vertex, the layout 20"},
        {"a layout without texture coordinates",
         "submesh\nelement 0 2 1 0 0\nbuffer 0 12\nv 1 2 3\n",
         "vertices=0 indices=0 idx= vsize=0 elements= skeleton=", "vertex size 12 below 20"},
        {"a diffuse layout without room for the colour bytes",
         "submesh\nelement 0 2 1 0 0\nelement 0 0 5 12 0\nelement 0 0 7 16 0\nbuffer 0 20\nv 1 2 3\n",
         "vertices=0 indices=0 idx= vsize=0 elements= skeleton=", "vertex size 20 below 24"},
        {"an index past the vertices", Submesh("0,1,4"), "vertices=0 indices=0 idx= vsize=0 elements= skeleton=",
         "index 4 points past"},
        {"a later submesh's index past the vertices once rebased", Submesh() + Submesh("0,1,4"),
         "vertices=0 indices=0 idx= vsize=0 elements= skeleton=", "submesh 1 index 4"},
    };
}

TEST(MeshFiles, ReadTable) {
    // Every spec loads under "a/b/sword.mesh", so a link to "s.skeleton" resolves to
    // "/a/b/s.skeleton".
    for (const MeshCase& c : MeshCases()) {
        SCOPED_TRACE(c.what);
        test::LogCapture cap;
        LoadedMesh mesh(MeshBytes(c.spec), "a/b/sword.mesh");
        EXPECT_EQ(test::Describe(*mesh.res), c.summary);
        // A refused file still finishes loading: IsOk stays true and the mesh is left empty rather
        // than in error.
        EXPECT_TRUE(mesh->IsOk()) << "a bad file still ends its load";
        if (c.logged.empty()) {
            EXPECT_EQ(ErrorLines(cap), 0u);
        } else {
            EXPECT_EQ(ErrorLines(cap), 1u);
            EXPECT_TRUE(cap.Contains(c.logged)) << "expected a line with: " << c.logged;
        }
        // Whatever the case, a zero vertex count must come with no vertex buffer and no weights,
        // and a zero index count with no index buffer and an index size of 0.
        if (mesh->GetVertexCount() == 0) {
            EXPECT_EQ(mesh->GetVertexBuffer(), nullptr);
            EXPECT_TRUE(mesh->GetWeights().empty());
        }
        if (mesh->GetIndexCount() == 0) {
            EXPECT_EQ(mesh->GetIndexBuffer(), nullptr);
            EXPECT_EQ(mesh->GetIndexSize(), 0);
        }
    }
}

TEST(MeshFiles, MoreVerticesThanSixteenBitIndicesReachAreRefused) {
    std::string spec = "submesh\n" + std::string(test::kLayout) + "buffer 0 20\n";
    // 65537 vertices is one more than 16-bit indices can address, since indices 0..65535 cover
    // 65536 vertices, so the vertex count itself is refused.
    for (int i = 0; i < 65537; ++i) spec += "v 0\n";
    test::LogCapture cap;
    LoadedMesh mesh(MeshBytes(spec), "big.mesh");
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_TRUE(cap.Contains("65537 vertices"));
}

// memcpy reads a float from any byte position without an unaligned access.
float FloatAt(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

TEST(MeshFiles, SecondDeclarationIsSkippedAndItsBuffersInterleaveByTheirOwnSizes) {
    // The second submesh declares position in bind 0 and texture
    // coordinates in bind 1; the mesh keeps the first submesh's layout.
    LoadedMesh mesh(MeshBytes(Submesh() +
                              "submesh\nelement 0 2 1 0 0\nelement 1 1 7 0 0\n"
                              "buffer 0 12\nv 5 6 7\nbuffer 1 8\nv 0.25 0.75\n"),
                    "m.mesh");
    // The first submesh contributes vertices 0..3 and the second adds vertex 4, which starts at
    // byte 4 × 20 = 80 of the mesh's buffer.
    ASSERT_EQ(mesh->GetVertexCount(), 5u);
    // The element count stays at the first submesh's two, even though the second submesh declared
    // its own layout over two binds.
    EXPECT_EQ(mesh->GetVertexElementCount(), 2);
    const uint8_t* v4 = mesh->GetVertexBuffer() + 4 * 20;
    // The second submesh's buffers are merged by their own widths: its 12-byte bind-0 position
    // fills bytes 0..11 of the vertex and its 8-byte bind-1 coordinates fill bytes 12..19.
    const float expected[5] = {5, 6, 7, 0.25f, 0.75f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(FloatAt(v4 + 4 * i), expected[i]) << i;
}

TEST(MeshFiles, BoneAssignmentsKeepTheFirstFourAndAFirstWeightPerBone) {
    test::LogCapture cap;
    LoadedMesh mesh(MeshBytes(Submesh() +
                              "weight 0 1 0.1\nweight 0 2 0.2\nweight 0 3 0.3\nweight 0 4 0.4\nweight 0 5 0.5\n"
                              "weight 2 7 0.6\nweight 2 7 0.9\n"
                              "weight 4 1 1\n"),  // vertex 4 is not in a 4-vertex submesh
                    "m.mesh");
    // The weight list runs to vertex 2, so it has three entries. The assignment to vertex 4 is
    // dropped with a log line and does not extend the list.
    ASSERT_EQ(mesh->GetWeights().size(), 3u) << "the list ends at the highest vertex assigned";
    const VertexWeights& v0 = mesh->GetWeights()[0];
    for (int i = 0; i < 4; ++i) {
        // Vertex 0 is given bones 1..5 and keeps only the first four. Bone 5 and its 0.5 are
        // dropped.
        EXPECT_EQ(v0.bones[i], uint32_t(i + 1));
        // The four kept weights sum to 1.0 here only by chance; the reader stores each weight as
        // given.
        EXPECT_FLOAT_EQ(v0.weights[i], 0.1f * (i + 1)) << "not normalised";
    }
    const VertexWeights& v2 = mesh->GetWeights()[2];
    EXPECT_EQ(v2.bones[0], 7u);
    // Bone 7 is assigned to vertex 2 twice. The first weight, 0.6, is kept; the second, 0.9, is
    // neither added to it nor stored in a slot of its own, so slot 1 stays 0.
    EXPECT_FLOAT_EQ(v2.weights[0], 0.6f);
    EXPECT_FLOAT_EQ(v2.weights[1], 0.0f);
    EXPECT_TRUE(cap.Contains("bone assignment to vertex 4 of a submesh of 4 vertices skipped"));
}

TEST(MeshFiles, AssignmentsOfLaterSubmeshesAreRebased) {
    // The assignment belongs to the second submesh, so its vertex 1 is shifted by the first
    // submesh's 4 vertices to vertex 5, and the list grows to 6 entries.
    LoadedMesh mesh(MeshBytes(Submesh() + Submesh() + "weight 1 3 1\n"), "m.mesh");
    ASSERT_EQ(mesh->GetWeights().size(), 6u);
    EXPECT_EQ(mesh->GetWeights()[5].bones[0], 3u);
}

// Both helpers read little-endian, byte by byte, so they give the same result on any host.
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(MeshFiles, FixtureLayoutAtAbsoluteOffsets) {
    // Header, mesh chunk, first submesh and its geometry of sword.mesh.
    const std::vector<uint8_t> b = test::FixtureBytes("sword.mesh");
    // Each chunk header is a 2-byte id followed by a 4-byte length. The submesh chunk at offset 32
    // therefore starts its body at 38 with the name "m\n", and the geometry chunk at 52 has its
    // vertex count at 58.
    ASSERT_GT(b.size(), 70u);
    EXPECT_EQ(U16At(b, 0), 0x1000);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 25), "[MeshSerializer_v1.41]\n");
    EXPECT_EQ(U16At(b, 25), 0x3000);
    EXPECT_EQ(U32At(b, 27), b.size() - 25) << "a chunk's length counts its own header";
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(U16At(b, 32), 0x4000);
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 40), "m\n");
    EXPECT_EQ(U32At(b, 41), 3u) << "index count";
    EXPECT_EQ(U16At(b, 46), 0);
    EXPECT_EQ(U16At(b, 48), 1);
    EXPECT_EQ(U16At(b, 50), 2);
    EXPECT_EQ(U16At(b, 52), 0x5000);
    EXPECT_EQ(U32At(b, 58), 4u) << "vertex count";
    EXPECT_EQ(U16At(b, 62), 0x5100);
    EXPECT_EQ(U16At(b, 68), 0x5110);
    // The element chunk starts at 68, and its length of 16 includes its own 6-byte header, so the
    // chunk spans bytes 68..83. Source, type and semantic sit at 74, 76 and 78.
    EXPECT_EQ(U32At(b, 70), 16u);
    EXPECT_EQ(U16At(b, 74), 0) << "source";
    EXPECT_EQ(U16At(b, 76), 2) << "type";
    EXPECT_EQ(U16At(b, 78), 1) << "semantic";
}

TEST(SkeletonFiles, AWrongHeaderStillLoadsBonesAndAnimations) {
    // A first u16 other than 0x1000 costs only its own 2 bytes.
    for (const char* header : {"header [Serializer_v1.00]\n", "stray 2\n"}) {
        SCOPED_TRACE(header);
        LoadedSkeleton skeleton(SkeletonBytes(std::string(header) +
                                              "bone 0 1 2 3 0 0 0 1 1 1 1\n"
                                              "animation walk 2\ntrack 0\nkey 0 0 0 0 1 0 0 0 1 1 1\n"),
                                "s.skeleton");
        ASSERT_EQ(skeleton->getNumBones(), 1);
        EXPECT_EQ(skeleton->getBone(0)->m_position.y, 2);
        // The inverse bind position is the negated bone position: x of 1 gives -1. It is only set
        // once every bone has been read.
        EXPECT_EQ(skeleton->getBone(0)->m_bindDerivedInversePosition.x, -1) << "binding pose set at the end";
        ASSERT_NE(skeleton->getAnimation("walk"), nullptr);
        EXPECT_EQ(skeleton->getAnimation("walk")->getNodeTrack(0)->getNumKeyFrames(), 1);
    }
}

TEST(SkeletonFiles, KeysOfEqualTimeKeepFileOrderAndTracksMayNameNoBone) {
    // The keys come at times 1, 0, 1 with x translations 1, 3, 2. Sorting by time while keeping
    // file order for equal times gives 3, 1, 2.
    LoadedSkeleton skeleton(SkeletonBytes("bone 0 0 0 0 0 0 0 1 1 1 1\n"
                                          "animation a 2\ntrack 0\n"
                                          "key 1 0 0 0 1 1 0 0 1 1 1\nkey 0 0 0 0 1 3 0 0 1 1 1\n"
                                          "key 1 0 0 0 1 2 0 0 1 1 1\n"
                                          "track 9\nkey 0 0 0 0 1 0 0 0 1 1 1\n"),
                            "s.skeleton");
    CCSkeletonAnimation* a = skeleton->getAnimation("a");
    ASSERT_NE(a, nullptr);
    NodeAnimationTrack* track = a->getNodeTrack(0);
    ASSERT_EQ(track->getNumKeyFrames(), 3);
    EXPECT_EQ(track->getKeyFrame(0)->m_translate.x, 3);
    EXPECT_EQ(track->getKeyFrame(1)->m_translate.x, 1);
    EXPECT_EQ(track->getKeyFrame(2)->m_translate.x, 2) << "placed after the key of the same time";
    ASSERT_NE(a->getNodeTrack(9), nullptr);
    // Track 9 names a bone the skeleton lacks (it has only bone 0). The track is still created,
    // with no associated node.
    EXPECT_EQ(a->getNodeTrack(9)->getAssociatedNode(), nullptr);
    EXPECT_EQ(track->getAssociatedNode(), skeleton->getBone(0));
}

TEST(SkeletonFiles, DamagedFilesEndTheirReading) {
    // Cut bodies, headers cut by the end of the file, lengths below six and
    // foreign chunks inside an animation: each load ends.
    const char* specs[] = {
        "bone 0 0 0 0 0 0 0 1 1 1 1\nstray 3\n",
        "animation a 1\ntrack 0\nchunk 4110 0\n",
        "animation a 1\ntrack 0\nchunk 9999 2\nbone 0 0 0 0 0 0 0 1 1 1 1\n",
        "animation a 1\nchunk 4100 6\n",
        "chunk 2000 6\n",
    };
    for (const char* spec : specs) {
        SCOPED_TRACE(spec);
        LoadedSkeleton skeleton(SkeletonBytes(spec), "s.skeleton");
        // Passing means each damaged load returns and reports IsOk. The test makes no claim about
        // which bones or animations survive.
        EXPECT_TRUE(skeleton->IsOk());
    }
}

}  // namespace
}  // namespace kite
