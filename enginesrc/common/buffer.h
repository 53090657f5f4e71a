// Buffer: an owned, resizable byte array. Copies copy the bytes.
#pragma once

class Buffer {
public:
    Buffer();
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    ~Buffer();

    // Frees the bytes and becomes empty; returns 0.
    int release();
    // Moves to a new array of `size` bytes keeping the first min(old, new)
    // bytes; bytes added are not cleared. Size 0 still holds an array (of
    // length 0). False, buffer unchanged, when the size is beyond 32 bits or
    // cannot be allocated.
    bool resize(unsigned long size);
    // Resizes only to grow.
    bool grow_to(unsigned long size);

    unsigned int size() const { return m_size; }
    unsigned char* ptr() { return m_data; }
    const unsigned char* ptr() const { return m_data; }

private:
    unsigned char* m_data;
    unsigned int m_size;
};
