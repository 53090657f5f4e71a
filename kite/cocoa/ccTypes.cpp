/*
 * Converts colours between byte records, 0xAARRGGBB numbers and hexadecimal text. Every record
 * conversion goes through the four-channel form, and every text conversion goes through a number,
 * so all directions share one packing.
 */
#include "kite/cocoa/ccTypes.h"

#include <cstdio>

namespace kite {

uint32_t GetIntFromColor3B(const ccColor3B& color) {
    return GetIntFromColor4B({color.r, color.g, color.b, 0xFF});
}

uint32_t GetIntFromColor4B(const ccColor4B& color) {
    return (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) |
           uint32_t{color.b};
}

ccColor3B GetColor3BFromInt(uint32_t number) {
    const ccColor4B c = GetColor4BFromInt(number);
    return {c.r, c.g, c.b};
}

ccColor4B GetColor4BFromInt(uint32_t number) {
    // Each cast keeps the low byte of its shift: 0x80FF8000 gives r 0xFF, g 0x80, b 0x00 and a
    // 0x80.
    return {static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
            static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 24)};
}

namespace {

uint32_t ColorNumberFromString(const char* text) {
    unsigned int number = 0xFF000000u;
    if (text) std::sscanf(text, " %8X", &number);
    return number;
}

std::string ColorNumberToString(uint32_t number) {
    char text[16];
    // The "%.8X" format pads with zeros, so 0x00123456 prints as "00123456"; sixteen bytes hold
    // the eight digits and the terminator with room to spare.
    std::snprintf(text, sizeof text, "%.8X", static_cast<unsigned int>(number));
    return text;
}

}  // namespace

ccColor3B CCColor3BFromString(const char* text) { return GetColor3BFromInt(ColorNumberFromString(text)); }

ccColor4B CCColor4BFromString(const char* text) { return GetColor4BFromInt(ColorNumberFromString(text)); }

std::string CCColor3BToString(const ccColor3B& color) { return ColorNumberToString(GetIntFromColor3B(color)); }

std::string CCColor4BToString(const ccColor4B& color) { return ColorNumberToString(GetIntFromColor4B(color)); }

}  // namespace kite
