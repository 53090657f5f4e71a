/*
 * Holds one parsed mesh file as raw vertex and index memory, a vertex layout built one element at
 * a time, and per-vertex bone weights. When the resource is presented, the serializer fills it
 * through AddVertexElement, the buffer creators and AddBoneAssignment; depresenting or destroying
 * it goes through ResetContent. AnimateVertices then reads that memory with bone matrices supplied
 * by the caller. The manager is created on first use and hands out one mesh per normalised name.
 */
#include "kite/mesh/CCMesh.h"

#include <cstdlib>
#include <cstring>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/mat4.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/ByteBuffer.h"
#include "kite/resource/pathtool.h"

namespace kite {

CCMeshManager* g_sharedMeshManger = nullptr;

uint16_t VertexElement::GetElementSize(VertexElementType type) {
    static const uint16_t kSizes[12] = {4, 8, 12, 16, 4, 2, 4, 6, 8, 4, 4, 4};
    // A type outside 0 to 11 yields 0, so AddVertexElement adds nothing to the vertex size for it.
    return (type >= 0 && type < 12) ? kSizes[type] : 0;
}

CCMesh::CCMesh(const char* name, ResObjManager* manager) : ResObj(name, manager) {}

CCMesh::~CCMesh() {
    Unload();
    ResetContent();
}

void CCMesh::PresentImpl() {
    const ByteBuffer* raw = GetOrgResStream();
    // A missing or empty stream is not parsed, and the mesh stays as it was.
    if (!raw || raw->empty()) return;
    // The reader moves a read position; the raw stream stays as delivered so
    // that presenting again reads it from the start.
    ByteBuffer stream(*raw);
    stream.rpos(0);
    MeshSerializer serializer;
    serializer.importMesh(stream, this);
}

void CCMesh::DepresentImpl() { ResetContent(); }

void CCMesh::ResetContent() {
    m_elements.clear();
    m_weights.clear();
    DestroyVertexMemBuffer();
    DestroyIndexMemBuffer();
    m_vertexCount = 0;
    m_vertexSize = 0;
    m_indexCount = 0;
    m_indexSize = 0;
    m_skeletonName.clear();
    m_hasDiffuse = false;
}

void CCMesh::AddVertexElement(uint16_t source, uint16_t offset, VertexElementType type, int semantic, uint8_t index) {
    m_elements.emplace_back(source, offset, type, semantic, index);
    // The vertex size is the plain sum of the element sizes, whatever their source or offset: a
    // type 2 element (12 bytes) and a type 1 element (8 bytes) give 20.
    m_vertexSize = static_cast<uint16_t>(m_vertexSize + VertexElement::GetElementSize(type));
    if (semantic == VES_DIFFUSE) m_hasDiffuse = true;
}

uint16_t CCMesh::GetVertexSize(uint16_t source) const {
    uint16_t total = 0;
    for (const VertexElement& e : m_elements)
        if (e.GetSource() == source) total = static_cast<uint16_t>(total + e.GetSize());
    return total;
}

const VertexElement* CCMesh::GetVertexElement(int semantic, uint8_t index) const {
    (void)semantic;
    for (const VertexElement& e : m_elements)
        if (e.GetSemantic() == VES_POSITION && e.GetIndex() == index) return &e;
    return nullptr;
}

void CCMesh::CreateVeretexMemBuffer(uint32_t size) {
    DestroyVertexMemBuffer();
    // Any previous buffer is freed first; a zero size still allocates one byte, while the recorded
    // size stays 0.
    m_vertexBuffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    m_vertexBufferSize = size;
}

void CCMesh::CreateIndexMemBuffer(uint32_t size) {
    DestroyIndexMemBuffer();
    m_indexBuffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    m_indexBufferSize = size;
}

void CCMesh::DestroyVertexMemBuffer() {
    std::free(m_vertexBuffer);
    m_vertexBuffer = nullptr;
    m_vertexBufferSize = 0;
}

void CCMesh::DestroyIndexMemBuffer() {
    std::free(m_indexBuffer);
    m_indexBuffer = nullptr;
    m_indexBufferSize = 0;
}

bool CCMesh::AddBoneAssignment(uint32_t vertex, uint32_t bone, float weight) {
    // The list grows to reach the vertex: assigning vertex 9 on a fresh mesh makes ten entries.
    if (m_weights.size() < static_cast<size_t>(vertex) + 1) m_weights.resize(static_cast<size_t>(vertex) + 1);
    return m_weights[vertex].AddWeight(bone, weight);
}

void CCMesh::SetSkeletonName(const std::string& name) {
    std::string own = GetResName();
    size_t slash = own.rfind('/');
    if (slash == std::string::npos) return;
    m_skeletonName = own.substr(0, slash + 1) + name;
}

bool CCMesh::AnimateVertices(const kmMat4* matrices, uint32_t matrixCount, uint8_t* output,
                             uint32_t outputLength) const {
    // Matching the vertex buffer's size keeps each stride step of output on a vertex.
    if (outputLength != m_vertexBufferSize) return false;
    const uint32_t stride = m_vertexSize;
    const uint32_t weighted = static_cast<uint32_t>(m_weights.size()) < m_vertexCount
                                  ? static_cast<uint32_t>(m_weights.size())
                                  : m_vertexCount;
    // Vertices past the weights list keep what the output holds.
    for (uint32_t i = 0; i < weighted; ++i) {
        const uint8_t* in = m_vertexBuffer + static_cast<size_t>(i) * stride;
        uint8_t* out = output + static_cast<size_t>(i) * stride;
        float p[3];
        std::memcpy(p, in, sizeof p);
        float s[3] = {0, 0, 0};
        const VertexWeights& w = m_weights[i];
        for (int k = 0; k < 4; ++k) {
            // Up to four influences are summed. The first one that names a bone at or past
            // matrixCount, or weighs no more than 1e-6, ends the list. A vertex whose list ends at
            // its first influence gets position (0, 0, 0).
            if (w.bones[k] >= matrixCount || !(w.weights[k] > 1e-6f)) break;
            const float* m = matrices[w.bones[k]].mat;
            const float wt = w.weights[k];
            // Matrices are column-major, with the translation in elements 12 to 14. For example, p
            // = (1, 1, 1) at weight 0.5 on a translate-by (2, 0, 0) and 0.5 on a translate-by (0,
            // 2, 0) gives (2, 2, 1).
            s[0] += wt * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
            s[1] += wt * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]);
            s[2] += wt * (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        }
        // Only the 12 position bytes are written; the rest of each output vertex keeps what it
        // held.
        std::memcpy(out, s, sizeof s);
    }
    return true;
}

CCMeshManager::CCMeshManager() {
    KITE_ASSERT(g_sharedMeshManger == NULL, "MeshManager:Attempted to allocate a second instance of a singleton.");
    g_sharedMeshManger = this;
}

CCMeshManager::~CCMeshManager() {
    DestroyAll();
    if (g_sharedMeshManger == this) g_sharedMeshManger = nullptr;
}

CCMeshManager* CCMeshManager::sharedCCMeshManger() {
    // The constructor stores itself in the global.
    if (!g_sharedMeshManger) new CCMeshManager();
    return g_sharedMeshManger;
}

ResObj* CCMeshManager::Create(const std::string& name) {
    std::string normalised = PathTool::NormalizePath(name);
    // Names that normalise alike share one mesh.
    if (ResObj* existing = GetByName(normalised)) return existing;
    CCMesh* mesh = new CCMesh(normalised.c_str(), this);
    mesh->SetHandle(GetNextResourceHandle());
    mesh->retain();
    mesh->autorelease();
    AddResource(mesh);
    return mesh;
}

}  // namespace kite
