/*
 * Implements ByteBuffer's owned block. Construction and assignment give each buffer a block of its
 * own, copied byte for byte. append grows the block through reserve, then copies at the write
 * position. The reads copy from the read position only when enough written bytes remain.
 */
#include "kite/resource/ByteBuffer.h"

#include <algorithm>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/support/CCPointMath.h"

namespace kite {

// A size of 0 makes no block; a later append allocates one through reserve.
ByteBuffer::ByteBuffer(uint32_t size) : m_capacity(size), m_data(size ? new uint8_t[size] : nullptr) {}

ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : m_rpos(other.m_rpos),
      m_wpos(other.m_wpos),
      m_capacity(other.m_capacity),
      m_data(other.m_capacity ? new uint8_t[other.m_capacity] : nullptr) {
    // The whole capacity is copied, unwritten bytes included.
    if (m_data) std::memcpy(m_data, other.m_data, m_capacity);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this == &other) return *this;
    // The new block is made and filled before the old one is deleted. The power-of-two flag is not
    // copied and ends false, as in the copy constructor.
    uint8_t* data = other.m_capacity ? new uint8_t[other.m_capacity] : nullptr;
    if (data) std::memcpy(data, other.m_data, other.m_capacity);
    delete[] m_data;
    m_data = data;
    m_rpos = other.m_rpos;
    m_wpos = other.m_wpos;
    m_capacity = other.m_capacity;
    m_grow_pot = false;
    return *this;
}

ByteBuffer::~ByteBuffer() {
    delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
}

void ByteBuffer::clear() {
    if (m_data) std::memset(m_data, 0, m_capacity);
    m_rpos = 0;
    m_wpos = 0;
}

void ByteBuffer::append(const void* bytes, uint32_t count) {
    if (count == 0) return;
    // A buffer at or above 100 MiB is almost surely a runaway append; the
    // append still goes on.
    KITE_ASSERT(size()<100*1024*1024, "ByteBuffern too long!");
    // A size past 32 bits would wrap: the copy would land past a small block.
    if (count > UINT32_MAX - m_wpos) {
        // Reached when, for example, m_wpos is 0xFFFFFF00 and count is 0x200: only 0xFF bytes
        // remain below 2^32.
        CCLog(kLogError, "ByteBuffer: cannot append %u bytes to %u, the size would pass 4 GiB", count, m_wpos);
        return;
    }
    if (m_capacity < m_wpos + count) reserve(m_wpos + count);
    // reserve can refuse a power-of-two size above 2^31 and leave the capacity short; the bytes
    // are then dropped with only reserve's log.
    if (m_capacity < m_wpos + count) return;
    std::memcpy(m_data + m_wpos, bytes, count);
    m_wpos += count;
}

void ByteBuffer::reserve(uint32_t size) {
    if (m_capacity >= size) return;
    if (m_grow_pot) {
        // The next power of two above 2^31 does not fit in 32 bits.
        if (size > 0x80000000u) {
            CCLog(kLogError, "ByteBuffer: cannot reserve %u bytes as a power of two", size);
            return;
        }
        // For example, 1000 becomes 1024.
        size = ccNextPOT(size);
    }
    uint8_t* data = new uint8_t[size];
    // size is above the old capacity here, so the min copies the whole old block.
    if (m_data) std::memcpy(data, m_data, std::min(size, m_capacity));
    delete[] m_data;
    m_data = data;
    m_capacity = size;
}

void ByteBuffer::read(void* dest, uint32_t count) {
    // Widened to 64 bits so that m_rpos + count cannot wrap around and pass the check.
    if (static_cast<uint64_t>(m_rpos) + count > m_wpos) {
        CCLog(kLogError, "Read Len Error:BufferSize=%d ReadLen=%d,pos=%d", static_cast<int>(m_wpos),
              static_cast<int>(count), static_cast<int>(m_rpos));
        return;
    }
    CopyOut(dest, count);
    m_rpos += count;
}

void ByteBuffer::LogTypeReadError(uint32_t typeSize) const {
    CCLog(kLogError, "Read Type Error:BufferSize=%d TypeSize=%d,pos=%d", static_cast<int>(m_wpos),
          static_cast<int>(typeSize), static_cast<int>(m_rpos));
}

void ByteBuffer::CopyOut(void* dest, uint32_t count) const {
    // Skipped for 0, so a buffer with no block is never dereferenced.
    if (count) std::memcpy(dest, m_data + m_rpos, count);
}

}  // namespace kite
