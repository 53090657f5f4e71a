// Meshes and skeletons from spec texts (tools/meshfile), loaded the way the
// resource service hands files over, and a one-line summary of a mesh in
// the words of `kite_fx mesh info`.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "tools/meshfile/meshfile.h"

namespace kite {
namespace test {

inline std::vector<uint8_t> MeshBytes(const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(meshfile::BuildMesh(spec, bytes, error)) << error;
    return bytes;
}

inline std::vector<uint8_t> SkeletonBytes(const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(meshfile::BuildSkeleton(spec, bytes, error)) << error;
    return bytes;
}

inline std::vector<uint8_t> FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(KITE_MESH_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns one resource made without a manager, presented from bytes.
template <class Resource>
struct Loaded {
    Resource* res;
    Loaded(const std::vector<uint8_t>& bytes, const char* name) : res(new Resource(name, nullptr)) {
        res->SetAsEmbeded(bytes.data(), static_cast<uint32_t>(bytes.size()));
        res->Present();
    }
    ~Loaded() { res->release(); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    Resource* operator->() const { return res; }
};

using LoadedMesh = Loaded<CCMesh>;
using LoadedSkeleton = Loaded<CCSkeleton>;

inline std::string Describe(const CCMesh& mesh) {
    std::string idx;
    for (uint32_t i = 0; mesh.GetIndexBuffer() && i < mesh.GetIndexCount(); ++i) {
        uint16_t v;
        std::memcpy(&v, mesh.GetIndexBuffer() + i * 2, 2);
        idx += (i ? "," : "") + std::to_string(v);
    }
    std::string elements;
    for (const VertexElement& e : mesh.GetVertexElements())
        elements += (elements.empty() ? "" : ",") + std::to_string(e.GetSemantic()) + "/" +
                    std::to_string(e.GetType()) + "@" + std::to_string(e.GetOffset());
    return "vertices=" + std::to_string(mesh.GetVertexCount()) + " indices=" + std::to_string(mesh.GetIndexCount()) +
           " idx=" + idx + " vsize=" + std::to_string(mesh.GetVertexSize()) + " elements=" + elements +
           " skeleton=" + mesh.GetSkeletonName();
}

// A layout of position and texture coordinates (20 bytes), and a submesh of
// four such vertices with indices 0, 1, 2.
constexpr const char* kLayout = "element 0 2 1 0 0\nelement 0 1 7 12 0\n";
constexpr const char* kQuad =
    "buffer 0 20\nv 0 0 0 0 0\nv 1 0 0 1 0\nv 1 1 0 1 1\nv 0 1 0 0 1\n";
inline std::string Submesh(const std::string& indices = "0,1,2") {
    return "submesh\n" + (indices.empty() ? std::string() : "indices " + indices + "\n") + kLayout + kQuad;
}

}  // namespace test
}  // namespace kite
