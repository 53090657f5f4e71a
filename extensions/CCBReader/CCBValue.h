// The small values a ".ccbi" document carries between the reader, the node
// loaders and the timeline manager: a boxed scalar (CCBValue), a boxed
// colour (ccColor3BWapper) and the document's own copy of its bytes (CCData).
//
// CCBValue keeps one 32-bit cell and converts nothing: the accessors read
// the cell's bits as the type they return, so a float read as an int gives
// its bit pattern and an int of 300 read as a byte gives 44.
#pragma once

#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {
namespace extension {

class CCBValue : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    enum Kind { kIntValue = 0, kFloatValue = 1, kPointerValue = 2, kBoolValue = 3, kUnsignedCharValue = 4 };

    static CCBValue* create(int value);
    static CCBValue* create(float value);
    static CCBValue* create(bool value);
    static CCBValue* create(unsigned char value);
    static CCBValue* create(const void* pointer);

    int getIntValue() const { return static_cast<int32_t>(m_cell); }
    float getFloatValue() const;
    bool getBoolValue() const { return m_cell == 1; }
    unsigned char getByteValue() const { return static_cast<unsigned char>(m_cell & 0xFF); }
    // A pointer does not fit the 32-bit cell on this platform, so it has a
    // field of its own; the cell keeps its low bits.
    const void* getPointer() const { return m_pointer; }
    int getKind() const { return m_kind; }

private:
    CCBValue(uint32_t cell, int kind) : m_cell(cell), m_kind(kind) {}
    uint32_t m_cell;
    int m_kind;
    const void* m_pointer = nullptr;
};

// The colour of a "color" keyframe or base value (the name is spelled so).
class ccColor3BWapper : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    static ccColor3BWapper* create(const ccColor3B& color);
    const ccColor3B& getColor() const { return m_color; }

private:
    explicit ccColor3BWapper(const ccColor3B& color) : m_color(color) {}
    ccColor3B m_color;
};

// A private copy of a document's bytes.
class CCData : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // Copies `size` bytes; the caller keeps its own buffer. Size 0 holds no
    // bytes (getBytes is null).
    CCData(const unsigned char* bytes, unsigned long size);
    explicit CCData(CCData* other);
    ~CCData() override;
    CCData(const CCData&) = delete;
    CCData& operator=(const CCData&) = delete;

    unsigned char* getBytes() const { return m_bytes; }
    unsigned long getSize() const { return m_size; }

private:
    unsigned char* m_bytes = nullptr;
    unsigned long m_size = 0;
};

}  // namespace extension
}  // namespace kite
