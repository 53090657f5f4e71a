// Mesh and skeleton chunk files from a pack: each input is presented to
// both readers as the resource service hands a file over, and what loads
// is used: skinned with the skeleton's matrices, posed by every animation.
// Seeds: the engine's test models built from their specs, and damaged
// files, by the chunk writer the tests use (tools/meshfile).
// Properties: a loaded mesh is one the engine can draw: a vertex buffer of
// its vertex size times its count, at most 65536 vertices, every index
// inside them, no more weights than vertices.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "kite/platform/CCCommon.h"
#include "tools/meshfile/meshfile.h"

namespace {

template <class Resource>
Resource* Presented(const uint8_t* data, size_t size, const char* name) {
    Resource* res = new Resource(name, nullptr);
    res->SetAsEmbeded(data, static_cast<uint32_t>(size));
    res->Present();
    return res;
}

void Quiet(int, const char*, void*) {}

const char kLayout[] = "element 0 2 1 0 0\nelement 0 1 7 12 0\n";
const char kQuad[] = "buffer 0 20\nv 0 0 0 0 0\nv 1 0 0 1 0\nv 1 1 0 1 1\nv 0 1 0 0 1\n";

void AddMesh(kite::fuzz::Seeds& seeds, const std::string& name, const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (meshfile::BuildMesh(spec, bytes, error)) seeds.Add(name, std::string(bytes.begin(), bytes.end()));
}

void AddSkeleton(kite::fuzz::Seeds& seeds, const std::string& name, const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (meshfile::BuildSkeleton(spec, bytes, error)) seeds.Add(name, std::string(bytes.begin(), bytes.end()));
}

std::string SpecText(const char* name) {
    std::ifstream in(std::string(KITE_MESH_SPECS) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    // The mesh tests' sword and its skeleton.
    AddMesh(seeds, "sword.mesh", SpecText("sword.meshspec"));
    AddSkeleton(seeds, "sword.skeleton", SpecText("sword.skeletonspec"));
    const std::string quad = std::string("submesh\nindices 0,1,2\n") + kLayout + kQuad;
    AddMesh(seeds, "quad.mesh", "link s.skeleton\n" + quad + "weight 0 0 1\nweight 1 1 0.5\n");
    AddMesh(seeds, "index-count-lies.mesh", "submesh\ncount 4000000000\nindices 0,1,2\n" + std::string(kLayout) + kQuad);
    AddMesh(seeds, "stray-chunk.mesh", quad + "chunk 4000 ffffffff\nstray 9\n");
    AddMesh(seeds, "vertex-count-lies.mesh", "submesh\nindices 0,1,2\n" + std::string(kLayout) + "count 70000\n" + kQuad);
    const std::string bones = "bone 0 0 0 0 0 0 0 1 1 1 1\nbone 1 1 0 0 0 0 0 1 1 1 1\n";
    AddSkeleton(seeds, "two-bones.skeleton",
                bones + "animation walk 1\ntrack 0\nkey 0 0 0 0 1 0 0 0 1 1 1\nkey 1 0 0 0 1 1 0 0 1 1 1\n");
    AddSkeleton(seeds, "track-of-no-bone.skeleton", bones + "animation a 1\ntrack 77\nkey 0 0 0 0 1 0 0 0 1 1 1\n");
    AddSkeleton(seeds, "negative-length.skeleton", bones + "animation a -5\ntrack 0\nkey 9 0 0 0 1 0 0 0 1 1 1\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kite::CCSetLogObserver(&Quiet, nullptr);
        return true;
    }();
    (void)quiet;
    kite::CCMesh* mesh = Presented<kite::CCMesh>(data, size, "fuzz/f.mesh");
    kite::CCSkeleton* skeleton = Presented<kite::CCSkeleton>(data, size, "fuzz/f.skeleton");
    const uint32_t v = mesh->GetVertexCount();
    if (v > 0) {
        KITE_FUZZ_CHECK(v <= 65536u);
        KITE_FUZZ_CHECK(mesh->GetVertexSize() >= (mesh->HasDiffuse() ? 24 : 20));
        KITE_FUZZ_CHECK(mesh->GetVertexBufferSize() == static_cast<uint32_t>(mesh->GetVertexSize()) * v);
        KITE_FUZZ_CHECK(mesh->GetWeights().size() <= v);
        for (uint32_t k = 0; k < mesh->GetIndexCount(); ++k) {
            uint16_t index;
            std::memcpy(&index, mesh->GetIndexBuffer() + 2 * k, 2);
            KITE_FUZZ_CHECK(index < v);
        }
    }
    kite::CCAnimationStateSet states;
    skeleton->_initAnimationState(&states);
    for (const auto& entry : states.GetAnimationStates()) {
        entry.second->setEnabled(true);
        entry.second->addTime(0.7f);
    }
    skeleton->setAnimationState(states);
    std::vector<kite::kmMat4> matrices(skeleton->getNumBones());
    if (!matrices.empty()) skeleton->_getBoneMatrices(matrices.data());
    std::vector<uint8_t> out(mesh->GetVertexBufferSize());
    mesh->AnimateVertices(matrices.data(), static_cast<uint32_t>(matrices.size()), out.data(),
                          static_cast<uint32_t>(out.size()));
    skeleton->release();
    mesh->release();
    return 0;
}
