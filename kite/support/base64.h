// Base64 decoding for embedded data (tile-map layers, particle textures).
// Standard alphabet; characters outside it (line breaks, blanks) are
// skipped and the first "=" ends the text.
#pragma once

namespace kite {

// Decodes `inLength` bytes into a new array stored in `*out` (the caller
// frees it with delete[]) and returns the number of bytes decoded. A text
// that ends in a broken group (a single character before "=") or decodes to
// nothing stores null and returns 0.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes into `out`, which must hold inLength * 3 / 4 bytes; stores the
// number written in `*outLength`. Returns the number of errors (0 or 1).
// Characters pending when the text ends without "=" are dropped silently.
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);

}  // namespace kite
