// The skinning maths against glm over seeded random poses: a bone's offset
// matrix (rotate, scale along the model axes, translate, relative to the
// binding pose), the normalised blend of a key frame's rotation, and the
// skinned positions of a mesh with up to four random weights a vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/transform.hpp>

#include "kite/mesh/CCAnimationState.h"
#include "tests/kite/mesh/mesh_test_util.h"

namespace kite {
namespace {

// A bone's pose in glm types, kept for the binding pose and for the pose the expected matrix is
// built from.
struct Pose {
    glm::vec3 position;
    glm::quat orientation;
    glm::vec3 scale;
};

// Components drawn in [-1, 1] are normalised into a unit quaternion; scale stays in [0.5, 2] per
// axis, so dividing by the binding scale in Offset stays well away from zero.
Pose RandomPose(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1, 1);
    std::uniform_real_distribution<float> s(0.5f, 2);
    glm::quat q = glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)));
    return {{u(rng) * 3, u(rng) * 3, u(rng) * 3}, q, {s(rng), s(rng), s(rng)}};
}

void Set(CCBone* bone, const Pose& p) {
    bone->m_position = {p.position.x, p.position.y, p.position.z};
    bone->m_orientation = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w};
    bone->m_scale = {p.scale.x, p.scale.y, p.scale.z};
}

// The expected offset is T * S * R with q = now * inverse(bind) and s = now / bind per axis; the
// scale multiplies after the rotation, so it acts along the model axes. With no rotation and unit
// scale it is a move by now.position - bind.position.
glm::mat4 Offset(const Pose& bind, const Pose& now) {
    glm::vec3 s = now.scale / bind.scale;
    glm::quat q = now.orientation * glm::inverse(bind.orientation);
    glm::vec3 t = q * (s * -bind.position) + now.position;
    return glm::translate(t) * glm::scale(s) * glm::mat4_cast(q);
}

// glm stores its matrix column by column, so matching element by element expects kmMat4's mat in
// the same order.
void ExpectNear(const kmMat4& actual, const glm::mat4& expected) {
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.mat[i], e[i], 1e-5) << "element " << i;
}

TEST(SkinningOracle, Random) {
    std::mt19937 rng(70);
    std::uniform_real_distribution<float> unit(0, 1);
    const int kBones = 6;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        CCSkeleton skeleton;
        std::vector<Pose> bind, now;
        for (int b = 0; b < kBones; ++b) {
            bind.push_back(RandomPose(rng));
            Set(skeleton.createBone(), bind.back());
        }
        // The random poses become the binding pose here, before bone 0 is animated and bones 1 to
        // 5 are moved.
        skeleton.SetBindingPose();

        // Drive bone 0 through a one-key animation at a random weight: the
        // bone's rotation is the normalised blend from the identity.
        const Pose key = RandomPose(rng);
        const float weight = unit(rng);
        CCTransformKeyFrame* k = skeleton.createAnimation("a", 1)->createNodeTrack(0, skeleton.getBone(0))->createKeyFrame(0);
        k->m_rotate = {key.orientation.x, key.orientation.y, key.orientation.z, key.orientation.w};
        k->m_translate = {key.position.x, key.position.y, key.position.z};
        // Bone 0 is expected at the key's translation times the weight, the blended rotation and
        // unit scale, with nothing left of its random binding pose.
        skeleton.getAnimation("a")->apply(&skeleton, 0.5f, weight);
        // q and -q are the same rotation; taking the one with w >= 0 keeps the blend from the
        // identity on the short side. With w = -1 at weight 0.5, not flipping would sum to the
        // zero quaternion, which cannot be normalised.
        glm::quat target = key.orientation.w < 0 ? -key.orientation : key.orientation;
        glm::quat blended = glm::normalize(glm::quat(1, 0, 0, 0) * (1 - weight) + target * weight);
        const kmQuaternion& got = skeleton.getBone(0)->m_orientation;
        EXPECT_NEAR(got.x, blended.x, 1e-5);
        EXPECT_NEAR(got.y, blended.y, 1e-5);
        EXPECT_NEAR(got.z, blended.z, 1e-5);
        EXPECT_NEAR(got.w, blended.w, 1e-5);
        now.push_back({key.position * weight, blended, glm::vec3(1)});

        for (int b = 1; b < kBones; ++b) {
            now.push_back(RandomPose(rng));
            Set(skeleton.getBone(static_cast<uint16_t>(b)), now.back());
        }
        std::vector<kmMat4> matrices(kBones);
        skeleton._getBoneMatrices(matrices.data());
        std::vector<glm::mat4> expected;
        for (int b = 0; b < kBones; ++b) {
            expected.push_back(Offset(bind[b], now[b]));
            ExpectNear(matrices[b], expected.back());
        }

        // A mesh of 16 vertices, each with one to four random weights; "%.9g"
        // writes each float exactly.
        auto text = [](float f) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", f);
            return std::string(buf);
        };
        std::uniform_real_distribution<float> coord(-2, 2);
        std::string spec = "submesh\n" + std::string(test::kLayout) + "buffer 0 20\n";
        std::vector<glm::vec3> skinned(16, glm::vec3(0));
        std::string weights;
        for (int v = 0; v < 16; ++v) {
            glm::vec3 point(coord(rng), coord(rng), coord(rng));
            spec += "v " + text(point.x) + " " + text(point.y) + " " + text(point.z) + "\n";
            // Shuffling and taking the first n, 1 to 4, gives each vertex distinct bones.
            std::vector<int> bones = {0, 1, 2, 3, 4, 5};
            std::shuffle(bones.begin(), bones.end(), rng);
            int n = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < n; ++i) {
                // Weights run from 0.05 to 1.05 and are not normalised; the expected point sums w
                // * M * p as written, so the mesh is expected to apply the weights as loaded.
                float w = 0.05f + unit(rng);
                weights += "weight " + std::to_string(v) + " " + std::to_string(bones[i]) + " " + text(w) + "\n";
                skinned[v] += w * glm::vec3(expected[bones[i]] * glm::vec4(point, 1));
            }
        }
        spec += weights;
        test::LoadedMesh mesh(test::MeshBytes(spec), "oracle.mesh");
        ASSERT_EQ(mesh->GetVertexCount(), 16u);
        std::vector<uint8_t> out(mesh->GetVertexBufferSize());
        ASSERT_TRUE(mesh->AnimateVertices(matrices.data(), kBones, out.data(), static_cast<uint32_t>(out.size())));
        for (int v = 0; v < 16; ++v) {
            float p[3];
            // Positions are read back at a 20-byte stride as three floats at the start of each
            // vertex, with a tolerance that grows with the value's size.
            std::memcpy(p, out.data() + v * 20, 12);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], skinned[v][c], 1e-5f * (1 + std::fabs(skinned[v][c])));
        }
    }
}

}  // namespace
}  // namespace kite
