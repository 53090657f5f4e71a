// ByteBuffer: a growable block of bytes with a read and a write position.
//
//   data ─► [ read ... | not read ... | free ...           ]
//            0         rpos           wpos = size()        capacity
//
// Resource objects keep the file bytes the resource service delivered in one;
// the texture decoder and the mesh readers read their input from one. A
// buffer owns its block: copies get blocks of their own, so two buffers never
// share one.
//
// Growth above 100 MiB only logs an assertion (the largest resource file is
// far below it, so a buffer that big points at a caller appending in a
// loop). Reads past the written bytes log and copy nothing. Allocation
// failure is not handled.
#pragma once

#include <cstdint>

namespace kite {

class ByteBuffer {
public:
    ByteBuffer() = default;
    // Reserves `size` bytes; holds none.
    explicit ByteBuffer(uint32_t size);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ~ByteBuffer();

    // Zero-fills the whole block and sets both positions to 0; the block stays.
    void clear();
    void append(const void* bytes, uint32_t count);
    // Makes room for `size` bytes in all; never shrinks. With the power-of-two
    // flag set, the size is rounded up to the next power of two first.
    void reserve(uint32_t size);

    // Copies `count` bytes from the read position and advances it; copies
    // nothing (logged) when fewer bytes are left.
    void read(void* dest, uint32_t count);
    // The value at the read position; always advances the position by the
    // value's size, and reads past the written bytes as 0 (logged).
    template <typename T>
    T read() {
        T value = T();
        if (m_rpos + sizeof(T) > m_wpos) {
            LogTypeReadError(sizeof(T));
        } else {
            CopyOut(&value, sizeof(T));
        }
        m_rpos += static_cast<uint32_t>(sizeof(T));
        return value;
    }

    const uint8_t* rd_ptr() const { return m_data + m_rpos; }
    const uint8_t* contents() const { return m_data; }
    uint32_t size() const { return m_wpos; }
    bool empty() const { return m_wpos == 0; }
    uint32_t capacity() const { return m_capacity; }
    uint32_t rpos() const { return m_rpos; }
    void rpos(uint32_t pos) { m_rpos = pos; }
    uint32_t wpos() const { return m_wpos; }
    uint32_t notReadSize() const { return m_wpos > m_rpos ? m_wpos - m_rpos : 0; }
    void SetGrowToPowerOfTwo(bool grow) { m_grow_pot = grow; }

private:
    void LogTypeReadError(uint32_t typeSize) const;
    void CopyOut(void* dest, uint32_t count) const;

    uint32_t m_rpos = 0;
    uint32_t m_wpos = 0;
    uint32_t m_capacity = 0;
    uint8_t* m_data = nullptr;
    bool m_grow_pot = false;
};

}  // namespace kite
