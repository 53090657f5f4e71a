/*
 * Builds the reader's boxed values as autoreleased objects, and copies document bytes into a
 * buffer that CCData owns and frees. Each scalar is stored as raw bits in one 32-bit cell, and the
 * getters read those bits back without converting them.
 */
#include "extensions/CCBReader/CCBValue.h"

#include <cstring>

namespace kite {
namespace extension {

CCBValue* CCBValue::create(int value) {
    // A negative int keeps its two's-complement bits: -1 is stored as 0xFFFFFFFF, and getIntValue
    // returns -1 again.
    auto* v = new CCBValue(static_cast<uint32_t>(value), kIntValue);
    v->autorelease();
    return v;
}

CCBValue* CCBValue::create(float value) {
    uint32_t bits;
    // memcpy moves the float's bits unchanged, so getFloatValue copies them back and returns
    // exactly the float that was given.
    std::memcpy(&bits, &value, sizeof bits);
    auto* v = new CCBValue(bits, kFloatValue);
    v->autorelease();
    return v;
}

CCBValue* CCBValue::create(bool value) {
    // true is stored as 1, which is the only value getBoolValue reads as true.
    auto* v = new CCBValue(value ? 1u : 0u, kBoolValue);
    v->autorelease();
    return v;
}

CCBValue* CCBValue::create(unsigned char value) {
    auto* v = new CCBValue(value, kUnsignedCharValue);
    v->autorelease();
    return v;
}

CCBValue* CCBValue::create(const void* pointer) {
    auto* v = new CCBValue(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)), kPointerValue);
    v->m_pointer = pointer;
    v->autorelease();
    return v;
}

float CCBValue::getFloatValue() const {
    float f;
    std::memcpy(&f, &m_cell, sizeof f);
    return f;
}

ccColor3BWapper* ccColor3BWapper::create(const ccColor3B& color) {
    auto* box = new ccColor3BWapper(color);
    box->autorelease();
    return box;
}

CCData::CCData(const unsigned char* bytes, unsigned long size) : m_size(size) {
    // With size 0 nothing is allocated or copied, so the source pointer may be null.
    if (size > 0) {
        m_bytes = new unsigned char[size];
        std::memcpy(m_bytes, bytes, size);
    }
}

// A null source gives an empty copy (size 0, no bytes) through the size-0 path of the main
// constructor.
CCData::CCData(CCData* other) : CCData(other ? other->m_bytes : nullptr, other ? other->m_size : 0) {}

CCData::~CCData() { delete[] m_bytes; }

}  // namespace extension
}  // namespace kite
