// MeshSerializer: reads a mesh chunk file into a CCMesh.
//
//   0x1000 "[MeshSerializer_v1.41]"
//   0x3000 mesh: bool, then
//     0x4000 submesh: material\n, bool, u32 index count, bool, u16 indices
//       (one header of any id) geometry: u32 vertex count, then
//         0x5100 declaration: 0x5110 elements (u16 source type semantic offset index)
//         0x5200 buffer: u16 bind, u16 vertex size, 6-byte header, count x size bytes
//       0x4100 assignment: u32 vertex, u16 bone, f32 weight   0x4010 skipped
//     0x6000 skeleton link: name\n      0x5000 0x7000 0x9000 0xA000 skipped
//
// Each submesh is staged (SubMeshData), then FinishLoad interleaves the
// staged buffers into the mesh's one vertex buffer, rebases the indices and
// hands the weights over.
//
// The reader refuses, leaving the mesh empty with one level-1 log line:
// counts whose bytes are not in the file (before anything is allocated), a
// vertex layout the rest of the engine cannot read (position, texture
// coordinates and colour at fixed offsets), buffers whose per-vertex sizes do
// not add up to the layout, more than 65,536 vertices, and indices that
// point past the vertices once rebased. An assignment to a vertex its submesh
// does not have is skipped with a log line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kite/mesh/Serializer.h"

namespace kite {

class CCMesh;

// One vertex's bone assignments: up to four, a weight below 1e-6 is an
// empty slot.
struct VertexWeights {
    uint32_t bones[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};

    // The same bone already present keeps its first weight; a fifth bone is
    // dropped. Answers whether the pair was taken.
    bool AddWeight(uint32_t bone, float weight);
};

// Staging for one submesh while the file is read.
struct SubMeshData {
    std::vector<std::vector<uint8_t>> vertexBuffers;  // by bind index
    std::vector<uint16_t> vertexSizes;                 // by bind index
    uint32_t vertexCount = 0;
    std::vector<uint16_t> indexData;
    uint32_t indexCount = 0;
    std::map<uint32_t, VertexWeights> weights;

    void CreateTmpIndexBuffer(uint32_t count, uint32_t size);
    void CreatTmpVertexBuffer(uint32_t count, uint16_t vertexSize, uint16_t bindIndex);
    void AddWeight(uint32_t vertex, uint32_t bone, float weight);
    // Interleaves this submesh's vertices into dest (S bytes a vertex).
    void HandleTempVertexBuffer(uint8_t* dest) const;
    // Copies the indices to dest, each raised by base.
    void HandleTempIndexBuffer(uint8_t* dest, uint16_t indexSize, uint32_t base) const;
    void HandleVertexWeights(CCMesh* mesh, uint32_t base) const;
    // Sum of the per-bind vertex sizes.
    uint32_t BytesPerVertex() const;
};

class MeshSerializer : public Serializer {
public:
    MeshSerializer();
    ~MeshSerializer() override;

    // False for a wrong header (nothing staged); true otherwise, also when
    // the content was refused and the mesh left empty.
    bool importMesh(ByteBuffer& stream, CCMesh* mesh);

    virtual void readMesh(ByteBuffer& stream, CCMesh* mesh);
    virtual void readSubMesh(ByteBuffer& stream, CCMesh* mesh);
    virtual void readSubMeshBoneAssignment(ByteBuffer& stream, CCMesh* mesh, SubMeshData& sub);
    virtual void readGeometry(ByteBuffer& stream, CCMesh* mesh, SubMeshData& sub);
    virtual void readGeometryVertexDeclaration(ByteBuffer& stream, CCMesh* mesh);
    virtual void readGeometryVertexBuffer(ByteBuffer& stream, CCMesh* mesh, SubMeshData& sub, uint32_t vertexCount);
    virtual void readSkeletonLink(ByteBuffer& stream, CCMesh* mesh);

private:
    void FinishLoad(CCMesh* mesh);
    void ClearTempData();
    // Logs the reason at level 1 and marks the file as refused; the readers
    // then stop and nothing reaches the mesh.
    void Refuse(const std::string& reason);
    bool refused() const { return !m_refusal.empty(); }

    std::vector<SubMeshData> m_subMeshes;
    std::string m_refusal;
};

}  // namespace kite
