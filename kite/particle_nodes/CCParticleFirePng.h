// The bytes of the preset particles' built-in picture: a 32 x 32 white RGBA
// PNG whose alpha is a soft round spot, written by tools/kite_firepng.
#pragma once

namespace kite {

extern const unsigned char kFirePngData[];
extern const unsigned int kFirePngDataLength;

}  // namespace kite
