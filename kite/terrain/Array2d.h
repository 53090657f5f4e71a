// Array2d: a fixed rectangle of values in one block, row by row:
//
//   GetData() ─► [row 0: col 0 .. width-1][row 1: ...] ... ◄─ GetDataEnd()
//
// arr[row][column], both from 0. Allocate zero-fills (value-initialises):
// in place when the size is unchanged, otherwise in a new block. The block
// is owned and freed with the array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

template <typename T>
class Array2d {
public:
    Array2d() = default;
    Array2d(const Array2d&) = delete;
    Array2d& operator=(const Array2d&) = delete;

    void Allocate(int width, int height) {
        width = std::max(width, 0);
        height = std::max(height, 0);
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (width == m_width && height == m_height) {
            std::fill(m_data.get(), m_data.get() + count, T());
            return;
        }
        m_data.reset(count ? new T[count]() : nullptr);
        m_width = width;
        m_height = height;
    }

    T* operator[](int row) { return m_data.get() + static_cast<size_t>(row) * static_cast<size_t>(m_width); }
    const T* operator[](int row) const {
        return m_data.get() + static_cast<size_t>(row) * static_cast<size_t>(m_width);
    }
    T* GetData() { return m_data.get(); }
    T* GetDataEnd() { return m_data.get() + static_cast<size_t>(m_width) * static_cast<size_t>(m_height); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    std::unique_ptr<T[]> m_data;
    int m_height = 0;
    int m_width = 0;
};
