// The readers against hostile files: 2,000 seeded mutations each of the
// mesh and skeleton fixtures (bit flips, cuts, counts and lengths inflated
// at random places, chunk ids swapped for other known ids) are loaded and
// then used (skinning with the skeleton's matrices, posing by every
// animation). Nothing may crash, hang or trip the sanitizers, and a loaded
// mesh must be one the rest of the engine can draw.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kite/mesh/CCAnimationState.h"
#include "kite/platform/CCCommon.h"
#include "tests/kite/mesh/mesh_test_util.h"

namespace kite {
namespace {

const uint16_t kIds[] = {0x1000, 0x2000, 0x3000, 0x4000, 0x4010, 0x4100, 0x4110, 0x5000,
                         0x5100, 0x5110, 0x5200, 0x5210, 0x6000, 0x7000, 0x9000, 0xA000};

std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !b.empty(); ++e) {
        size_t at = rng() % b.size();
        switch (rng() % 4) {
            case 0:  // bit flip
                b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:  // cut
                b.resize(at);
                break;
            case 2: {  // a count or length inflated
                const uint32_t values[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u, 65537u, 5u, 0u,
                                           static_cast<uint32_t>(rng())};
                uint32_t v = values[rng() % 7];
                for (int k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
                break;
            }
            default: {  // a chunk id swapped for another known one
                uint16_t id = kIds[rng() % (sizeof kIds / sizeof kIds[0])];
                if (at + 1 < b.size()) {
                    b[at] = static_cast<uint8_t>(id);
                    b[at + 1] = static_cast<uint8_t>(id >> 8);
                }
                break;
            }
        }
    }
    return b;
}

void Silence(int, const char*, void*) {}

TEST(MeshReaderFuzz, Random) {
    const std::vector<uint8_t> meshFile = test::FixtureBytes("sword.mesh");
    const std::vector<uint8_t> skeletonFile = test::FixtureBytes("sword.skeleton");
    ASSERT_FALSE(meshFile.empty());
    ASSERT_FALSE(skeletonFile.empty());
    CCSetLogObserver(&Silence, nullptr);
    std::mt19937 rng(2000);
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(i);
        test::LoadedMesh mesh(Mutate(meshFile, rng), "a/b/sword.mesh");
        test::LoadedSkeleton skeleton(Mutate(skeletonFile, rng), "a/b/sword.skeleton");
        ASSERT_TRUE(mesh->IsOk());
        ASSERT_TRUE(skeleton->IsOk());

        const uint32_t v = mesh->GetVertexCount();
        if (v > 0) {
            ASSERT_LE(v, 65536u);
            ASSERT_GE(mesh->GetVertexSize(), mesh->HasDiffuse() ? 24 : 20);
            ASSERT_EQ(mesh->GetVertexBufferSize(), uint32_t(mesh->GetVertexSize()) * v);
            ASSERT_LE(mesh->GetWeights().size(), v);
            for (uint32_t k = 0; k < mesh->GetIndexCount(); ++k) {
                uint16_t index;
                std::memcpy(&index, mesh->GetIndexBuffer() + 2 * k, 2);
                ASSERT_LT(index, v);
            }
        }

        CCAnimationStateSet states;
        skeleton->_initAnimationState(&states);
        for (const auto& entry : states.GetAnimationStates()) {
            entry.second->setEnabled(true);
            entry.second->addTime(0.7f);
        }
        skeleton->setAnimationState(states);
        std::vector<kmMat4> matrices(skeleton->getNumBones());
        if (!matrices.empty()) skeleton->_getBoneMatrices(matrices.data());
        std::vector<uint8_t> out(mesh->GetVertexBufferSize());
        EXPECT_TRUE(mesh->AnimateVertices(matrices.data(), static_cast<uint32_t>(matrices.size()), out.data(),
                                          static_cast<uint32_t>(out.size())));
    }
    CCSetLogObserver(nullptr, nullptr);
}

}  // namespace
}  // namespace kite
