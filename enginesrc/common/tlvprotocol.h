// Type-length-value serialiser: typed values written back to back into a
// caller's buffer, read back in the same order.
//
// Each item starts with a one-byte tag; multi-byte values are little-endian
// as they lie in memory; no header, no alignment.
//
//   tag 1  u8        [01][v]                  tag 5  float   [05][4 bytes]
//   tag 2  i16       [02][v v]                tag 6  double  [06][8 bytes]
//   tag 3  i32       [03][v v v v]            tag 7  text    [07][len:u32][chars..][00]
//   tag 4  i64       [04][8 bytes]            tag 8  block   [08][len:u32][items..]
//
// A text's length counts its terminating zero. Format letters for Pushf and
// Popf: b h i k f d s l, and [ ... ] for a nested block. Everything reports
// by its result and nothing logs; a failed Push writes nothing, a failed Pop
// keeps the position, and a failed Pushf keeps the items written before the
// failing letter.
#pragma once

#include <cstdarg>
#include <cstdint>

class TLVSerializer {
public:
    TLVSerializer();
    void Reset(void* buffer, unsigned int capacity);

    void* Ptr() const { return m_buffer; }
    unsigned int Size() const { return m_size; }
    unsigned int MaxSize() const { return m_capacity; }
    void MoveCurPos(unsigned int bytes) { m_size += bytes; }

    bool Push(uint8_t value);
    bool Push(int16_t value);
    bool Push(int32_t value);
    bool Push(int64_t value);
    bool Push(float value);
    bool Push(double value);
    bool Push(const char* text);
    bool Push(const TLVSerializer& block);
    bool Push(char tag, bool fixedSize, unsigned int length, const void* data);

    bool Pushf(const char* format, ...);
    bool Pushv(const char* format, va_list args);

private:
    bool PushFormat(const char*& format, va_list* args);

    unsigned char* m_buffer;
    unsigned int m_capacity;
    unsigned int m_size;
};

class TLVUnserializer {
public:
    TLVUnserializer();
    void Reset(const void* data, unsigned int size);

    bool Pop(uint8_t* value);
    bool Pop(int16_t* value);
    bool Pop(int32_t* value);
    bool Pop(int64_t* value);
    bool Pop(float* value);
    bool Pop(double* value);
    // Not copied: the text points into the data and lives as long as it.
    bool Pop(const char** text);
    bool Pop(TLVUnserializer* block);

    bool Popf(const char* format, ...);
    bool Popv(const char* format, va_list args);

private:
    // Finds the item of this tag at the position; on success *data and
    // *length describe its content and the position moves past it.
    bool PopItem(char tag, bool fixedSize, unsigned int fixedLength, const unsigned char** data,
                 unsigned int* length);
    bool PopFormat(const char*& format, va_list* args);

    const unsigned char* m_data;
    unsigned int m_size;
    const unsigned char* m_pos;
};
