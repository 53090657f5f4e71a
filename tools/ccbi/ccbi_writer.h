// The writer of ".ccbi" documents for the reader's tests, fuzz seeds and
// benchmark: the only source of such files in the tree.
//
// Encoder writes the primitives (gamma-coded integers, typed floats,
// strings). WriteDocument turns a small indented text into a whole document:
//
//   # a comment
//   ccbi [js] [version=N] [magic=HEX]      header (default: not JS, 4, "ibcc")
//   strings [count=N] NAME...              cache order first; count= lies
//   sequence NAME [duration=F] [id=N] [chained=N]
//   sequences count=N                      lies about the sequence count
//   autoplay N                             default -1
//   node CLASS [controller=C] [member=KIND:NAME] [children=N] [regular=N]
//              [extra=N] [seqs=N]          one root; children indented below
//     animate SEQ NAME TYPE [keys=N]       a timeline of the node
//       key TIME EASING [opt=F] VALUE...   option written for easings 2 to 7
//     prop TYPE NAME [platform=P] VALUE... a regular property (platform 0)
//     extra TYPE NAME [platform=P] VALUE...
//     raw HEX                              bytes after the properties block
//   raw HEX                                (at top level) bytes at the end
//
// TYPE is a number or a type's name (position, size, point, pointlock,
// scalelock, degrees, integer, float, floatvar, check, spriteframe, texture,
// byte, color3, color4fvar, flip, blendfunc, fntfile, text, fontttf,
// integerlabeled, block, animation, ccbfile, string, blockcccontrol,
// floatscale); a number of 27 or more takes no value. VALUEs follow the
// type's fields in order: numbers, 0/1 for bools, words or "quoted text" for
// cached strings ("" is empty). A value may lie: f:X writes a raw float,
// i:X a float in the integer form, #N a cache index as given, x:HEX bytes
// in place of the field.
#pragma once

#include <cstdint>
#include <string>

namespace kite {
namespace ccbi {

class Encoder {
public:
    // Elias gamma of v (v >= 1), bits from bit 0 of each byte upward, then
    // the rest of the byte left zero.
    void Gamma(uint64_t v);
    void Uint(uint64_t value) { Gamma(value + 1); }
    void Sint(int64_t value);
    // The shortest form: 0, 1, -1, 0.5 by their type byte, a whole number
    // in the integer form, else the raw form.
    void Float(float value);
    void RawFloat(float value);
    void IntFloat(int64_t value);
    void Byte(uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void Bool(bool value) { Byte(value ? 1 : 0); }
    // Big-endian 16-bit count, then the bytes.
    void Utf8(const std::string& text);
    void Bytes(const std::string& bytes) { m_bytes += bytes; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The field kinds of a property type's value ('f' float, 'u' unsigned,
// 's' signed, 'b' bool, 'y' byte, 'c' cached string), or "" for none.
const char* PropertyFields(int type);
// The fields of a keyframe value of a property type.
const char* KeyframeFields(int type);
// The type number of a name or number; -1 when neither.
int PropertyType(const std::string& name);

// The document of a spec, or false with a message naming the line.
bool WriteDocument(const std::string& spec, std::string* out, std::string* error);

}  // namespace ccbi
}  // namespace kite
