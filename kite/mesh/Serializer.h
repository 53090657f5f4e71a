// Serializer: the shared reading steps of the mesh and skeleton chunk files.
//
// Both files are runs of chunks, little-endian and unpadded:
//
//   file    u16 0x1000, version string (no length)
//   chunk   u16 id | u32 length (counts these 6 bytes) | body (length - 6)
//   string  bytes up to "\n" (consumed) or the end of the data
//
// A loop that meets an id it does not own steps back over the 6-byte header
// so that its caller reads the same header again. Every typed read goes
// through ByteBuffer::read, which logs and copies nothing past the end.
//
// Files come from the update server, so the readers make sure they always
// move forward: a header cut by the end of the data consumes the rest, and a
// body skip never goes backwards (a length below 6 is an empty body).
#pragma once

#include <cstdint>
#include <string>

#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec3.h"

namespace kite {

class ByteBuffer;

class Serializer {
public:
    static constexpr uint32_t STREAM_OVERHEAD_SIZE = 6;

    Serializer();
    virtual ~Serializer();

    // Reads the u16 id; only when it is 0x1000 reads the version string and
    // compares it with the expected one.
    virtual bool readFileHeader(ByteBuffer& stream);
    // Reads an id and a length, keeps the length, answers the id.
    virtual uint16_t readChunk(ByteBuffer& stream);

    void readShorts(ByteBuffer& stream, uint16_t* out, uint32_t count);
    void readInts(ByteBuffer& stream, uint32_t* out, uint32_t count);
    void readFloats(ByteBuffer& stream, float* out, uint32_t count);
    void readBools(ByteBuffer& stream, bool* out, uint32_t count);
    std::string readString(ByteBuffer& stream);
    void readObject(ByteBuffer& stream, kmVec3& out);
    void readObject(ByteBuffer& stream, kmQuaternion& out);

    bool eof(const ByteBuffer& stream) const;
    // Moves the read position by n, kept between 0 and the written size.
    void skip(ByteBuffer& stream, int64_t n);
    // Passes over the body of the chunk whose header was read last.
    void skipBody(ByteBuffer& stream);
    // Steps back over the header just read, for the caller to read again.
    void backpedal(ByteBuffer& stream) { skip(stream, -static_cast<int64_t>(STREAM_OVERHEAD_SIZE)); }

    uint32_t currentChunkLength() const { return m_currentstreamLen; }

protected:
    uint32_t m_currentstreamLen = 0;
    std::string m_version;
};

}  // namespace kite
