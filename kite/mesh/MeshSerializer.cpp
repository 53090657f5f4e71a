/*
 * Parses a mesh chunk stream into a CCMesh in two stages. The readers fill one SubMeshData per
 * submesh with raw 16-bit indices, per-binding vertex bytes and bone weights. FinishLoad then
 * checks all of them against the mesh's vertex layout before copying them into one interleaved
 * vertex buffer and one index buffer. Every failed check goes through Refuse, which keeps only the
 * first reason; importMesh then resets the mesh and stores that reason as its load error. Nested
 * readers step back over the header of any chunk they don't own, so the level above reads it
 * again.
 */
#include "kite/mesh/MeshSerializer.h"

#include <cstring>

#include "kite/mesh/CCMesh.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/ByteBuffer.h"

namespace kite {

namespace {

enum MeshChunkId : uint16_t {
    M_HEADER = 0x1000,
    M_MESH = 0x3000,
    M_SUBMESH = 0x4000,
    M_SUBMESH_OPERATION = 0x4010,
    M_SUBMESH_BONE_ASSIGNMENT = 0x4100,
    M_GEOMETRY = 0x5000,
    M_GEOMETRY_VERTEX_DECLARATION = 0x5100,
    M_GEOMETRY_VERTEX_ELEMENT = 0x5110,
    M_GEOMETRY_VERTEX_BUFFER = 0x5200,
    M_MESH_SKELETON_LINK = 0x6000,
    M_MESH_BONE_ASSIGNMENT = 0x7000,
    M_MESH_LOD = 0x9000,
    M_MESH_BOUNDS = 0xA000,
};

// A weight below this marks a free slot, both when adding weights and when handing them to the
// mesh.
constexpr float kEmptyWeight = 1e-6f;
// 16-bit indices address at most this many vertices.
constexpr uint64_t kMaxVertices = 65536;
// Position and texture coordinates always; colour bytes after them when the
// layout has a diffuse element.
constexpr uint32_t kMinVertexSize = 20;
constexpr uint32_t kMinVertexSizeDiffuse = 24;

}  // namespace

bool VertexWeights::AddWeight(uint32_t bone, float weight) {
    for (int i = 0; i < 4; ++i) {
        if (bones[i] == bone && weights[i] > kEmptyWeight) return false;
        if (weights[i] < kEmptyWeight) {
            bones[i] = bone;
            weights[i] = weight;
            return true;
        }
    }
    return false;
}

// A count of 0 leaves the earlier buffer and indexCount as they were.
void SubMeshData::CreateTmpIndexBuffer(uint32_t count, uint32_t size) {
    (void)size;  // indices are always stored as 16 bits
    if (count == 0) return;
    indexData.assign(count, 0);
    indexCount = count;
}

// Both lists grow to cover bindIndex even for count 0, so they keep the same length for
// BytesPerVertex and HandleTempVertexBuffer. vertexCount is overwritten by each binding, and each
// binding of a geometry gets the same count.
void SubMeshData::CreatTmpVertexBuffer(uint32_t count, uint16_t vertexSize, uint16_t bindIndex) {
    if (vertexBuffers.size() < static_cast<size_t>(bindIndex) + 1) {
        vertexBuffers.resize(static_cast<size_t>(bindIndex) + 1);
        vertexSizes.resize(static_cast<size_t>(bindIndex) + 1, 0);
    }
    if (count == 0) return;
    vertexBuffers[bindIndex].assign(static_cast<size_t>(count) * vertexSize, 0);
    vertexSizes[bindIndex] = vertexSize;
    vertexCount = count;
}

void SubMeshData::AddWeight(uint32_t vertex, uint32_t bone, float weight) { weights[vertex].AddWeight(bone, weight); }

// Sums the strides of the bindings that hold data. For example, bindings of 12 and 8 bytes give
// 20, which FinishLoad compares with the layout's size.
uint32_t SubMeshData::BytesPerVertex() const {
    uint32_t total = 0;
    for (size_t bind = 0; bind < vertexSizes.size(); ++bind)
        if (!vertexBuffers[bind].empty()) total += vertexSizes[bind];
    return total;
}

// Interleaves the bindings: for each vertex it copies that vertex's bytes from each non-empty
// binding in binding order. With strides 12 and 8, vertex v lands at dest + 20v, so dest must hold
// vertexCount × BytesPerVertex bytes.
void SubMeshData::HandleTempVertexBuffer(uint8_t* dest) const {
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (size_t bind = 0; bind < vertexBuffers.size(); ++bind) {
            const std::vector<uint8_t>& source = vertexBuffers[bind];
            uint16_t size = vertexSizes[bind];
            if (source.empty() || size == 0) continue;
            std::memcpy(dest, source.data() + static_cast<size_t>(v) * size, size);
            dest += size;
        }
    }
}

// Adds base, the vertex count of earlier submeshes, so the indices point into the shared vertex
// buffer. For example, base 100 turns index 5 into 105. FinishLoad has already required index +
// base to stay below a total of at most 65536, so the sum fits 16 bits.
void SubMeshData::HandleTempIndexBuffer(uint8_t* dest, uint16_t indexSize, uint32_t base) const {
    if (indexCount == 0) return;
    if (base == 0 || indexSize != 2) {
        std::memcpy(dest, indexData.data(), static_cast<size_t>(indexCount) * 2);
        return;
    }
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint16_t value = static_cast<uint16_t>(indexData[i] + base);
        std::memcpy(dest + static_cast<size_t>(i) * 2, &value, 2);
    }
}

// Vertex numbers are shifted by base like the indices. Each vertex's weights go over in slot order
// and stop at its first free slot.
void SubMeshData::HandleVertexWeights(CCMesh* mesh, uint32_t base) const {
    for (const auto& entry : weights) {
        const VertexWeights& w = entry.second;
        for (int i = 0; i < 4 && w.weights[i] >= kEmptyWeight; ++i)
            mesh->AddBoneAssignment(base + entry.first, w.bones[i], w.weights[i]);
    }
}

MeshSerializer::MeshSerializer() { m_version = "[MeshSerializer_v1.41]"; }

MeshSerializer::~MeshSerializer() = default;

void MeshSerializer::ClearTempData() { m_subMeshes.clear(); }

// Later calls do nothing, so the logged and reported reason is the first check that failed.
void MeshSerializer::Refuse(const std::string& reason) {
    if (refused()) return;
    m_refusal = reason;
    CCLog(kLogError, "MeshSerializer: refused: %s", reason.c_str());
}

// Returns false only for a bad file header. A refused body still returns true, with the mesh
// emptied and the reason stored as its load error. Nothing after the first mesh chunk is read.
bool MeshSerializer::importMesh(ByteBuffer& stream, CCMesh* mesh) {
    // Clearing the temp data and the refusal first means a serializer reused across files carries
    // nothing over.
    ClearTempData();
    m_refusal.clear();
    mesh->SetLoadError("");
    if (!readFileHeader(stream)) {
        mesh->SetLoadError("wrong header");
        return false;
    }
    while (!eof(stream)) {
        // Other top-level headers are passed over by their 6 bytes only.
        if (readChunk(stream) == M_MESH) {
            readMesh(stream, mesh);
            break;
        }
    }
    if (refused()) {
        mesh->ResetContent();
        mesh->SetLoadError(m_refusal);
    }
    ClearTempData();
    return true;
}

void MeshSerializer::readMesh(ByteBuffer& stream, CCMesh* mesh) {
    skip(stream, 1);  // the skeletally-animated flag; the link says it
    if (!eof(stream)) {
        uint16_t id = readChunk(stream);
        bool ended = false;
        while (!eof(stream) && !refused()) {
            switch (id) {
                case M_SUBMESH:
                    readSubMesh(stream, mesh);
                    break;
                case M_MESH_SKELETON_LINK:
                    readSkeletonLink(stream, mesh);
                    break;
                case M_GEOMETRY:  // shared geometry is not supported
                case M_MESH_BONE_ASSIGNMENT:
                case M_MESH_LOD:
                case M_MESH_BOUNDS:
                    skipBody(stream);
                    break;
                // Any other id ends the mesh body, and its header is stepped back over below.
                default:
                    ended = true;
                    break;
            }
            if (ended) break;
            // 1 to 6 stray bytes at the end can hold no chunk.
            if (eof(stream) || stream.notReadSize() <= STREAM_OVERHEAD_SIZE) break;
            id = readChunk(stream);
        }
        if (ended && !eof(stream)) backpedal(stream);
    }
    // This also runs with no submeshes, in which case it only sets zero counts and reassigns the
    // element offsets.
    if (!refused()) FinishLoad(mesh);
}

void MeshSerializer::readSubMesh(ByteBuffer& stream, CCMesh* mesh) {
    m_subMeshes.emplace_back();
    size_t subIndex = m_subMeshes.size() - 1;

    readString(stream);  // material name
    bool flag = false;
    readBools(stream, &flag, 1);  // shared vertices
    uint32_t indexCount = 0;
    readInts(stream, &indexCount, 1);
    readBools(stream, &flag, 1);  // 32-bit indices: always 16 bits here
    if (indexCount > 0) {
        // The check runs against the unread bytes before allocating, so a count cannot demand more
        // memory than the file could fill. The product is 64-bit so it can't wrap.
        if (static_cast<uint64_t>(indexCount) * 2 > stream.notReadSize()) {
            Refuse("index count " + std::to_string(indexCount) + " passes the end of the file");
            return;
        }
        mesh->SetIndexSize(2);
        SubMeshData& sub = m_subMeshes[subIndex];
        sub.CreateTmpIndexBuffer(indexCount, 2);
        readShorts(stream, sub.indexData.data(), indexCount);
    }

    readChunk(stream);  // the geometry header, whatever its id
    readGeometry(stream, mesh, m_subMeshes[subIndex]);
    if (refused() || eof(stream)) return;

    uint16_t id = readChunk(stream);
    // Bone assignments and operations may come in any order after the geometry; the bodies of
    // operations are passed over.
    while (!eof(stream) && (id == M_SUBMESH_BONE_ASSIGNMENT || id == M_SUBMESH_OPERATION)) {
        if (id == M_SUBMESH_BONE_ASSIGNMENT)
            readSubMeshBoneAssignment(stream, mesh, m_subMeshes[subIndex]);
        else
            skipBody(stream);
        if (eof(stream)) return;
        id = readChunk(stream);
    }
    if (!eof(stream)) backpedal(stream);
}

void MeshSerializer::readSubMeshBoneAssignment(ByteBuffer& stream, CCMesh* mesh, SubMeshData& sub) {
    (void)mesh;
    uint32_t vertex = 0;
    uint16_t bone = 0;
    float weight = 0;
    readInts(stream, &vertex, 1);
    readShorts(stream, &bone, 1);
    readFloats(stream, &weight, 1);
    if (vertex >= sub.vertexCount) {
        // The weights list grows to the vertex's index: an index past the
        // submesh would make a file of a few bytes claim gigabytes.
        CCLog(kLogError, "MeshSerializer: bone assignment to vertex %u of a submesh of %u vertices skipped", vertex,
              sub.vertexCount);
        return;
    }
    // VertexWeights::AddWeight drops a fifth weight for a vertex, or a repeat of a bone.
    sub.AddWeight(vertex, bone, weight);
}

// The vertex count read here applies to every vertex buffer of this geometry.
void MeshSerializer::readGeometry(ByteBuffer& stream, CCMesh* mesh, SubMeshData& sub) {
    uint32_t vertexCount = 0;
    readInts(stream, &vertexCount, 1);
    if (eof(stream)) return;
    uint16_t id = readChunk(stream);
    bool ended = false;
    while (!eof(stream) && !refused()) {
        if (id == M_GEOMETRY_VERTEX_DECLARATION)
            readGeometryVertexDeclaration(stream, mesh);
        else if (id == M_GEOMETRY_VERTEX_BUFFER)
            readGeometryVertexBuffer(stream, mesh, sub, vertexCount);
        else {
            // A chunk that is neither a declaration nor a buffer ends the geometry, and its header
            // is handed back to readSubMesh.
            ended = true;
            break;
        }
        if (eof(stream) || refused()) return;
        id = readChunk(stream);
    }
    if (ended && !eof(stream)) backpedal(stream);
}

void MeshSerializer::readGeometryVertexDeclaration(ByteBuffer& stream, CCMesh* mesh) {
    if (eof(stream)) return;
    uint16_t id = readChunk(stream);
    // Only the first declaration defines the layout; later submeshes share it.
    bool hadElements = mesh->GetVertexElementCount() > 0;
    while (!eof(stream) && id == M_GEOMETRY_VERTEX_ELEMENT) {
        if (hadElements) {
            skipBody(stream);
        } else {
            // The fields are passed on as source, offset, type, semantic and index, which is not
            // their order in the file.
            uint16_t fields[5] = {0, 0, 0, 0, 0};  // source, type, semantic, offset, index
            readShorts(stream, fields, 5);
            mesh->AddVertexElement(fields[0], fields[3], fields[1], fields[2], static_cast<uint8_t>(fields[4]));
        }
        if (eof(stream)) return;
        id = readChunk(stream);
    }
    if (!eof(stream)) backpedal(stream);
}

void MeshSerializer::readGeometryVertexBuffer(ByteBuffer& stream, CCMesh* mesh, SubMeshData& sub,
                                              uint32_t vertexCount) {
    (void)mesh;
    uint16_t bindIndex = 0;
    uint16_t vertexSize = 0;
    readShorts(stream, &bindIndex, 1);
    readShorts(stream, &vertexSize, 1);
    skip(stream, STREAM_OVERHEAD_SIZE);  // the data chunk's header
    // Example: 100 vertices of 24 bytes need at least 2400 unread bytes.
    uint64_t bytes = static_cast<uint64_t>(vertexCount) * vertexSize;
    if (bytes > stream.notReadSize()) {
        Refuse("vertex buffer of " + std::to_string(vertexCount) + " x " + std::to_string(vertexSize) +
               " bytes passes the end of the file");
        return;
    }
    // The stride read from the file becomes this binding's size. FinishLoad later requires the
    // bindings' strides to add up to the layout's vertex size.
    sub.CreatTmpVertexBuffer(vertexCount, vertexSize, bindIndex);
    if (vertexCount > 0 && bytes > 0) stream.read(sub.vertexBuffers[bindIndex].data(), static_cast<uint32_t>(bytes));
}

void MeshSerializer::readSkeletonLink(ByteBuffer& stream, CCMesh* mesh) { mesh->SetSkeletonName(readString(stream)); }

void MeshSerializer::FinishLoad(CCMesh* mesh) {
    uint64_t totalVertices = 0;
    uint64_t totalIndices = 0;
    for (const SubMeshData& sub : m_subMeshes) {
        totalVertices += sub.vertexCount;
        totalIndices += sub.indexCount;
    }
    const uint32_t vertexSize = mesh->GetVertexSize();

    // The interleaved buffer only matches the layout when every vertex's
    // bytes add up to the layout's size; otherwise a later submesh would
    // write past the buffer. Drawing and skinning read fixed offsets, and
    // indices are 16 bits: check all of that before allocating.
    if (totalVertices > 0) {
        uint32_t least = mesh->HasDiffuse() ? kMinVertexSizeDiffuse : kMinVertexSize;
        if (vertexSize < least) {
            Refuse("vertex size " + std::to_string(vertexSize) + " below " + std::to_string(least));
        } else if (totalVertices > kMaxVertices) {
            Refuse(std::to_string(totalVertices) + " vertices, more than 16-bit indices reach");
        }
        for (size_t i = 0; i < m_subMeshes.size() && !refused(); ++i) {
            const SubMeshData& sub = m_subMeshes[i];
            if (sub.vertexCount > 0 && sub.BytesPerVertex() != vertexSize)
                Refuse("submesh " + std::to_string(i) + " has " + std::to_string(sub.BytesPerVertex()) +
                       " bytes a vertex, the layout " + std::to_string(vertexSize));
        }
    }
    // base counts the vertices of earlier submeshes, so each index is checked where it will point
    // once base is added. Example: with submeshes of 10 and 5 vertices, index 4 of the second
    // becomes 14 and passes against a total of 15, while index 5 becomes 15 and is refused.
    uint64_t base = 0;
    for (size_t i = 0; i < m_subMeshes.size() && !refused(); ++i) {
        const SubMeshData& sub = m_subMeshes[i];
        for (uint32_t k = 0; k < sub.indexCount; ++k) {
            if (sub.indexData[k] + base >= totalVertices) {
                Refuse("submesh " + std::to_string(i) + " index " + std::to_string(sub.indexData[k]) +
                       " points past its vertices");
                break;
            }
        }
        base += sub.vertexCount;
    }
    if (refused()) return;

    mesh->SetVertexCount(static_cast<uint32_t>(totalVertices));
    mesh->SetIndexCount(static_cast<uint32_t>(totalIndices));
    const uint16_t indexSize = mesh->GetIndexSize();
    if (totalVertices > 0) mesh->CreateVeretexMemBuffer(static_cast<uint32_t>(vertexSize * totalVertices));
    if (totalIndices > 0) mesh->CreateIndexMemBuffer(static_cast<uint32_t>(indexSize * totalIndices));

    // Submeshes are laid end to end: each one's vertices and indices follow the previous submesh's
    // in the two buffers.
    uint8_t* vertexDest = mesh->GetVertexBuffer();
    uint8_t* indexDest = mesh->GetIndexBuffer();
    uint32_t vertexBase = 0;
    for (const SubMeshData& sub : m_subMeshes) {
        if (vertexDest) {
            sub.HandleTempVertexBuffer(vertexDest);
            vertexDest += static_cast<size_t>(vertexSize) * sub.vertexCount;
        }
        if (indexDest) {
            sub.HandleTempIndexBuffer(indexDest, indexSize, vertexBase);
            indexDest += static_cast<size_t>(indexSize) * sub.indexCount;
        }
        // Weights are shifted by the same vertexBase as the indices, before vertexBase moves on to
        // the next submesh.
        sub.HandleVertexWeights(mesh, vertexBase);
        vertexBase += sub.vertexCount;
    }

    // One interleaved source now: elements at running offsets.
    uint16_t offset = 0;
    // Each element's offset is the sum of the sizes before it in the list; for example, sizes 12,
    // 8 and 4 give offsets 0, 12 and 20.
    for (VertexElement& element : mesh->MutableVertexElements()) {
        element.SetSource(0);
        element.SetOffset(offset);
        offset = static_cast<uint16_t>(offset + element.GetSize());
    }
    mesh->OnSerializFinished();
    ClearTempData();
}

}  // namespace kite
