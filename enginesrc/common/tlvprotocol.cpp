/*
 * Writes and reads a tagged binary format in a caller-supplied buffer. Each item is a tag byte,
 * then for text and blocks a 4-byte length in host byte order, then the value's own bytes. The
 * serializer appends items at m_size and refuses any that would pass capacity; the unserializer
 * walks m_pos forward and accepts an item only under the expected tag. The format-string calls map
 * one letter to one typed Push or Pop and recurse for bracketed nested blocks, with both levels
 * sharing one argument list.
 */
#include "enginesrc/common/tlvprotocol.h"

#include <cstring>

namespace {

// Each value must be read back under the same tag it was written with: an int32 pushed with 'i' is
// not accepted by a 'k' pop.
enum Tag : char {
    kTagU8 = 1,
    kTagI16 = 2,
    kTagI32 = 3,
    kTagI64 = 4,
    kTagFloat = 5,
    kTagDouble = 6,
    kTagText = 7,
    kTagBlock = 8,
};

// Tag byte, plus the 4-byte length of variable items.
const unsigned int kFixedHeader = 1;
const unsigned int kLengthHeader = 5;

}  // namespace

TLVSerializer::TLVSerializer() : m_buffer(nullptr), m_capacity(0), m_size(0) {}

void TLVSerializer::Reset(void* buffer, unsigned int capacity) {
    m_buffer = static_cast<unsigned char*>(buffer);
    // Without a buffer the capacity is 0, so every later push fails its size check.
    m_capacity = buffer ? capacity : 0;
    m_size = 0;
}

bool TLVSerializer::Push(char tag, bool fixedSize, unsigned int length, const void* data) {
    const uint64_t header = fixedSize ? kFixedHeader : kLengthHeader;
    // The sum is formed in 64 bits so it cannot wrap. For example, capacity 8 with 4 bytes used
    // refuses an int32, which needs 1 + 4 bytes.
    if (uint64_t(m_size) + header + length > m_capacity) return false;
    // Checked after the size test; nothing is written on either failure.
    if (length && !data) return false;
    unsigned char* out = m_buffer + m_size;
    *out++ = static_cast<unsigned char>(tag);
    if (!fixedSize) {
        std::memcpy(out, &length, sizeof length);
        out += sizeof length;
    }
    if (length) std::memcpy(out, data, length);
    m_size += static_cast<unsigned int>(header) + length;
    return true;
}

bool TLVSerializer::Push(uint8_t value) { return Push(kTagU8, true, sizeof value, &value); }
bool TLVSerializer::Push(int16_t value) { return Push(kTagI16, true, sizeof value, &value); }
bool TLVSerializer::Push(int32_t value) { return Push(kTagI32, true, sizeof value, &value); }
bool TLVSerializer::Push(int64_t value) { return Push(kTagI64, true, sizeof value, &value); }
bool TLVSerializer::Push(float value) { return Push(kTagFloat, true, sizeof value, &value); }
bool TLVSerializer::Push(double value) { return Push(kTagDouble, true, sizeof value, &value); }

bool TLVSerializer::Push(const char* text) {
    if (!text) return false;
    // The terminator is stored too, so "ab" becomes 1 + 4 + 3 = 8 bytes.
    const size_t length = std::strlen(text) + 1;
    if (length > 0xFFFFFFFFu) return false;
    return Push(kTagText, false, static_cast<unsigned int>(length), text);
}

bool TLVSerializer::Push(const TLVSerializer& block) {
    // Copies the other serializer's written bytes as one nested item; an empty one gives a 5-byte
    // item with length 0.
    return Push(kTagBlock, false, block.Size(), block.Ptr());
}

bool TLVSerializer::Pushf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = Pushv(format, args);
    va_end(args);
    return ok;
}

bool TLVSerializer::Pushv(const char* format, va_list args) {
    va_list copy;
    // Parsing works on a copy that is handed down by pointer, so nested blocks consume the same
    // arguments and the caller's list stays unchanged.
    va_copy(copy, args);
    const char* f = format;
    const bool ok = format && PushFormat(f, &copy);
    va_end(copy);
    return ok;
}

// Writes the items of the letters at `format` until its end or a ']' (left
// at `format` for the caller). A block reserves its 5 header bytes, writes
// its items through a second serializer over the rest of the buffer and
// fills in the header once the block is closed:
//
//   [08][len][inner items...][next item]
//    ^ reserved first
bool TLVSerializer::PushFormat(const char*& format, va_list* args) {
    for (; *format; ++format) {
        bool ok;
        switch (*format) {
            // By the variadic argument rules, integer types narrower than int arrive promoted to
            // int and float arrives as double, so they are read that way and then narrowed.
            case 'b': ok = Push(static_cast<uint8_t>(va_arg(*args, int))); break;
            case 'h': ok = Push(static_cast<int16_t>(va_arg(*args, int))); break;
            case 'i': ok = Push(static_cast<int32_t>(va_arg(*args, int))); break;
            case 'k': ok = Push(static_cast<int64_t>(va_arg(*args, long long))); break;
            case 'f': ok = Push(static_cast<float>(va_arg(*args, double))); break;
            case 'd': ok = Push(va_arg(*args, double)); break;
            case 's': ok = Push(va_arg(*args, const char*)); break;
            case 'l': {
                const TLVSerializer* block = va_arg(*args, const TLVSerializer*);
                ok = block && Push(*block);
                break;
            }
            case '[': {
                // The unsigned subtraction cannot wrap, because m_size never exceeds m_capacity.
                if (m_capacity - m_size < kLengthHeader) return false;
                TLVSerializer inner;
                // The inner serializer starts right after the reserved header and may use all the
                // remaining space.
                inner.Reset(m_buffer + m_size + kLengthHeader, m_capacity - m_size - kLengthHeader);
                ++format;
                // On failure this m_size is unchanged, but items pushed earlier in the same format
                // stay counted.
                if (!inner.PushFormat(format, args) || *format != ']') return false;
                const unsigned int length = inner.Size();
                // The tag and length are written only after the inner items, since the length is
                // known only then.
                m_buffer[m_size] = kTagBlock;
                std::memcpy(m_buffer + m_size + 1, &length, sizeof length);
                m_size += kLengthHeader + length;
                ok = true;
                break;
            }
            case ']':
                // Ends a block; outside one it ends the whole format.
                return true;
            default:
                return false;
        }
        if (!ok) return false;
    }
    return true;
}

TLVUnserializer::TLVUnserializer() : m_data(nullptr), m_size(0), m_pos(nullptr) {}

void TLVUnserializer::Reset(const void* data, unsigned int size) {
    m_data = static_cast<const unsigned char*>(data);
    m_size = data ? size : 0;
    m_pos = m_data;
}

bool TLVUnserializer::PopItem(char tag, bool fixedSize, unsigned int fixedLength,
                              const unsigned char** data, unsigned int* length) {
    if (!m_pos) return false;
    // Bytes left after the current position; 64-bit so that the header-plus-length test below
    // cannot wrap.
    const uint64_t left = m_size - static_cast<uint64_t>(m_pos - m_data);
    // A wrong tag or too little data returns false without moving the position.
    if (left < kFixedHeader || m_pos[0] != static_cast<unsigned char>(tag)) return false;
    uint64_t header = kFixedHeader;
    unsigned int len = fixedLength;
    if (!fixedSize) {
        if (left < kLengthHeader) return false;
        std::memcpy(&len, m_pos + 1, sizeof len);
        header = kLengthHeader;
    }
    if (header + len > left) return false;
    *data = m_pos + header;
    *length = len;
    // Only a complete item moves the position; data points into the caller's buffer, and nothing
    // is copied.
    m_pos += header + len;
    return true;
}

#define KITE_TLV_POP_FIXED(Type, TagValue)                                        \
    bool TLVUnserializer::Pop(Type* value) {                                      \
        const unsigned char* data;                                                \
        unsigned int length;                                                      \
        if (!value || !PopItem(TagValue, true, sizeof(Type), &data, &length)) return false; \
        std::memcpy(value, data, sizeof(Type));                                   \
        return true;                                                              \
    }

// Each Pop checks the tag with the type's fixed size. The value is copied out with memcpy, so the
// data needs no alignment.
KITE_TLV_POP_FIXED(uint8_t, kTagU8)
KITE_TLV_POP_FIXED(int16_t, kTagI16)
KITE_TLV_POP_FIXED(int32_t, kTagI32)
KITE_TLV_POP_FIXED(int64_t, kTagI64)
KITE_TLV_POP_FIXED(float, kTagFloat)
KITE_TLV_POP_FIXED(double, kTagDouble)
#undef KITE_TLV_POP_FIXED

bool TLVUnserializer::Pop(const char** text) {
    if (!text) return false;
    // A text must end with its zero inside the item; otherwise the pointer
    // handed out would run into whatever follows the data.
    const unsigned char* saved = m_pos;
    const unsigned char* data;
    unsigned int length;
    if (!PopItem(kTagText, false, 0, &data, &length)) return false;
    // The item was already consumed, so the position is put back when its last byte is not zero.
    if (length == 0 || data[length - 1] != 0) {
        m_pos = saved;
        return false;
    }
    *text = reinterpret_cast<const char*>(data);
    return true;
}

bool TLVUnserializer::Pop(TLVUnserializer* block) {
    if (!block) return false;
    const unsigned char* data;
    unsigned int length;
    if (!PopItem(kTagBlock, false, 0, &data, &length)) return false;
    // The block reads straight from this data, which must outlive it.
    block->Reset(data, length);
    return true;
}

bool TLVUnserializer::Popf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = Popv(format, args);
    va_end(args);
    return ok;
}

bool TLVUnserializer::Popv(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const char* f = format;
    const bool ok = format && PopFormat(f, &copy);
    va_end(copy);
    return ok;
}

bool TLVUnserializer::PopFormat(const char*& format, va_list* args) {
    for (; *format; ++format) {
        bool ok;
        switch (*format) {
            case 'b': ok = Pop(va_arg(*args, uint8_t*)); break;
            case 'h': ok = Pop(va_arg(*args, int16_t*)); break;
            case 'i': ok = Pop(va_arg(*args, int32_t*)); break;
            case 'k': ok = Pop(va_arg(*args, int64_t*)); break;
            case 'f': ok = Pop(va_arg(*args, float*)); break;
            case 'd': ok = Pop(va_arg(*args, double*)); break;
            case 's': ok = Pop(va_arg(*args, const char**)); break;
            case 'l': ok = Pop(va_arg(*args, TLVUnserializer*)); break;
            case '[': {
                TLVUnserializer inner;
                if (!Pop(&inner)) return false;
                ++format;
                // Items left in the block after the closing ']' are not checked.
                if (!inner.PopFormat(format, args) || *format != ']') return false;
                ok = true;
                break;
            }
            case ']':
                return true;
            default:
                return false;
        }
        if (!ok) return false;
    }
    return true;
}
