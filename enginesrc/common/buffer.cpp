/*
 * Buffer owns one new[] array and its size; copying, resizing and release all go through resize
 * and release, so m_data and m_size change together.
 */
#include "enginesrc/common/buffer.h"

#include <cstring>
#include <new>

Buffer::Buffer() : m_data(nullptr), m_size(0) {}

Buffer::Buffer(const Buffer& other) : m_data(nullptr), m_size(0) { *this = other; }

Buffer& Buffer::operator=(const Buffer& other) {
    if (this == &other) return *this;
    release();
    // A source without an array leaves this one empty, and the m_size > 0 test keeps memcpy off a
    // zero-length copy.
    if (other.m_data && resize(other.m_size) && m_size > 0) std::memcpy(m_data, other.m_data, m_size);
    return *this;
}

Buffer::~Buffer() { release(); }

int Buffer::release() {
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    return 0;
}

bool Buffer::resize(unsigned long size) {
    if (size > 0xFFFFFFFFul) return false;
    // The same size with an array already held does nothing; with no array, even size 0 allocates,
    // which gives a size-0 buffer its zero-length array.
    if (m_data && size == m_size) return true;
    auto* data = new (std::nothrow) unsigned char[size];
    if (!data) return false;
    unsigned long keep = size < m_size ? size : m_size;
    if (keep > 0) std::memcpy(data, m_data, keep);
    delete[] m_data;
    m_data = data;
    m_size = static_cast<unsigned int>(size);
    return true;
}

bool Buffer::grow_to(unsigned long size) { return size > m_size ? resize(size) : true; }
