#include "kite/mesh/Serializer.h"

#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/resource/ByteBuffer.h"

namespace kite {

Serializer::Serializer() : m_version("[Serializer_v1.00]") {}

Serializer::~Serializer() = default;

bool Serializer::readFileHeader(ByteBuffer& stream) {
    uint16_t id = 0;
    readShorts(stream, &id, 1);
    if (id != 0x1000) return false;
    return readString(stream) == m_version;
}

uint16_t Serializer::readChunk(ByteBuffer& stream) {
    if (stream.notReadSize() < STREAM_OVERHEAD_SIZE) {
        // A header cut by the end of the data: nothing after it can be a
        // chunk, and leaving the position where it is would let the loops
        // above read the same bytes for ever.
        CCLog(kLogError, "Serializer: chunk header cut at %u of %u bytes", stream.rpos(), stream.size());
        stream.rpos(stream.size());
        m_currentstreamLen = 0;
        return 0;
    }
    uint16_t id = 0;
    readShorts(stream, &id, 1);
    readInts(stream, &m_currentstreamLen, 1);
    return id;
}

void Serializer::readShorts(ByteBuffer& stream, uint16_t* out, uint32_t count) {
    stream.read(out, count * 2u);
}

void Serializer::readInts(ByteBuffer& stream, uint32_t* out, uint32_t count) {
    stream.read(out, count * 4u);
}

void Serializer::readFloats(ByteBuffer& stream, float* out, uint32_t count) {
    stream.read(out, count * 4u);
}

void Serializer::readBools(ByteBuffer& stream, bool* out, uint32_t count) {
    // A bool byte may hold any value; only zero or not counts.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte = out[i] ? 1 : 0;
        stream.read(&byte, 1);
        out[i] = byte != 0;
    }
}

std::string Serializer::readString(ByteBuffer& stream) {
    const uint8_t* start = stream.rd_ptr();
    uint32_t left = stream.notReadSize();
    const void* newline = left ? std::memchr(start, '\n', left) : nullptr;
    uint32_t length = newline ? static_cast<uint32_t>(static_cast<const uint8_t*>(newline) - start) : left;
    std::string text(reinterpret_cast<const char*>(start), length);
    stream.rpos(stream.rpos() + length + (newline ? 1 : 0));
    return text;
}

void Serializer::readObject(ByteBuffer& stream, kmVec3& out) {
    float v[3] = {out.x, out.y, out.z};
    readFloats(stream, v, 3);
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
}

void Serializer::readObject(ByteBuffer& stream, kmQuaternion& out) {
    float v[4] = {out.x, out.y, out.z, out.w};
    readFloats(stream, v, 4);
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    out.w = v[3];
}

bool Serializer::eof(const ByteBuffer& stream) const { return stream.rpos() >= stream.wpos(); }

void Serializer::skip(ByteBuffer& stream, int64_t n) {
    int64_t pos = static_cast<int64_t>(stream.rpos()) + n;
    if (pos < 0) pos = 0;
    if (pos > static_cast<int64_t>(stream.wpos())) pos = stream.wpos();
    stream.rpos(static_cast<uint32_t>(pos));
}

void Serializer::skipBody(ByteBuffer& stream) {
    // A length below the header's own size would move the position back onto
    // the header and read it again for ever: treat it as an empty body.
    if (m_currentstreamLen > STREAM_OVERHEAD_SIZE) skip(stream, m_currentstreamLen - STREAM_OVERHEAD_SIZE);
}

}  // namespace kite
