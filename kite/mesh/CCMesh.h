// CCMesh: one mesh file in memory, and CCMeshManager, which owns them.
//
// A mesh holds one interleaved vertex buffer, one 16-bit index buffer
// (triangle list), the vertex layout, up to four bone weights per vertex and
// the path of the skeleton file that animates it. Every loaded vertex starts
//
//   offset 0 position (3 floats) | 12 texture coordinates (2 floats) |
//   20 colour (4 bytes, when the layout has a diffuse element) | rest carried
//
// which the reader makes sure of. AnimateVertices is the software skinning
// step: bone matrices in, skinned positions out.
//
// The manager is a resource object manager (one mesh per normalised path);
// the director makes it, ticks it and releases it once mesh::RegisterWithDirector
// has filled its slot. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/mesh/MeshSerializer.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResObject.h"

namespace kite {

struct kmMat4;

enum VertexElementSemantic {
    VES_POSITION = 1,
    VES_DIFFUSE = 5,
};

typedef int VertexElementType;

class VertexElement {
public:
    VertexElement(uint16_t source, uint16_t offset, VertexElementType type, int semantic, uint8_t index)
        : m_source(source), m_offset(offset), m_type(type), m_semantic(semantic), m_index(index) {}

    // Bytes of a type: 4, 8, 12, 16, 4, 2, 4, 6, 8, 4, 4, 4 for 0 to 11, else 0.
    static uint16_t GetElementSize(VertexElementType type);

    uint16_t GetSource() const { return m_source; }
    uint16_t GetOffset() const { return m_offset; }
    VertexElementType GetType() const { return m_type; }
    int GetSemantic() const { return m_semantic; }
    uint8_t GetIndex() const { return m_index; }
    uint16_t GetSize() const { return GetElementSize(m_type); }
    void SetSource(uint16_t source) { m_source = source; }
    void SetOffset(uint16_t offset) { m_offset = offset; }

private:
    uint16_t m_source;
    uint16_t m_offset;
    VertexElementType m_type;
    int m_semantic;
    uint8_t m_index;
};

class CCMesh : public ResObj {
public:
    CCMesh(const char* name, ResObjManager* manager);
    ~CCMesh() override;

    // Parses the raw stream; a refused file leaves the mesh empty (and
    // GetLoadError says why), yet the mesh counts as loaded.
    void PresentImpl() override;
    // Frees the buffers and resets every field, so presenting again gives
    // the same layout.
    void DepresentImpl() override;

    void AddVertexElement(uint16_t source, uint16_t offset, VertexElementType type, int semantic, uint8_t index);
    uint16_t GetVertexSize() const { return m_vertexSize; }
    uint16_t GetVertexSize(uint16_t source) const;
    // The first position element of that index (whatever the semantic asked).
    const VertexElement* GetVertexElement(int semantic, uint8_t index) const;
    uint16_t GetVertexElementCount() const { return static_cast<uint16_t>(m_elements.size()); }
    const std::vector<VertexElement>& GetVertexElements() const { return m_elements; }
    std::vector<VertexElement>& MutableVertexElements() { return m_elements; }
    void MergeVertexIntoAABB(float x, float y, float z) {
        (void)x;
        (void)y;
        (void)z;
    }
    void OnSerializFinished() {}

    void CreateVeretexMemBuffer(uint32_t size);
    void CreateIndexMemBuffer(uint32_t size);
    void DestroyVertexMemBuffer();
    void DestroyIndexMemBuffer();
    bool AddBoneAssignment(uint32_t vertex, uint32_t bone, float weight);
    const std::vector<VertexWeights>& GetWeights() const { return m_weights; }

    // The link taken beside the mesh's own file: "a/b/x.mesh" + "x.skeleton"
    // gives "a/b/x.skeleton"; a mesh name without "/" gets no skeleton.
    void SetSkeletonName(const std::string& name);
    bool HasSkeleton() const { return !m_skeletonName.empty(); }
    const std::string& GetSkeletonName() const { return m_skeletonName; }

    // Skins the positions of every vertex into output (a copy of the vertex
    // buffer's layout). False, with nothing written, when outputLength is
    // not the vertex buffer's size.
    bool AnimateVertices(const kmMat4* matrices, uint32_t matrixCount, uint8_t* output, uint32_t outputLength) const;

    bool HasDiffuse() const { return m_hasDiffuse; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    void SetVertexCount(uint32_t count) { m_vertexCount = count; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    void SetIndexCount(uint32_t count) { m_indexCount = count; }
    uint16_t GetIndexSize() const { return m_indexSize; }
    void SetIndexSize(uint16_t size) { m_indexSize = size; }
    uint8_t* GetVertexBuffer() const { return m_vertexBuffer; }
    uint32_t GetVertexBufferSize() const { return m_vertexBufferSize; }
    uint8_t* GetIndexBuffer() const { return m_indexBuffer; }
    uint32_t GetIndexBufferSize() const { return m_indexBufferSize; }

    // Why the last file was refused; empty when it was not.
    const std::string& GetLoadError() const { return m_loadError; }
    void SetLoadError(const std::string& reason) { m_loadError = reason; }
    // Back to the state of a new mesh (buffers freed, counts 0, no layout,
    // no weights, no skeleton).
    void ResetContent();

private:
    uint32_t m_vertexCount = 0;
    uint16_t m_vertexSize = 0;
    uint8_t* m_vertexBuffer = nullptr;
    uint32_t m_vertexBufferSize = 0;
    std::vector<VertexElement> m_elements;
    uint32_t m_indexCount = 0;
    uint16_t m_indexSize = 0;
    uint8_t* m_indexBuffer = nullptr;
    uint32_t m_indexBufferSize = 0;
    std::vector<VertexWeights> m_weights;
    std::string m_skeletonName;
    bool m_hasDiffuse = false;
    std::string m_loadError;
};

class CCMeshManager : public ResObjManager {
public:
    // Becomes the shared manager; a second one logs an assertion and
    // replaces the first.
    CCMeshManager();
    ~CCMeshManager() override;

    static CCMeshManager* sharedCCMeshManger();
    ResObj* Create(const std::string& name) override;
};

extern CCMeshManager* g_sharedMeshManger;

}  // namespace kite
